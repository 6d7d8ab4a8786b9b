/*
 * Runs each level or puzzle as an additive scene beside the menu scene. A restart or a next level
 * closes the shutter, unloads the scene, polls until the unload is done and then goes through
 * t_Load again. Scene names are not stored but rebuilt from levelType and the current counters, so
 * an unload must be asked for before those counters change. Other managers and screens are looked
 * up at each use and passed over when absent.
 */
#include "game/core/GameManager.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Screen.h"
#include "engine/input/Input.h"
#include "engine/services/Services.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/DateText.h"
#include "engine/time/Time.h"
#include "engine/time/WallClock.h"
#include "engine/ui/Canvas.h"
#include "game/ads/AdsManager.h"
#include "game/economy/RewardGUI.h"
#include "game/audio/SoundManager.h"
#include "game/screens/MenuManager.h"
#include "game/screens/Shutter.h"
#include "game/screens/WinMenu.h"
#include "game/services/FacebookManager.h"
#include "game/services/FirebaseManager.h"

qe::Ref<GameManager> GameManager::instance;

namespace {

MenuManager* Screens() { return MenuManager::instance.get(); }

Shutter* TheShutter() {
  MenuManager* mm = Screens();
  return mm ? mm->shutter.get() : nullptr;
}

// Takes a pointer to member so that callers can name a screen without repeating the null checks;
// the result is null when either the menu manager or that screen is missing.
Menu* ScreenOf(qe::Ref<Menu> MenuManager::*field) {
  MenuManager* mm = Screens();
  return mm ? (mm->*field).get() : nullptr;
}

void ClearSounds() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->ClearSounds();
}

constexpr int64_t kRatePromptDelayMicros = 120'000'000;

}  // namespace

// ---- Creation

void GameManager::Awake() {
  // A second manager, such as one from a menu scene loaded again, removes itself here. It returns
  // before registered_ is set, so its Start and Update do nothing and cannot disturb the first
  // one's state.
  if (instance && instance.get() != this) {
    qe::Destroy(gameObject());
    return;
  }
  registered_ = true;
  // Remembered as the speed LevelLoadFailed goes back to.
  timeScale = qe::Time::timeScale();
  instance = this;
  // Has to precede DetectDevice, which reads debugTablet.
  if (tabletFromCommandLine) debugTablet = true;
  DetectDevice();
  // The analytics manager is created first in the menu scene (its remote default).
  if (FirebaseManager* fm = FirebaseManager::instance.get()) countExtraStar = fm->countExtraStar;
  qe::DontDestroyOnLoad(gameObject());
  // The level controller offers the rating prompt no sooner than two minutes from now.
  qe::PlayerPrefs::SetString("rateMenu_time",
                             qe::DateText::FormatTimeOfDay(qe::Clock::NowUnixMicros() + kRatePromptDelayMicros));
}

void GameManager::Start() {
  if (!registered_) return;
  currentStage = 1;
  if (MenuManager* mm = Screens()) mm->ShowMainMenu();
}

void GameManager::Update() {
  if (!registered_ || !qe::Input::BackPressed()) return;
  if (qe::Services::Ads().IsShowing()) return;  // the advertisement on screen takes the key
  // A second press while the dialog is up does nothing here.
  if (Menu* quit = ScreenOf(&MenuManager::quitMenu); quit && !quit->onScene) quit->Show();
}

// ---- Device class

float GameManager::DeviceDiagonalSizeInInches() {
  // Pixels over dots per inch give inches, and the diagonal follows by Pythagoras: 1080 x 1920 at
  // 480 dpi is 2.25 by 4 inches, about 4.6 across, while 1600 x 2560 at 320 dpi is 5 by 8, about
  // 9.4.
  const double dpi = qe::Screen::dpi();
  const double w = qe::Screen::width() / dpi, h = qe::Screen::height() / dpi;
  return float(std::sqrt(w * w + h * h));  // dpi 0: infinite, a tablet on Android
}

void GameManager::DetectDevice() {
  // Size counts on Android alone, and exactly 6.5 inches is still a phone; debugTablet forces the
  // tablet layout on any platform.
  const bool tablet =
      (qe::Screen::platform() == qe::PlatformKind::Android && DeviceDiagonalSizeInInches() > 6.5f) || debugTablet;
  isSmartphone = !tablet;
  tabletCoefCamera = tablet ? 0.0f : -2.0f;
  tabletCoefWidth = tablet ? 900.0f : 800.0f;
  // The vertical reference stays as authored.
  if (qe::CanvasScaler* scaler = mainCanvas.get()) scaler->referenceResolution.x = tabletCoefWidth;
}

