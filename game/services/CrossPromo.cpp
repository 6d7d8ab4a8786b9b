/*
 * Picks one game from the authored list when the panel is enabled and fills the name, picture and
 * colours from its entry. The entry's store id stays in `link` until a tap turns it into a store
 * address. The place in the rotation is kept in the player prefs and so outlives a run, while the
 * time mode's deadline lives in memory and is set anew in Awake.
 */
#include "game/services/CrossPromo.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Platform.h"
#include "engine/store/PlayerPrefs.h"
#include "engine/time/WallClock.h"
#include "game/core/GameManager.h"

using namespace CrossPromoSupport;

void CrossPromo::GamesMap::GamesEntry::Describe(qe::StructReflect<GamesEntry> r) {
  QE_FIELD(r, isNameEnable);
  QE_FIELD(r, name);
  QE_FIELD(r, id_ios);
  QE_FIELD(r, id_android);
  QE_FIELD(r, image);
  QE_FIELD(r, color);
}

void CrossPromo::Awake() { startTime = qe::Clock::NowUnixMicros() + int64_t(adsDelay) * 1'000'000; }

// With 4 games, a stored 3 and skipGameID 3, the index wraps to 0 and the following one is 1.
// Count mode stores that 1 on every call; time mode stores it only once the deadline has passed,
// so until then each enable shows the same game.
int32_t CrossPromo::ChooseIndex() {
  const int32_t n = int32_t(games.size());
  if (n == 0) return -1;
  int32_t index = qe::PlayerPrefs::GetInt("cross_promo_game");
  // A stored index out of the list (a shorter list in a new version) starts from the first.
  if (index < 0 || index >= n) index = 0;
  if (index == skipGameID) index = index + 1 >= n ? 0 : index + 1;
  const int32_t following = index + 1 >= n ? 0 : index + 1;
  if (typeOfAds == TypeOfAds::count) {
    qe::PlayerPrefs::SetInt("cross_promo_game", following);
  } else {
    const int64_t now = qe::Clock::NowUnixMicros();
    if (now >= startTime) {
      qe::PlayerPrefs::SetInt("cross_promo_game", following);
      startTime = now + int64_t(adsDelay) * 1'000'000;
    }
  }
  return index;
}

void CrossPromo::OnEnable() {
  const int32_t index = ChooseIndex();
  if (index < 0) {
    // The panel may be this component's own object, which is left active here and below.
    if (qe::GameObject* p = crossPromo.get(); p && p != gameObject()) p->SetActive(false);
    return;
  }
  const GamesEntry& e = games[size_t(index)];
  if (qe::GameObject* g = gameName.get()) g->SetActive(e.isNameEnable);
  if (qe::Text* t = gameName_text.get()) t->text = e.name;
  if (qe::Image* img = gameIcon.get()) img->sprite = e.image;
  link = e.id_android;
  if (qe::Image* b = buttonColor.get()) b->color = e.color;
  if (qe::Image* o = outlineColor.get()) o->color = e.color;
  if (GameManager::instance) {
    if (qe::GameObject* p = crossPromo.get(); p && p != gameObject()) p->SetActive(PastTutorialLevels());
  }
}

void CrossPromo::BT_Click() {
  const std::string url = StoreLink(link, PanelReferrer(currentGameName));
  if (!url.empty()) qe::Platform::OpenURL(url);
}

void CrossPromo::Describe(qe::Reflect<CrossPromo> r) {
  QE_FIELD(r, crossPromo);
  QE_FIELD(r, typeOfAds);
  QE_FIELD(r, adsDelay).Range(0, 86400 * 7);
  QE_FIELD(r, gameName);
  QE_FIELD(r, gameName_text);
  QE_FIELD(r, gameIcon);
  QE_FIELD(r, outlineColor);
  QE_FIELD(r, buttonColor);
  QE_FIELD(r, link);
  QE_FIELD(r, currentGameName);
  QE_FIELD(r, skipGameID);
  QE_FIELD(r, games);
  QE_METHOD(r, BT_Click);
}
