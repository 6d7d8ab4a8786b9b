/*
 * Runs one level from loading to its result. Awake claims the shared instance and prepares camera
 * and menus, Start opens play, and Update waits for isWin or isLose, which other components raise.
 * stateDone makes the result count once. Without a game manager the scene runs alone and reloads
 * itself.
 */
#include "game/level/Universe.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/scene/SceneManager.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"
#include "engine/ui/Text.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/level/Background.h"
#include "game/progress/Progress.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "game/screens/WinMenu.h"
#include "game/services/FacebookManager.h"
#include "game/services/FirebaseManager.h"

qe::Ref<Universe> Universe::instance;

namespace {

// Gives null when there is no menu manager or the slot holds another kind of menu, so callers must
// test the result.
GameMenu* TheGameMenu() {
  MenuManager* mm = MenuManager::instance.get();
  return mm ? dynamic_cast<GameMenu*>(mm->gameMenu.get()) : nullptr;
}
WinMenu* TheWinMenu() {
  MenuManager* mm = MenuManager::instance.get();
  return mm ? dynamic_cast<WinMenu*>(mm->winMenu.get()) : nullptr;
}
void SetOn(const qe::ObjRef& o, bool on) {
  if (qe::GameObject* go = o.get()) go->SetActive(on);
}

// Worlds without a case here share the forest track.
const char* WorldMusic(Universe::World w) {
  switch (w) {
    case Universe::World::Wild_West: return "musicDesert";
    case Universe::World::Pirates: return "musicIsland";
    case Universe::World::Vikings: return "musicWinter";
    case Universe::World::Transilvania: return "musicHalloween";
    default: return "musicForest";
  }
}

}  // namespace

// Shifts the world to a stage number: 0 becomes 1 and 4 becomes 5. Anything else becomes 0, for
// which Item has no sprite.
int32_t Universe::GetWorldInt() const {
  const int32_t w = int32_t(currWorld);
  return w >= 0 && w <= 4 ? w + 1 : 0;
}

void Universe::Awake() {
  GameManager* gm = GameManager::instance.get();
  if (gm && gm->levelType == GameManager::TypeOfGame::Puzzle)
    if (SoundManager* sm = SoundManager::instance.get()) sm->PlayMusic(WorldMusic(currWorld), true, 1);

  // A controller of a scene that is on its way out (a reload) is no longer live.
  Universe* other = instance.get();
  if (other && other != this && !other->isDestroyed() && other->gameObject()->activeInHierarchy()) {
    // Leaving here keeps registered_ false, so Start and Update do nothing on this copy while it
    // still exists.
    qe::Destroy(gameObject());
    return;
  }
  instance = this;
  registered_ = true;

  qe::Camera* cam = mainCamera.get();
  if (gm) {
    if (gm->levelType == GameManager::TypeOfGame::Puzzle) Background::Set(GetWorldInt());
    if (cam) {
      // Drawn over the menu scene's camera.
      cam->clearFlags = qe::CameraClear::DepthOnly;
      // Adds to the size set in the scene, so a coefficient of 0 leaves the view unchanged.
      cam->orthographicSize += gm->tabletCoefCamera;
    }
  } else if (cam) {
    cam->clearFlags = qe::CameraClear::SolidColor;
  }

  if (MenuManager* mm = MenuManager::instance.get()) {
    if (Menu* win = mm->winMenu.get()) win->Hide();
    if (GameMenu* game = TheGameMenu()) {
      game->Show();
      // The HUD marks start hidden; Item and LevelTimer turn theirs on in their own Awake, so this
      // has to happen before those run.
      SetOn(game->item, false);
      SetOn(game->timer, false);
      SetOn(game->itemCollected, false);
    } else if (Menu* game = mm->gameMenu.get()) {
      game->Show();
    }
  } else {
    // With no menus there is nothing to wait for. Start returns early without a manager, so taps
    // must be opened here.
    canTap = true;
  }
}

void Universe::Start() {
  if (!registered_) return;
  GameManager* gm = GameManager::instance.get();
  if (!gm) return;
  gm->SetActiveScene();
  HideShutter();
  canTap = true;
  qe::Time::SetTimeScale(gm->timescale_game);
  if (qe::PlayerPrefs::GetInt("dailyInfo") == 0 && Progress::GetAvailable() >= 13)
    if (MenuManager* mm = MenuManager::instance.get())
      if (Menu* daily = mm->dailyMenu.get()) daily->Show();
  const std::string name = gm->AnalyticsLevelName();
  if (FacebookManager* fb = FacebookManager::instance.get()) fb->LogAchievedLevelEvent(name, 0, "start");
  if (FirebaseManager* fm = FirebaseManager::instance.get()) {
    fm->StartLevel(name);
    if (gm->levelType == GameManager::TypeOfGame::Level && gm->currentStage == 1 && gm->currentLevel == 1)
      fm->TutorialStart();
  }
}

