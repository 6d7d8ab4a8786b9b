/*
 * Provides two rewarded-ad networks that answer through the same rewarded callbacks, plus the card
 * one of them shows. ScriptedAdNetwork counts its calls and lets its caller decide how a load or a
 * showing ends. HouseAdNetwork shows a prefab card for one of the configured games; Tick drives
 * its load timers and the countdown, and the card's back key and methods lead back into CloseCard
 * and ClickCard. In both, a unit must be initialized, loaded and not blocked by a running ad
 * before it can show, and showing uses the load up.
 */
#include "engine/services/AdNetwork.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Platform.h"
#include "engine/services/HouseAdCard.h"

namespace qe {

// Without a current engine the function is dropped, so a callback posted then does not run. Posted
// functions that capture a network need it to be alive when they run.
void PostNextFrame(std::function<void()> fn) {
  if (Engine* e = Engine::Current()) e->PostToMainThread(std::move(fn));
}

namespace {
// Fills in just the unit and the network name; other fields keep their defaults.
AdInfo Info(const std::string& unit, const char* network) {
  AdInfo i;
  i.adUnitId = unit;
  i.networkName = network;
  return i;
}
}  // namespace

// ---- Scripted -----------------------------------------------------------------------------

void ScriptedAdNetwork::Initialize(const std::string& key, std::function<void()> done) {
  ++initializeCalls;
  sdkKey = key;
  // initialized_ changes in the posted function, so IsRewardedReady stays false until that has
  // run, even right after this call.
  PostNextFrame([this, done = std::move(done)] {
    initialized_ = true;
    if (done) done();
  });
}

void ScriptedAdNetwork::LoadRewarded(const std::string& adUnit) {
  ++loadCalls;
  loadedUnits.push_back(adUnit);
  // A new request drops the ad that was ready, so nothing can be shown until this load is
  // answered.
  readyUnit_.clear();
  if (autoAnswerLoads) {
    // Sampled at the time of the request: changing fill afterwards does not affect a load already
    // under way.
    const bool ok = fill;
    PostNextFrame([this, adUnit, ok] {
      if (ok) {
        readyUnit_ = adUnit;
        if (rewarded.loaded) rewarded.loaded(adUnit, Info(adUnit, "scripted"));
      } else if (rewarded.loadFailed) {
        rewarded.loadFailed(adUnit, AdError{204, "no fill"});
      }
    });
  }
}

// Answers the latest requested unit, directly and not through a posted call. It serves loads made
// with autoAnswerLoads off, which get no answer otherwise.
void ScriptedAdNetwork::FinishLoad(bool ok) {
  const std::string unit = loadedUnits.empty() ? std::string() : loadedUnits.back();
  if (ok) {
    readyUnit_ = unit;
    if (rewarded.loaded) rewarded.loaded(unit, Info(unit, "scripted"));
  } else if (rewarded.loadFailed) {
    rewarded.loadFailed(unit, AdError{204, "no fill"});
  }
}

bool ScriptedAdNetwork::IsRewardedReady(const std::string& adUnit) const {
  // An ad being shown blocks other units too, until one of the ending methods clears showingUnit_.
  return initialized_ && !readyUnit_.empty() && readyUnit_ == adUnit && showingUnit_.empty();
}

void ScriptedAdNetwork::ShowRewarded(const std::string& adUnit) {
  ++showCalls;
  if (!IsRewardedReady(adUnit)) {
    PostNextFrame([this, adUnit] {
      if (rewarded.displayFailed) rewarded.displayFailed(adUnit, AdError{-1, "not ready"}, Info(adUnit, "scripted"));
    });
    return;
  }
  readyUnit_.clear();
  showingUnit_ = adUnit;
  PostNextFrame([this, adUnit] {
    if (rewarded.displayed) rewarded.displayed(adUnit, Info(adUnit, "scripted"));
  });
}

void ScriptedAdNetwork::Complete() {
  // The exchange clears the showing state before the callbacks run, so they may load again at
  // once, and a second ending call finds no unit and does nothing.
  const std::string unit = std::exchange(showingUnit_, {});
  if (unit.empty()) return;
  if (rewarded.rewardReceived) rewarded.rewardReceived(unit, "reward", 1, Info(unit, "scripted"));
  if (rewarded.hidden) rewarded.hidden(unit, Info(unit, "scripted"));
}

// The same ending as Complete with the two callbacks swapped, so listeners can be tried with a
// reward that arrives after the ad is hidden.
void ScriptedAdNetwork::CompleteHiddenFirst() {
  const std::string unit = std::exchange(showingUnit_, {});
  if (unit.empty()) return;
  if (rewarded.hidden) rewarded.hidden(unit, Info(unit, "scripted"));
  if (rewarded.rewardReceived) rewarded.rewardReceived(unit, "reward", 1, Info(unit, "scripted"));
}

// Reports hidden without a reward.
void ScriptedAdNetwork::CloseEarly() {
  const std::string unit = std::exchange(showingUnit_, {});
  if (!unit.empty() && rewarded.hidden) rewarded.hidden(unit, Info(unit, "scripted"));
}

void ScriptedAdNetwork::FailDisplay() {
  const std::string unit = std::exchange(showingUnit_, {});
  if (!unit.empty() && rewarded.displayFailed)
    rewarded.displayFailed(unit, AdError{-2, "display failed"}, Info(unit, "scripted"));
}

// ---- House ----------------------------------------------------------------------------------

HouseAdNetwork::~HouseAdNetwork() = default;

void HouseAdNetwork::Initialize(const std::string&, std::function<void()> done) {
  PostNextFrame([this, done = std::move(done)] {
    initialized_ = true;
    if (done) done();
  });
}

void HouseAdNetwork::LoadRewarded(const std::string& adUnit) {
  // Asking again gives up a ready ad, whereas a load already waiting keeps its remaining time and
  // is not queued twice.
  ready_.erase(std::remove(ready_.begin(), ready_.end(), adUnit), ready_.end());
  for (const Pending& p : loads_)
    if (p.unit == adUnit) return;  // already on its way
  loads_.push_back({settings_.houseAdLoadSeconds, adUnit});
}

bool HouseAdNetwork::IsRewardedReady(const std::string& adUnit) const {
  if (!initialized_ || cardShown_) return false;
  return std::find(ready_.begin(), ready_.end(), adUnit) != ready_.end();
}

const HouseGame* HouseAdNetwork::NextGame() const {
  if (settings_.houseGames.empty()) return nullptr;
  // The modulo walks the list in a circle: with 3 games, nextGame_ 4 picks index 1.
  return &settings_.houseGames[nextGame_ % settings_.houseGames.size()];
}

void HouseAdNetwork::ShowRewarded(const std::string& adUnit) {
  if (!IsRewardedReady(adUnit)) {
    PostNextFrame([this, adUnit] {
      if (rewarded.displayFailed)
        rewarded.displayFailed(adUnit, AdError{-1, "not ready"}, Info(adUnit, "house"));
    });
    return;
  }
  // The load is used up before the card is created, so a showing that fails for want of a card
  // also needs a new load.
  ready_.erase(std::remove(ready_.begin(), ready_.end(), adUnit), ready_.end());
  GameObject* card = InstantiatePrefab(settings_.houseAdPrefab, {0, 0}, 0);
  HouseAdCard* c = card ? card->GetComponent<HouseAdCard>() : nullptr;
  if (!c) {
    if (card) Destroy(card);
    Log::Error("house ads: prefab \"" + settings_.houseAdPrefab + "\" has no HouseAdCard; nothing shown");
    PostNextFrame([this, adUnit] {
      if (rewarded.displayFailed) rewarded.displayFailed(adUnit, AdError{-3, "no card"}, Info(adUnit, "house"));
    });
    return;
  }
  DontDestroyOnLoad(card);  // a level unloaded under the card must not take it along
  const HouseGame* g = NextGame();
  // Advanced after the card is known to work, so a failed showing does not skip a game.
  ++nextGame_;
  c->Setup(this, g ? g->title : std::string(), g ? g->picture : std::string());
  shownUrl_ = g ? g->url : std::string();
  card_ = card;
  cardShown_ = true;
  showingUnit_ = adUnit;
  countdownLeft_ = settings_.houseAdCountdownSeconds;
  // Sets the number and the close button at once instead of leaving the prefab's state visible
  // until the next Tick.
  c->ShowCountdown(countdownLeft_);
  PostNextFrame([this, adUnit] {
    if (rewarded.displayed) rewarded.displayed(adUnit, Info(adUnit, "house"));
    // The studio's own card earns nothing, but the impression is reported as networks do.
    if (rewarded.revenuePaid) rewarded.revenuePaid(adUnit, Info(adUnit, "house"));
  });
}

void HouseAdNetwork::ClickCard() {
  if (!cardShown_) return;
  if (!shownUrl_.empty()) Platform::OpenURL(shownUrl_);
  // Copied because the card may be closed, and showingUnit_ emptied, before the posted function
  // runs. The card stays open after a click.
  const std::string unit = showingUnit_;
  PostNextFrame([this, unit] {
    if (rewarded.clicked) rewarded.clicked(unit, Info(unit, "house"));
  });
}

void HouseAdNetwork::Tick(int64_t realNanos) {
  const double dt = double(realNanos) / 1e9;
  // Uses an index and reads the size anew because a callback may request another load and so
  // append to loads_. After an erase the index stays put, as the next entry has moved into its
  // place.
  for (size_t i = 0; i < loads_.size();) {
    loads_[i].secondsLeft -= dt;
    if (loads_[i].secondsLeft > 0) {
      ++i;
      continue;
    }
    const std::string unit = loads_[i].unit;
    loads_.erase(loads_.begin() + long(i));
    if (settings_.houseAdFillFails) {
      if (rewarded.loadFailed) rewarded.loadFailed(unit, AdError{204, "no fill"});
    } else {
      // Marked ready before the callback, so a listener that asks IsRewardedReady from within it
      // sees the ad.
      ready_.push_back(unit);
      if (rewarded.loaded) rewarded.loaded(unit, Info(unit, "house"));
    }
  }
  if (cardShown_) {
    if (countdownLeft_ > 0) countdownLeft_ = std::max(0.0, countdownLeft_ - dt);
    GameObject* go = card_.get();
    if (HouseAdCard* c = go ? go->GetComponent<HouseAdCard>() : nullptr) {
      c->ShowCountdown(countdownLeft_);
    } else {
      // The card went away under us (its scene unloaded): treat as closed early.
      CloseCard(false);
    }
  }
}

// Callers pass true for a close by the player, but the countdown has the last word: with 2 seconds
// left pays is false and just hidden is reported; at 0 the reward comes first, then hidden.
void HouseAdNetwork::CloseCard(bool watchedToEnd) {
  if (!cardShown_) return;
  const bool pays = watchedToEnd && countdownLeft_ <= 0;
  // Cleared first, so a second close in the same frame returns early and cannot pay twice.
  cardShown_ = false;
  if (GameObject* go = card_.get()) Destroy(go);
  card_ = nullptr;
  const std::string unit = std::exchange(showingUnit_, {});
  PostNextFrame([this, unit, pays] {
    if (pays && rewarded.rewardReceived) rewarded.rewardReceived(unit, "reward", 1, Info(unit, "house"));
    if (rewarded.hidden) rewarded.hidden(unit, Info(unit, "house"));
  });
}

// ---- The card ---------------------------------------------------------------------------------

void HouseAdCard::Setup(HouseAdNetwork* network, const std::string& gameTitle, const std::string& pictureSprite) {
  network_ = network;
  if (Text* t = title.get()) t->text = gameTitle;
  // An empty picture name leaves the sprite the prefab came with.
  if (Image* i = picture.get(); i && !pictureSprite.empty()) i->sprite = SpriteRef(pictureSprite);
}

// Rounds up, so 4.2 shows "5" and 0.3 still shows "1"; at 0 the number and badge disappear and the
// close button appears. Parts missing from the prefab are skipped, and SetActive is called just
// when the state has to change, as this runs on each Tick while the card is up.
void HouseAdCard::ShowCountdown(double secondsLeft) {
  const bool over = secondsLeft <= 0;
  if (Text* t = countdown.get()) {
    t->text = over ? std::string() : std::to_string(int(std::ceil(secondsLeft)));
    if (GameObject* go = t->gameObject(); go && go->activeSelf() == over) go->SetActive(!over);
  }
  if (GameObject* b = countdownBadge.get(); b && b->activeSelf() == over) b->SetActive(!over);
  if (GameObject* b = closeButton.get(); b && b->activeSelf() != over) b->SetActive(over);
}

void HouseAdCard::Update() {
  // The back key closes the card at any time; before the end it pays nothing.
  if (network_ && Input::BackPressed()) network_->CloseCard(true);
}

// Passing true does not promise a reward, since CloseCard checks the countdown itself.
void HouseAdCard::Close() {
  if (network_) network_->CloseCard(true);
}

void HouseAdCard::OpenGame() {
  if (network_) network_->ClickCard();
}

void HouseAdCard::Describe(Reflect<HouseAdCard> r) {
  QE_FIELD(r, picture);
  QE_FIELD(r, title);
  QE_FIELD(r, countdown);
  QE_FIELD(r, countdownBadge);
  QE_FIELD(r, closeButton);
  QE_METHOD(r, Close);
  QE_METHOD(r, OpenGame);
}

}  // namespace qe
