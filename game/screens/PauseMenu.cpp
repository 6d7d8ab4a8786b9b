/*
 * Freezes play on Show and undoes the freeze on each way out. Resuming restores time, taps and
 * sound at once and brings the game screen back. Restart and Levels close the shutter first and
 * share `leaving_`, so only one of them can act per showing. Leaving for the list keeps time
 * stopped until the shutter step runs sh_BT_Exit.
 */
#include "game/screens/PauseMenu.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/time/Time.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/screens/GameMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/PlayCalls.h"
#include "game/screens/Shutter.h"

namespace {
void ReleaseSounds() {
  if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(false);
}
void ResumeTime() {
  if (GameManager* gm = GameManager::instance.get()) qe::Time::SetTimeScale(gm->timescale_game);
}
Shutter* TheShutter() {
  MenuManager* mm = MenuManager::instance.get();
  return mm ? mm->shutter.get() : nullptr;
}
}  // namespace

void PauseMenu::Show() {
  // The same screen serves every pause; without this reset, a restart taken once would block
  // Restart and Levels the next time.
  leaving_ = false;
  ManualUpdate();
  qe::Time::SetTimeScale(0);
  play::SetCanTap(false);
  if (SoundManager* sm = SoundManager::instance.get()) sm->Pause(true);
  if (SoundButton* b = soundButton.get()) b->ManualUpdate();
  Menu::Show();
}

void PauseMenu::Hide() { Menu::Hide(); }

void PauseMenu::ManualUpdate() {
  qe::Text* t = level.get();
  GameManager* gm = GameManager::instance.get();
  if (!t || !gm) return;
  // Stage 2, level 5 reads "2-5"; other game types get a blank label.
  t->text = gm->levelType == GameManager::TypeOfGame::Level
                ? std::to_string(gm->currentStage) + "-" + std::to_string(gm->currentLevel)
                : std::string();
}

void PauseMenu::BT_UnPause() {
  play::Click();
  ResumeTime();
  play::SetCanTap(true);
  ReleaseSounds();
  Hide();
  if (MenuManager* mm = MenuManager::instance.get())
    if (Menu* game = mm->gameMenu.get()) game->Show();
}

void PauseMenu::BT_Restart() {
  // One way out: the closing curtain takes no presses, a second tap would act twice.
  if (leaving_) return;
  leaving_ = true;
  SoundManager::StopSfx("snoring");
  ReleaseSounds();
  play::Click();
  play::SetCanTap(true);
  if (GameManager* gm = GameManager::instance.get()) gm->RestartLevel();
  HideBehindShutter();
}

void PauseMenu::BT_Levels() {
  if (leaving_) return;
  leaving_ = true;
  SoundManager::StopSfx("snoring");
  ReleaseSounds();
  if (GameManager* gm = GameManager::instance.get()) gm->countOfRestarts = -1;
  play::Click();
  // The step may run after this screen is gone, so it holds a Ref and checks it instead of
  // capturing `this`.
  qe::Ref<PauseMenu> self(this);
  auto step = [self] {
    if (PauseMenu* p = self.get()) p->sh_BT_Exit();
  };
  if (Shutter* s = TheShutter())
    s->Show(step, 0);
  else
    step();
}

// Second half of BT_Levels, run at once when there is no shutter. Time has to run again here,
// since Show set the scale to 0.
void PauseMenu::sh_BT_Exit() {
  ResumeTime();
  play::SetCanTap(true);
  Hide();
  GameMenu::LeaveLevelScreens();
  if (GameManager* gm = GameManager::instance.get()) gm->t_ExitLevel();
}

void PauseMenu::HideBehindShutter() {
  Shutter* s = TheShutter();
  if (!s) {
    Hide();
    return;
  }
  qe::Ref<PauseMenu> self(this);
  // Waits in real time, so the hide still comes while the time scale is 0. `timeToShow` is the
  // shutter's own closing time.
  InvokeRealtime(s->timeToShow, [self] {
    if (PauseMenu* p = self.get()) p->Hide();
  });
}

void PauseMenu::Describe(qe::Reflect<PauseMenu> r) {
  QE_FIELD(r, level);
  QE_FIELD(r, soundButton);
  QE_METHOD(r, ManualUpdate);
  QE_METHOD(r, BT_UnPause);
  QE_METHOD(r, BT_Restart);
  QE_METHOD(r, BT_Levels);
  QE_METHOD(r, sh_BT_Exit);
}
