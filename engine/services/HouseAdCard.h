#pragma once
// The house advertisement on screen: a full-screen card that takes every press under it,
// shows a picture and title of one of the studio's games, counts down in real time and then
// shows its close button. Made from the prefab named in the settings; the network owns it.
#include <string>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace qe {

class HouseAdNetwork;

class HouseAdCard : public Component, public PointerHandler {
 public:
  Ref<Image> picture;
  Ref<Text> title;
  Ref<Text> countdown;  // whole seconds left
  ObjRef countdownBadge;  // shown with the countdown
  ObjRef closeButton;   // shown once the countdown is over

  void Update() override;
  // The close button's click.
  void Close();
  // The picture's click.
  void OpenGame();

  // Set by the network when it makes the card.
  void Setup(HouseAdNetwork* network, const std::string& gameTitle, const std::string& pictureSprite);
  void ShowCountdown(double secondsLeft);

  static void Describe(Reflect<HouseAdCard> r);

 private:
  HouseAdNetwork* network_ = nullptr;
};

}  // namespace qe