// ---- Names

std::string GameManager::LevelSceneName() const {
  if (levelType == TypeOfGame::Level)
    return "Level_" + std::to_string(currentStage) + "_" + std::to_string(currentLevel);
  return "Puzzle_" + std::to_string(currentPuzzle);
}

std::string GameManager::AnalyticsLevelName() const {
  if (levelType == TypeOfGame::Level) return std::to_string(currentStage) + "_" + std::to_string(currentLevel);
  return "Puzzle_" + std::to_string(currentPuzzle);
}

// ---- Level flow

void GameManager::LoadLevel(int32_t level) {
  // The caller sets currentStage and levelType beforehand, since the scene name is built from them
  // as well: stage 2 and level 13 load Level_2_13.
  currentLevel = level;
  inLevel = true;
  t_Load();
}

void GameManager::LoadPuzzle(int32_t level) {
  // levelType must already be Puzzle, otherwise t_Load builds its name from the stage and level
  // and ignores this number.
  currentPuzzle = level;
  inLevel = true;
  t_Load();
}

void GameManager::t_Load() {
  // Loaded beside the menu scene; the new scene's controller opens the shutter itself.
  const std::string name = LevelSceneName();
  if (!qe::SceneManager::LoadScene(name, qe::LoadSceneMode::Additive)) {
    LevelLoadFailed(name);
    return;
  }
  // Kept so that SetActiveScene can switch to the scene later, once it has finished loading.
  activeScene = qe::SceneManager::GetSceneByName(name);
}

void GameManager::LevelLoadFailed(const std::string& scene) {
  // No level controller will come to open the curtain, so this does: the player is taken back
  // to the level selection (the main menu while there is none) with play state restored.
  qe::Log::Error("level " + scene + " could not be loaded: " + qe::SceneManager::LastError());
  // Cleared so that a later ExitLevel does not try to unload a scene that never arrived.
  inLevel = false;
  activeScene = {};
  // A remembered scale of 0 would leave the game frozen on the menu, so 1 takes its place.
  qe::Time::SetTimeScale(timeScale > 0 ? timeScale : 1);  // the pause screen's Restart runs at 0
  if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(false);
  // HUDMenu goes down with the other play screens even though the branch below may bring it
  // straight back over the level list.
  for (qe::Ref<Menu> MenuManager::*in : {&MenuManager::gameMenu, &MenuManager::HUDMenu, &MenuManager::winMenu})
    if (Menu* m = ScreenOf(in); m && m->onScene) m->Hide();
  if (MenuManager* mm = Screens()) {
    if (Menu* levels = mm->levelsMenu.get()) {
      levels->Show();
      if (Menu* hud = ScreenOf(&MenuManager::HUDMenu)) hud->Show();  // the list's own top bar
    } else {
      mm->ShowMainMenu();
    }
  }
  // Comes last so that the menus are already switched when the curtain is told to open.
  if (Shutter* s = TheShutter()) s->Hide();
}

void GameManager::RestartLevel() {
  // The shutter calls back later, when this object may be gone, so the lambda holds a Ref and
  // checks it instead of capturing the bare pointer.
  qe::Ref<GameManager> self(this);
  if (Shutter* s = TheShutter()) s->Show([self] {
    if (GameManager* gm = self.get()) gm->t_RestartLevel();
  }, 0);
}

void GameManager::t_RestartLevel() {
  ++countOfRestarts;
  ClearSounds();
  // The operation handle goes on to CheckIfUnloaded; the counters stay as they are, so the reload
  // asks for the same scene name.
  qe::AsyncOperation op = qe::SceneManager::UnloadSceneAsync(LevelSceneName());
  // Every restart counts as a lost level.
  const std::string name = AnalyticsLevelName();
  if (FacebookManager* fb = FacebookManager::instance.get()) fb->LogAchievedLevelEvent(name, 0, "lose");
  if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->LoseLevel(name);
  StartCoroutine(CheckIfUnloaded(op));
}

