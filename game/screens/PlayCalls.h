#pragma once
// What the screens around play share: the managers they reach, the click, calls into managers
// that may not be in the menu scene (by registered type name, skipped while absent), the
// after-ad continuation and the few texts they localise themselves.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "engine/core/Arg.h"

namespace qe {
class GameObject;
}
class GameManager;
class MenuManager;
class Menu;
class Universe;

namespace play {

GameManager* GM();
MenuManager* MM();
Universe* Level();

// GameManager::SoundClick, when there is a game manager.
void Click();
// The level controller's canTap, when a level is loaded.
void SetCanTap(bool value);
// Every top bar shows the stored star total again.
void RefreshTopBars();

// Runs `method` on the first live component whose class is registered as `type`; false when
// there is none (or it has no such method). For managers the game may not hold, such as links.
bool CallManager(std::string_view type, std::string_view method, const qe::Arg& arg = {});
// Asks the ads manager for a rewarded advertisement paying `gift`; false when none can be shown
// (no ads manager, or none loaded).
bool ShowRewardedVideo(const std::string& gift);

// The remote flags the screens read (the analytics manager's), and what they read without one.
struct RemoteDefaults {
  static inline bool ab1 = false;
  static inline int32_t firstTimeAdsInLevel = 5;
};
bool RemoteAb1();
int32_t RemoteFirstTimeAdsInLevel();

// Continuation states, numbered as the ads manager numbers them.
enum AfterAd : int32_t { kNext = 0, kRestart = 1, kExit = 2 };

// The after-ad continuation. The ads manager raises it; without one (a scene that lacks it) the
// half-shutter steps run and the continuation follows at once, so no screen is ever stuck.
void ShowInterstitial(int32_t state);
// What the ads manager's continuation events end in (next, restart, exit).
void ContinueAfterAd(int32_t state);

// Rasterises, before they are first drawn, the pictures of a screen's images (inactive ones
// too) at the sizes the canvas shows them, times each of `scales` (entrance pops), so the frame
// that shows the screen does not wait for them.
void PrefetchSprites(qe::GameObject* root, std::initializer_list<float> scales);

// The localised text of `key`.
std::string Localised(const std::string& key);
// "VI" texts are drawn with the platform's Arial; other languages with the default font.
bool VietnameseTexts();

}  // namespace play
