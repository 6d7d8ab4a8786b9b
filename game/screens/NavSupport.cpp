/*
 * Gives the navigation screens null-tolerant access to the singletons. Each call looks its manager
 * up through an instance reference and does nothing, or returns null, when it is absent, so
 * screens can call these without checking. Screens are chosen by pointer to a MenuManager field,
 * which lets ShowScreen and HideScreen share one lookup.
 */
#include "game/screens/NavSupport.h"

#include <charconv>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameManager.h"
#include "game/screens/Menu.h"
#include "game/screens/Shutter.h"

namespace nav {

MenuManager* Screens() { return MenuManager::instance.get(); }

Menu* Screen(qe::Ref<Menu> MenuManager::*field) {
  MenuManager* mm = Screens();
  return mm ? (mm->*field).get() : nullptr;
}

void ShowScreen(qe::Ref<Menu> MenuManager::*field) {
  if (Menu* m = Screen(field)) m->Show();
}

void HideScreen(qe::Ref<Menu> MenuManager::*field) {
  if (Menu* m = Screen(field)) m->Hide();
}

// Without a registry or a shutter, `then` still runs, so the step that was to follow the curtain
// is not lost. An empty `then` is skipped there, because calling an empty std::function throws.
void CloseCurtain(std::function<void()> then) {
  MenuManager* mm = Screens();
  if (Shutter* s = mm ? mm->shutter.get() : nullptr) s->Show(std::move(then), 0);
  else if (then) then();
}

void OpenCurtain(float delay) {
  MenuManager* mm = Screens();
  if (Shutter* s = mm ? mm->shutter.get() : nullptr) s->Hide(delay, {}, 0);
}

void Click() {
  if (GameManager* gm = GameManager::instance.get()) gm->SoundClick();
}

void PlayMusic(const std::string& music) {
  if (SoundManager* sm = SoundManager::instance.get()) sm->PlayMusic(music, true, 1);
}

void CallByName(std::string_view object, std::string_view method) {
  if (qe::GameObject* go = qe::FindObject(object)) go->SendMessage(method, {}, false);
}

// Digits are appended to what `overText` already holds, so pass it empty. "Level 1-07" gives "107"
// and the number 107.
bool NumberFromName(const std::string& name, std::string& overText, int32_t& number) {
  for (char c : name)
    if (c >= '0' && c <= '9') overText += c;
  int32_t n = 0;
  const auto [end, ec] = std::from_chars(overText.data(), overText.data() + overText.size(), n);
  // A digit run beyond int32_t, such as "3000000000", sets `ec`; `number` then keeps its old
  // value.
  if (overText.empty() || ec != std::errc() || end != overText.data() + overText.size()) {
    qe::Log::Error(name + ": no number in the object's name; the button stays inert");
    return false;
  }
  number = n;
  return true;
}

const char* StageMusic(int stage) {
  static constexpr const char* kMusic[] = {"musicForest", "musicDesert",    "musicIsland", "musicWinter",
                                           "musicHalloween", "musicMoon", "musicForest"};
  // Stage 1 reads index 0 and stage 7 the last entry; 0 or 8 falls outside.
  return stage >= 1 && stage <= 7 ? kMusic[stage - 1] : "";
}

}  // namespace nav