void GameManager::NextLevel() {
  qe::Ref<GameManager> self(this);
  if (Shutter* s = TheShutter()) s->Show([self] {
    if (GameManager* gm = self.get()) gm->t_NextLevel();
  }, 0);
}

void GameManager::t_NextLevel() {
  countOfRestarts = -1;
  ClearSounds();
  // Needs the old currentLevel: leaving level 13 of stage 2 unloads Level_2_13 here, and after the
  // increment below the reload asks for Level_2_14.
  qe::AsyncOperation op = qe::SceneManager::UnloadSceneAsync(LevelSceneName());
  StartCoroutine(CheckIfUnloaded(op));
  // Raised before the routine resumes, so its t_Load takes the next level of the stage.
  ++currentLevel;
}

qe::Routine GameManager::CheckIfUnloaded(qe::AsyncOperation operation) {
  // Waits in real time because a restart from the pause screen arrives with the time scale at 0,
  // where a scaled wait would not end.
  co_await qe::WaitForSecondsRealtime(0.1);
  if (operation.isDone()) {
    qe::Ref<GameManager> self(this);
    auto load = [self] {
      if (GameManager* gm = self.get()) gm->t_Load();
    };
    // With a shutter the load is handed over as its callback; without one it runs at once, so the
    // level still comes back.
    if (Shutter* s = TheShutter()) s->Hide(0.03f, load, 0);
    else load();
  } else {
    // Polls by starting a fresh routine on the same handle, about every tenth of a second and with
    // no limit on the number of tries.
    StartCoroutine(CheckIfUnloaded(operation));
  }
}

void GameManager::ExitLevel() { t_ExitLevel(); }

void GameManager::t_ExitLevel() {
  ClearSounds();
  if (!inLevel) return;  // a second exit unloads nothing
  // Has to follow the inLevel test, so that a repeated exit leaves the restart count alone.
  countOfRestarts = -1;
  inLevel = false;
  if (levelType == TypeOfGame::Puzzle)
    if (Menu* hud = ScreenOf(&MenuManager::HUDMenu)) hud->Hide();
  qe::SceneManager::UnloadSceneAsync(LevelSceneName());
}

void GameManager::SetActiveScene() {
  // After a failed load the handle is empty, and during a load its scene is not ready; in both
  // cases the active scene stays as it was.
  if (activeScene.isLoaded()) qe::SceneManager::SetActiveScene(activeScene);
}

// ---- The skip offer and the gifts

bool GameManager::shouldShowSkipLevel() const {
  // Needs a rewarded advertisement ready; without an ads manager there is none.
  const AdsManager* ads = AdsManager::instance.get();
  // The count starts at 0 but is put to -1 on a next level or an exit. With the threshold at 3,
  // the offer then needs four restarts (0, 1, 2, 3) instead of three.
  return countOfRestarts >= countOfRestrtsBeforeSkip && ads && ads->IsRewardedVideoReady();
}

void GameManager::SkipLevel() {
  // The win screen shows zero stars after a skip; analytics hear "skip" under the stage form.
  Menu* win = ScreenOf(&MenuManager::winMenu);
  // The stars are cleared before the Show below, so that none from an earlier win are still lit
  // when the screen opens. The components are changed even while the screen is hidden.
  if (win)
    if (auto* w = win->gameObject()->GetComponent<WinMenu>()) {
      w->countOfStars = 0;
      for (qe::ObjRef* s : {&w->star1, &w->star2, &w->star3})
        if (qe::GameObject* go = s->get()) go->SetActive(false);
    }
  const std::string name = std::to_string(currentStage) + "_" + std::to_string(currentLevel);
  if (FacebookManager* fb = FacebookManager::instance.get()) fb->LogAchievedLevelEvent(name, 0, "skip");
  if (FirebaseManager* fm = FirebaseManager::instance.get()) fm->SkipLevel(name);
  if (win) win->Show();
  SoundManager::StopSfx("snoring");
}

void GameManager::AddOneStar() {
  // Nothing is counted here: the win screen's own AddStar handler does that, and the pop-up only
  // shows the picture.
  if (Menu* win = ScreenOf(&MenuManager::winMenu)) win->gameObject()->SendMessage("AddStar", {}, false);
  if (RewardGUI* popup = RewardGUI::Find()) popup->ShowAward("", star, false);
}

