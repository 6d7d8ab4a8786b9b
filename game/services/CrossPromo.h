#pragma once
// The offline promotion panel: rotates through games authored in the scene, no download.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/services/CrossPromoSupport.h"

class CrossPromo : public qe::Component {
 public:
  struct GamesMap {
    struct GamesEntry {
      bool isNameEnable = false;
      std::string name;
      std::string id_ios;
      std::string id_android;
      qe::SpriteRef image;
      qe::Color color;
      static void Describe(qe::StructReflect<GamesEntry> r);
    };
  };
  using GamesEntry = GamesMap::GamesEntry;

  qe::ObjRef crossPromo;
  TypeOfAds typeOfAds = TypeOfAds::count;
  int32_t adsDelay = 30;
  qe::ObjRef gameName;
  qe::Ref<qe::Text> gameName_text;
  qe::Ref<qe::Image> gameIcon;
  qe::Ref<qe::Image> outlineColor, buttonColor;
  std::string link;
  std::string currentGameName;
  int32_t skipGameID = -1;
  std::vector<GamesEntry> games;
  int64_t startTime = 0;  // unix microseconds

  void Awake() override;
  void OnEnable() override;

  // The index shown now, after the skip; moves the stored index on by the mode's rule.
  int32_t ChooseIndex();
  void BT_Click();

  static void Describe(qe::Reflect<CrossPromo> r);
};
