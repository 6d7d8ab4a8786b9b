#pragma once
// What the screens around play share: the managers they reach, the click, calls into managers
// that may not be in the menu scene (by registered type name, skipped while absent), the
// after-ad continuation and the few texts they localise themselves.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Arg.h"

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
// there is none (or it has no such method).
bool CallManager(std::string_view type, std::string_view method, const qe::Arg& arg = {});
// Reads a bool or int field of that component, `fallback` while it is absent.
bool ManagerBool(std::string_view type, std::string_view field, bool fallback);
int32_t ManagerInt(std::string_view type, std::string_view field, int32_t fallback);

// The remote flags the screens read, with the values they take before any remote document.
struct RemoteDefaults {
  static inline bool ab1 = false;
  static inline int32_t firstTimeAdsInLevel = 5;
};
bool RemoteAb1();
int32_t RemoteFirstTimeAdsInLevel();

// Continuation states, numbered as the ads manager numbers them.
enum AfterAd : int32_t { kNext = 0, kRestart = 1, kExit = 2 };

// The after-ad continuation. With an ads manager it decides; without one the half-shutter steps
// run and the continuation follows at once, so no screen waits for an advertisement that
// cannot come.
void ShowInterstitial(int32_t state);
// What the ads manager's continuation events end in (next, restart, exit).
void ContinueAfterAd(int32_t state);

// The localised text of `key` (the English text until the localisation manager answers).
std::string Localised(const std::string& key);
// "VI" texts are drawn with the platform's Arial; other languages with the default font.
bool VietnameseTexts();

}  // namespace play
