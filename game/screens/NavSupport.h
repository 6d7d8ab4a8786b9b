#pragma once
// Small shared steps of the navigation screens: the registry's screens, the curtain, the
// click, calls to managers that may not be in the scene, numbers read from object names.
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "game/screens/MenuManager.h"

class Menu;

namespace nav {

MenuManager* Screens();
Menu* Screen(qe::Ref<Menu> MenuManager::*field);
void ShowScreen(qe::Ref<Menu> MenuManager::*field);
void HideScreen(qe::Ref<Menu> MenuManager::*field);
// Closes the curtain and runs `then` once it covers the screen (at once without a curtain).
void CloseCurtain(std::function<void()> then);
// Opens the curtain after `delay` seconds of real time.
void OpenCurtain(float delay);
void Click();
void PlayMusic(const std::string& music);
// Runs `method` on the object named `object` when the scene has it (managers that other
// screens bring: the links manager); nothing otherwise.
void CallByName(std::string_view object, std::string_view method);
// The decimal digits of `name`, in order, as a number; false (one log line naming the object)
// when there are none or too many. `overText` collects the digits, as the screens keep them.
bool NumberFromName(const std::string& name, std::string& overText, int32_t& number);
// The music of a stage, or "" to keep what plays.
const char* StageMusic(int stage);

}  // namespace nav