// Called on the first tap. With a manager, the countdown runs only if the HUD shows a timer; a
// scene running alone always counts.
void Universe::StartTimer() {
  GameMenu* game = TheGameMenu();
  if (!GameManager::instance || (game && game->TimerShown())) StartCoroutine(TimerTick());
}

// Each run waits a second, takes one off and starts the next run. From 3 that makes four waits:
// three that count down and a last one that finds 0 and ends the chain.
qe::Routine Universe::TimerTick() {
  co_await qe::WaitForSeconds(1);
  if (currTimer > 0) {
    currTimer -= 1;
    if (GameManager::instance)
      if (GameMenu* game = TheGameMenu())
        if (qe::Text* t = game->timerText.get()) t->text = std::to_string(currTimer);
    StartCoroutine(TimerTick());
  }
}

void Universe::Update() {
  if (!registered_) return;
  GameManager* gm = GameManager::instance.get();
  // Tested before stateDone, so the key also works after a win.
  if (!gm && qe::Input::GetKey(qe::Key::R)) Restart();
  if (stateDone) return;
  GameMenu* game = TheGameMenu();
  if (gm && itemCollected && game) SetOn(game->itemCollected, true);

  // The win is tested first, so if both flags are up in the same frame the level counts as won.
  if (isWin) {
    if (gm) {
      if (game) game->Hide();
      canTap = false;
      WinMenu* win = TheWinMenu();
      if (win) {
        SetOn(win->star1, true);
        SetOn(win->star2, itemCollected);
      }
      int stars = 1 + (itemCollected ? 1 : 0);
      // The third star needs a visible timer with time left: 1 second earns it, 0 does not. With
      // the item as well, the total is 1 + 1 + 1 = 3.
      const bool timerStar = game && game->TimerShown() && currTimer > 0;
      if (timerStar) ++stars;
      if (win) SetOn(win->star3, timerStar);
      // Only a three-star win can lead to the rating menu, and only with enough progress, no
      // rating yet and no postponement; other wins go straight to the win menu.
      if (stars == 3 && Progress::GetAvailable() >= 16 && !Progress::Rated() && !gm->rateLater)
        ShowAuto();
      else
        ShowWinMenu();
    }
    stateDone = true;
  } else if (isLose) {
    // Set before restarting, so the following frames do not ask for a second restart.
    stateDone = true;
    if (gm)
      gm->RestartLevel();
    else
      Restart();
  }
}

// Shows the rating menu only if the stored time can be parsed and has passed; in every other case
// the win menu is requested, so the player is not left without a next step.
void Universe::ShowAuto() {
  MenuManager* mm = MenuManager::instance.get();
  Menu* rate = mm ? mm->rateMenu.get() : nullptr;
  const auto at = qe::DateText::ParseTimeOfDay(qe::PlayerPrefs::GetString("rateMenu_time"));
  if (rate && at && *at <= qe::Clock::NowUnixMicros())
    rate->Show();
  else
    ShowWinMenu();
}

void Universe::ShowWinMenu() {
  if (MenuManager* mm = MenuManager::instance.get())
    if (Menu* win = mm->winMenu.get()) win->Show();
}

void Universe::HideShutter() {
  if (MenuManager* mm = MenuManager::instance.get())
    if (Shutter* s = mm->shutter.get()) s->Hide(0, {}, 0);
}

void Universe::Restart() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->ClearSounds();
  // The name is copied before unloading, since the load below still needs it. An empty name ends
  // the restart here, after the sounds have been cleared.
  const std::string name = qe::SceneManager::GetActiveScene().name();
  if (name.empty()) return;
  qe::SceneManager::UnloadSceneAsync(name);
  qe::SceneManager::LoadScene(name, qe::LoadSceneMode::Single);
}

void Universe::Describe(qe::Reflect<Universe> r) {
  // Requests creation ahead of other components, which matters because Item and LevelTimer read
  // the shared instance in their Awake.
  r.CreateFirst();
  r.Static(&Universe::instance);
  QE_FIELD(r, isWin);
  QE_FIELD(r, isLose);
  QE_FIELD(r, itemCollected);
  QE_FIELD(r, currTimer);
  QE_FIELD(r, stateDone);
  QE_FIELD(r, canTap);
  QE_FIELD(r, firstTap);
  QE_FIELD(r, tutorialQue);
  QE_FIELD(r, currWorld);
  QE_FIELD(r, mainCamera);
  QE_FIELD(r, isWildWest);
  QE_FIELD(r, preWin);
  QE_FIELD(r, rateMenu);
  QE_METHOD(r, StartTimer);
  QE_METHOD(r, ShowAuto);
  QE_METHOD(r, ShowWinMenu);
  QE_METHOD(r, HideShutter);
  QE_METHOD(r, Restart);
}
