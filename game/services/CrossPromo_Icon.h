#pragma once
// The promotion icon on the win screen: one of the studio's other games from the downloaded
// document, framed in its colour, opening its store page when tapped. Rotates through the
// document's list with "cross_promo_game_count".
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/json/Json.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/services/CrossPromoSupport.h"

class CrossPromo_Icon : public qe::Component {
 public:
  bool verbose = false;
  std::string game_id;
  bool isShowAfterTutorial = false;
  qe::ObjRef crossPromo;
  TypeOfAds typeOfAds = TypeOfAds::count;
  int32_t adsDelay = 60;
  qe::Ref<qe::Image> gameIcon;
  qe::Ref<qe::Image> outlineColor, buttonColor;
  std::string device = "android";
  qe::SpriteRef nativeAdSprite;
  std::string link;
  bool nativeAdIsLoaded = false;
  std::optional<qe::JsonValue> itemData;
  std::string isEnable = "0";
  bool ignore = false;
  int64_t startTime = 0;  // unix microseconds
  int32_t timerCount = 0;
  qe::ObjRef gameName;
  qe::Ref<qe::Text> gameName_text;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void ResetTimer();
  void CheckGame();
  void LoadGame();
  void DownloadDocument();
  bool IsLevelCorrect() const;
  void BT_Click();

  static void Describe(qe::Reflect<CrossPromo_Icon> r);

 private:
  void Verbose(const std::string& line) const;
  void PictureArrived(const qe::SpriteRef& sprite);
  bool documentInFlight_ = false;
  bool wantGame_ = false;  // an enable found no document yet
  uint32_t loadGeneration_ = 0;  // a picture of an earlier load that arrives late is dropped
};
