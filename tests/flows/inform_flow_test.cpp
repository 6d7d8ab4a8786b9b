// The information dialog over a running level, opened by a hint sign tapped in the level:
// taps and sound are held while it is up and given back on closing, unless the win screen came
// up meanwhile, which keeps the level's taps blocked and shows no in-level bar.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider2D.h"
#include "flows/play_support.h"
#include "game/audio/SoundManager.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/HintSign.h"
#include "game/screens/InformMenu.h"

using namespace play_test;

namespace {

class Inform : public Game {
 protected:
  InformMenu* Dialog() const {
    for (const auto& [name, ref] : mm->screens)
      if (name == "InformMenu") return dynamic_cast<InformMenu*>(ref.get());
    return nullptr;
  }
  // A sign in the level scene, clear of the level's own bodies.
  void PlaceSign() {
    qe::GameObject* sign = qe::CreateGameObject("HintSign", u->gameObject());
    ASSERT_NE(sign, nullptr);
    sign->transform.SetPosition({-6.0f, 0.0f});
    sign->AddComponent<qe::BoxCollider2D>()->SetSize({0.8f, 0.8f});
    sign->AddComponent<HintSign>()->textKey = "hint";
    h->Step();
  }
};

TEST_F(Inform, ATappedSignHoldsTheLevelAndClosingGivesItBack) {
  Enter(1, 1);
  ASSERT_NE(Dialog(), nullptr);
  PlaceSign();
  ASSERT_TRUE(h->Tap("HintSign"));
  h->StepSeconds(0.5);
  ASSERT_TRUE(Dialog()->onScene);
  EXPECT_EQ(h->Find("Canvas/InformMenu/Panel/Info")->GetComponent<qe::Text>()->text, LocalisationManager::GetValue("hint"));
  EXPECT_FALSE(u->canTap);
  EXPECT_FALSE(game->onScene);
  ASSERT_TRUE(h->Tap("Canvas/InformMenu/Panel/Ok"));
  h->Step(2);
  EXPECT_FALSE(Dialog()->gameObject()->activeSelf()) << "hides at once";
  EXPECT_TRUE(u->canTap);
  EXPECT_TRUE(game->onScene);
}

TEST_F(Inform, ClosedOverTheWinScreenItLeavesTheLevelsTapsBlocked) {
  Enter(1, 1);
  Dialog()->Open("A note");
  h->StepSeconds(0.5);
  u->canTap = true;  // the win comes while the notice is up
  Win();
  ASSERT_TRUE(h->Tap("Canvas/InformMenu/Panel/Ok"));
  h->Step(2);
  EXPECT_FALSE(Dialog()->gameObject()->activeSelf());
  EXPECT_TRUE(win->onScene);
  EXPECT_FALSE(u->canTap);
  EXPECT_FALSE(game->onScene);
}

}  // namespace