void GameManager::HalfMenu_Show() {
  if (Menu* m = ScreenOf(&MenuManager::processingMenu)) m->Show();
}

void GameManager::HalfMenu_Hide() {
  if (Menu* m = ScreenOf(&MenuManager::processingMenu)) m->Hide();
}

void GameManager::DailyPuzzleIsReady() {
  const int32_t level = qe::PlayerPrefs::GetInt("puzzleLevel");
  qe::Log::Info("Timer is finished - next level is " + std::to_string(level + 1));
  // The level moves on only if the status is not 0, and the status is then cleared, so a repeated
  // call changes nothing: level 4 with status 1 becomes level 5 with status 0, and a second call
  // leaves it at 5.
  if (qe::PlayerPrefs::GetInt("puzzleStatus") != 0) qe::PlayerPrefs::SetInt("puzzleLevel", level + 1);
  qe::PlayerPrefs::SetInt("puzzleStatus", 0);
}

void GameManager::SoundClick() {
  // Range leaves out its upper bound, so the clip is Button1 or Button2. The stream of its own
  // keeps clicks from shifting other random draws.
  const int n = qe::Random::Stream("click").Range(1, 3);
  SoundManager::PlaySfx("Button" + std::to_string(n), 0.3f, "sound", false, 2);
}

void GameManager::Describe(qe::Reflect<GameManager> r) {
  r.Static(&GameManager::instance);
  // The fields listed are the authored ones; run state such as currentLevel and countOfRestarts is
  // left out.
  QE_FIELD(r, countOfRestrtsBeforeSkip).Range(0, 1000);
  QE_FIELD(r, countOfPuzzles).Range(0, 100000);
  QE_FIELD(r, countOfStages).Range(0, 1000);
  QE_FIELD(r, starsForOpenStage);
  QE_FIELD(r, debugMode);
  QE_FIELD(r, debugTablet);
  QE_FIELD(r, mainCanvas);
  QE_FIELD(r, version);
  QE_FIELD(r, spinPrice);
  QE_FIELD(r, giftCoins);
  QE_FIELD(r, giftEmpty_0);
  QE_FIELD(r, giftEmpty_1);
  QE_FIELD(r, giftEmpty_2);
  QE_FIELD(r, giftEmpty_3);
  QE_FIELD(r, giftEmpty_4);
  QE_FIELD(r, giftEmpty_5);
  QE_FIELD(r, crossPromo);
  QE_FIELD(r, stageImages);
  QE_FIELD(r, wheelSlots);
  QE_FIELD(r, progressSlots);
  QE_FIELD(r, trails);
  QE_FIELD(r, adsCoins);
  QE_FIELD(r, star);
  QE_FIELD(r, coins);
  QE_FIELD(r, bigCoins);
  QE_FIELD(r, spinWincoins);
  QE_FIELD(r, spin);
  QE_FIELD(r, trail);
  // These methods are reachable by name, and the gift table binds the Ads ones that way, so
  // renaming one means changing the data that names it too.
  QE_METHOD(r, LoadLevel);
  QE_METHOD(r, LoadPuzzle);
  QE_METHOD(r, t_Load);
  QE_METHOD(r, RestartLevel);
  QE_METHOD(r, t_RestartLevel);
  QE_METHOD(r, NextLevel);
  QE_METHOD(r, t_NextLevel);
  QE_METHOD(r, ExitLevel);
  QE_METHOD(r, t_ExitLevel);
  QE_METHOD(r, ResetCountOfRestarts);
  QE_METHOD(r, SetActiveScene);
  QE_METHOD(r, SkipLevel);
  QE_METHOD(r, AddOneStar);
  QE_METHOD(r, AdsSpin);
  QE_METHOD(r, AdsGrabRewardCoins);
  QE_METHOD(r, AdsGrabRewardTrail);
  QE_METHOD(r, AdsGrabRewardSpin);
  QE_METHOD(r, AdsCoins);
  QE_METHOD(r, AdsSkin);
  QE_METHOD(r, AdsDiscount);
  QE_METHOD(r, HalfMenu_Show);
  QE_METHOD(r, HalfMenu_Hide);
  QE_METHOD(r, DailyPuzzleIsReady);
  QE_METHOD(r, SoundClick);
  QE_METHOD(r, ShowCrossPromo);
  QE_METHOD(r, DeductEnergy);
}
