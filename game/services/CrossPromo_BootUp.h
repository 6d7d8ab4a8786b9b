#pragma once
// The start-up banner over the main menu: from the third start of the game on, a large picture
// of one of the studio's other games, until the player closes it or taps it.
#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/json/Json.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Image.h"

enum class Orientation : int32_t { Landscape = 0, Portrait = 1 };

class CrossPromo_BootUp : public qe::Component {
 public:
  bool verbose = false;
  Orientation orientation = Orientation::Landscape;
  qe::ObjRef crossPromo;
  qe::Ref<qe::Image> icon;
  std::string link;
  std::string game_id;
  std::string device = "android";
  qe::SpriteRef nativeAdSprite;
  bool nativeAdIsLoaded = false;
  std::optional<qe::JsonValue> itemData;
  bool ignore = false;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  void BT_Click();
  void BT_Close(qe::GameObject* go);

  static void Describe(qe::Reflect<CrossPromo_BootUp> r);

 private:
  void Verbose(const std::string& line) const;
  void DocumentArrived(const qe::JsonValue& doc);
  bool closed_ = false;
};
