#include "game/screens/PlayCalls.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/screens/GameMenu.h"
#include "game/screens/HUDMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/WinMenu.h"

namespace play {

GameManager* GM() { return GameManager::instance.get(); }
MenuManager* MM() { return MenuManager::instance.get(); }
Universe* Level() { return Universe::instance.get(); }

void Click() {
  if (GameManager* gm = GM()) gm->SoundClick();
}

void SetCanTap(bool value) {
  if (Universe* u = Level()) u->canTap = value;
}

void RefreshTopBars() {
  for (HUDMenu* h : qe::FindObjectsOfType<HUDMenu>()) h->ManualUpdate();
}

namespace {

qe::Component* FindManager(std::string_view type) {
  const qe::TypeInfo* t = qe::FindType(type);
  if (!t) return nullptr;
  for (qe::Component* c : qe::FindObjectsOfType(t))
    if (c && !c->isDestroyed()) return c;
  return nullptr;
}

template <class T>
bool ReadField(std::string_view type, std::string_view field, qe::FieldKind kind, T& out) {
  qe::Component* c = FindManager(type);
  if (!c) return false;
  const qe::FieldInfo* f = c->type()->FindField(field);
  if (!f || !f->ops || f->ops->kind != kind) return false;
  out = *static_cast<T*>(f->address(c));
  return true;
}

}  // namespace

bool CallManager(std::string_view type, std::string_view method, const qe::Arg& arg) {
  qe::Component* c = FindManager(type);
  if (!c) return false;
  const qe::MethodInfo* m = c->type()->FindMethod(method);
  if (!m) return false;
  m->call(c, arg);
  return true;
}

bool ManagerBool(std::string_view type, std::string_view field, bool fallback) {
  bool v = fallback;
  return ReadField(type, field, qe::FieldKind::Bool, v) ? v : fallback;
}

int32_t ManagerInt(std::string_view type, std::string_view field, int32_t fallback) {
  int32_t v = fallback;
  return ReadField(type, field, qe::FieldKind::Int, v) ? v : fallback;
}

bool RemoteAb1() { return ManagerBool("FirebaseManager", "ab1", RemoteDefaults::ab1); }
int32_t RemoteFirstTimeAdsInLevel() {
  return ManagerInt("FirebaseManager", "firstTimeAdsInLevel", RemoteDefaults::firstTimeAdsInLevel);
}

void ShowInterstitial(int32_t state) {
  // The ads manager raises its own half-shutter and continuation events when it is there.
  if (CallManager("AdsManager", "ShowInterstitial", qe::Arg::Int(state))) return;
  if (GameManager* gm = GM()) {
    gm->HalfMenu_Show();
    gm->HalfMenu_Hide();
  }
  ContinueAfterAd(state);
}

void ContinueAfterAd(int32_t state) {
  MenuManager* mm = MM();
  if (!mm) return;
  auto* game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  switch (state) {
    case kNext:
      if (win) win->NextLevel();
      break;
    case kRestart:
      if (game && game->onScene)
        if (GameManager* gm = GM()) gm->RestartLevel();
      if (win && win->onScene) win->Restart();
      break;
    case kExit:
      if (game && game->onScene) game->Exit();
      if (win && win->onScene) win->Exit();
      break;
    default:
      break;
  }
}

namespace {
struct Entry {
  const char* key;
  const char* text;
};
// English texts of the keys the screens look up themselves.
constexpr Entry kEnglish[] = {
    {"win_0", "Level skipped"},
    {"win_1", "Good!"},
    {"win_2", "Great!"},
    {"win_3", "Perfect!"},
};
}  // namespace

std::string Localised(const std::string& key) {
  // LocalisationManager::GetValue answers here once the localisation manager is in the game.
  for (const Entry& e : kEnglish)
    if (key == e.key) return e.text;
  return key;
}

bool VietnameseTexts() { return false; }

}  // namespace play
