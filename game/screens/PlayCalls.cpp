/*
 * Connects the play screens to managers through null-checked singletons or, for types they do not
 * include, through the reflection registry. Rewarded videos and interstitials go to the ads
 * manager, and ContinueAfterAd then turns a state number into a call on the game or win screen.
 * When no ads manager exists, ShowInterstitial calls that continuation itself. PrefetchSprites
 * works apart from this, measuring a screen's pictures and queuing their sizes before the screen
 * is drawn.
 */
#include "game/screens/PlayCalls.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Reflect.h"
#include "engine/core/Screen.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/ads/AdsManager.h"
#include "game/core/GameManager.h"
#include "game/level/Universe.h"
#include "game/localisation/LocalisationManager.h"
#include "game/screens/Confetti.h"
#include "game/screens/GameMenu.h"
#include "game/screens/HUDMenu.h"
#include "game/screens/MenuManager.h"
#include "game/screens/WinMenu.h"
#include "game/services/FirebaseManager.h"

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

// An unregistered type name and a type with no live component both give null. Components already
// marked destroyed are passed over.
qe::Component* FindManager(std::string_view type) {
  const qe::TypeInfo* t = qe::FindType(type);
  if (!t) return nullptr;
  for (qe::Component* c : qe::FindObjectsOfType(t))
    if (c && !c->isDestroyed()) return c;
  return nullptr;
}

}  // namespace

// The method is looked up on the component's own runtime type, so it has to be registered with
// QE_METHOD or its like to be found.
bool CallManager(std::string_view type, std::string_view method, const qe::Arg& arg) {
  qe::Component* c = FindManager(type);
  if (!c) return false;
  const qe::MethodInfo* m = c->type()->FindMethod(method);
  if (!m) return false;
  m->call(c, arg);
  return true;
}

bool ShowRewardedVideo(const std::string& gift) {
  AdsManager* ads = AdsManager::instance.get();
  if (!ads) return false;
  // Read before the show call, so the result describes what was loaded at the time of the request,
  // not what is left after it.
  const bool ready = ads->IsRewardedVideoReady();
  ads->ShowRewardedVideo(gift);  // remembers the gift even when nothing can be shown
  return ready;
}

bool RemoteAb1() {
  const FirebaseManager* fb = FirebaseManager::instance.get();
  return fb ? fb->ab1 : RemoteDefaults::ab1;
}
int32_t RemoteFirstTimeAdsInLevel() {
  const FirebaseManager* fb = FirebaseManager::instance.get();
  return fb ? fb->firstTimeAdsInLevel : RemoteDefaults::firstTimeAdsInLevel;
}

// With an ads manager this returns without continuing, because that manager raises the
// continuation. Continuing here as well would advance or restart twice.
void ShowInterstitial(int32_t state) {
  // The ads manager raises its own half-shutter and continuation events when it is there.
  if (AdsManager* ads = AdsManager::instance.get()) {
    ads->ShowInterstitial(StateAfterAd(state));
    return;
  }
  if (GameManager* gm = GM()) {
    gm->HalfMenu_Show();
    gm->HalfMenu_Hide();
  }
  ContinueAfterAd(state);
}

void ContinueAfterAd(int32_t state) {
  MenuManager* mm = MM();
  if (!mm) return;
  // The registry holds plain Menu references; a null or differently typed screen casts to null and
  // is skipped below.
  auto* game = dynamic_cast<GameMenu*>(mm->gameMenu.get());
  auto* win = dynamic_cast<WinMenu*>(mm->winMenu.get());
  switch (state) {
    case kNext:
      // Next does not ask whether the win screen is showing, unlike restart and exit, which act
      // only on a screen with `onScene` set.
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

// Collects sprite name and size bucket pairs, then prefetches them in one call. A null root does
// nothing, and without a CanvasScaler the canvas factor is 1.
void PrefetchSprites(qe::GameObject* root, std::initializer_list<float> scales) {
  if (!root) return;
  const qe::CanvasScaler* scaler = root->GetComponentInParent<qe::CanvasScaler>();
  const float canvas = scaler ? scaler->ScaleFor(qe::Screen::width(), qe::Screen::height()) : 1.0f;
  std::vector<std::pair<std::string, int>> wanted;
  auto want = [&](const qe::SpriteRef& sprite, float w, float h) {
    if (sprite.empty() || w <= 0 || h <= 0) return;
    for (float s : scales) {
      // The longer side decides the bucket: 200 x 100 units on a canvas factor of 1.5 at scale 1
      // asks for 300 pixels. Sizes that land in the same bucket are kept once.
      std::pair<std::string, int> key{sprite.name, qe::Sprites::BucketFor(std::max(w, h) * canvas * s)};
      if (std::find(wanted.begin(), wanted.end(), key) == wanted.end()) wanted.push_back(std::move(key));
    }
  };
  for (qe::Image* img : root->GetComponentsInChildren<qe::Image>(true)) {
    const qe::RectTransform* rt = img->GetComponent<qe::RectTransform>();
    // With equal anchors `sizeDelta` is the widget's real size; with stretched anchors it is only
    // an offset from the parent.
    if (!rt || rt->anchorMin != rt->anchorMax) continue;  // stretched: its size follows the screen
    float w = rt->sizeDelta.x, h = rt->sizeDelta.y;
    if (const qe::SpriteInfo* info = img->preserveAspect ? qe::Sprites::Info(img->sprite.name) : nullptr)
      if (info->width > 0 && info->height > 0) {
        const float aspect = float(info->width) / float(info->height);
        // Shrinks the box to the part the picture fills. A square picture in a 200 x 100 box has
        // aspect 1 against 2, so the width drops to 100.
        if (w / h > aspect) w = h * aspect;
        else h = w / aspect;
      }
    want(img->sprite, w, h);
    if (const qe::Button* b = img->GetComponent<qe::Button>()) want(b->pressedSprite, w, h);
  }
  // Confetti makes its pieces when it first wakes; their picture is known before.
  for (Confetti* c : root->GetComponentsInChildren<Confetti>(true))
    for (const qe::SpriteRef& sprite : c->sprites) {
      // Pieces are wanted at full and at 0.6 size, each again times every scale: a 50-unit piece
      // asks for 50 and 30.
      want(sprite, c->pieceSize.x, c->pieceSize.y);
      want(sprite, c->pieceSize.x * 0.6f, c->pieceSize.y * 0.6f);
    }
  qe::Sprites::Prefetch(wanted);
}

std::string Localised(const std::string& key) { return LocalisationManager::GetValue(key); }

bool VietnameseTexts() { return LocalisationManager::CurLang() == LocalisationManager::Language::VI; }

}  // namespace play
