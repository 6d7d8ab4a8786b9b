#pragma once
// The ad-mediation network under the game's ads manager: initialise with a key, load a
// rewarded advertisement for an ad-unit id, ask readiness, show it, hear its eight events,
// pass the user's consent. Every event reaches its handler on the main thread, in a frame
// after the call that caused it.
//
// Two networks: the house network (a full-screen card of one of the studio's games with a
// countdown, then a close button; closing before the end pays nothing) and a scripted one
// for tests (the test decides fill, completion and early closing).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/services/ServiceSettings.h"

namespace qe {

class Engine;

struct AdInfo {
  std::string adUnitId;
  std::string networkName;
  std::string placement;
  double revenue = 0;
};

struct AdError {
  int code = 0;
  std::string message;
};

// The handlers a game registers; unset ones are skipped.
struct RewardedAdEvents {
  std::function<void(const std::string& adUnit, const AdInfo&)> loaded;
  std::function<void(const std::string& adUnit, const AdError&)> loadFailed;
  std::function<void(const std::string& adUnit, const AdError&, const AdInfo&)> displayFailed;
  std::function<void(const std::string& adUnit, const AdInfo&)> displayed;
  std::function<void(const std::string& adUnit, const AdInfo&)> clicked;
  std::function<void(const std::string& adUnit, const AdInfo&)> hidden;
  std::function<void(const std::string& adUnit, const std::string& label, int amount, const AdInfo&)> rewardReceived;
  std::function<void(const std::string& adUnit, const AdInfo&)> revenuePaid;
};

class AdNetwork {
 public:
  virtual ~AdNetwork() = default;
  virtual void SetHasUserConsent(bool consent) { consent_ = consent; }
  bool hasUserConsent() const { return consent_; }
  // `done` runs in a later frame once the network is ready.
  virtual void Initialize(const std::string& sdkKey, std::function<void()> done) = 0;
  virtual bool IsInitialized() const = 0;
  virtual void LoadRewarded(const std::string& adUnit) = 0;
  virtual bool IsRewardedReady(const std::string& adUnit) const = 0;
  virtual void ShowRewarded(const std::string& adUnit) = 0;
  // An advertisement is on screen: it takes the back key and every press.
  virtual bool IsShowing() const { return false; }
  // Called by the engine every frame with real time (the card counts down while the game is frozen).
  virtual void Tick(int64_t /*realNanos*/) {}

  RewardedAdEvents rewarded;

 protected:
  bool consent_ = false;
};

// A network that never initialises (ads switched off in the settings).
class NoAdNetwork : public AdNetwork {
 public:
  void Initialize(const std::string&, std::function<void()>) override {}
  bool IsInitialized() const override { return false; }
  void LoadRewarded(const std::string&) override {}
  bool IsRewardedReady(const std::string&) const override { return false; }
  void ShowRewarded(const std::string&) override {}
};

// The test's network. Calls are remembered; results come when the test says.
class ScriptedAdNetwork : public AdNetwork {
 public:
  // Loads succeed (next frame) while `fill` holds, fail with code 204 otherwise.
  bool fill = true;
  // Loads answer by themselves; when off the test calls FinishLoad.
  bool autoAnswerLoads = true;
  std::string sdkKey;
  int initializeCalls = 0, loadCalls = 0, showCalls = 0;
  std::vector<std::string> loadedUnits;  // units asked for, in order

  void Initialize(const std::string& key, std::function<void()> done) override;
  bool IsInitialized() const override { return initialized_; }
  void LoadRewarded(const std::string& adUnit) override;
  bool IsRewardedReady(const std::string& adUnit) const override;
  void ShowRewarded(const std::string& adUnit) override;

  bool showing() const { return !showingUnit_.empty(); }
  bool IsShowing() const override { return showing(); }
  // The advertisement on screen ends: watched to the end (reward, then hidden) or closed early.
  void Complete();
  void CloseEarly();
  // Reward first or hidden first, as real networks differ.
  void CompleteHiddenFirst();
  void FailDisplay();
  void FinishLoad(bool ok);

 private:
  bool initialized_ = false;
  std::string readyUnit_, showingUnit_;
};

// The house network: fill after a short load, a card drawn over the game (a prefab of the
// assets), countdown in real time, then the close button. Back closes the card early.
class HouseAdNetwork : public AdNetwork {
 public:
  explicit HouseAdNetwork(const ServiceSettings& settings) : settings_(settings) {}
  ~HouseAdNetwork() override;

  void Initialize(const std::string& key, std::function<void()> done) override;
  bool IsInitialized() const override { return initialized_; }
  void LoadRewarded(const std::string& adUnit) override;
  bool IsRewardedReady(const std::string& adUnit) const override;
  void ShowRewarded(const std::string& adUnit) override;
  void Tick(int64_t realNanos) override;

  // The card's close button or the back key: pays when the countdown is over.
  void CloseCard(bool watchedToEnd);
  // A tap on the card's picture: the clicked event, and the game's page when it has one.
  void ClickCard();
  bool cardShown() const { return cardShown_; }
  bool IsShowing() const override { return cardShown_; }
  double countdownLeft() const { return countdownLeft_; }
  // Which house game the next card shows (round robin).
  const HouseGame* NextGame() const;

 private:
  struct Pending {
    double secondsLeft;
    std::string unit;
  };
  ServiceSettings settings_;
  bool initialized_ = false;
  std::vector<Pending> loads_;
  std::vector<std::string> ready_;
  std::string showingUnit_, shownUrl_;
  bool cardShown_ = false;
  double countdownLeft_ = 0;
  size_t nextGame_ = 0;
  ObjRef card_;  // the card on screen, null when none
};

// Runs `fn` at the start of the next frame of the current engine (dropped without one).
void PostNextFrame(std::function<void()> fn);

}  // namespace qe
