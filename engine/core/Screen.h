#pragma once
// The drawing surface as the game sees it: size in drawable pixels and density. The platform
// layer sets it (window, offscreen, or a scripted device in tests).
namespace qe {

enum class PlatformKind { Desktop, Android, IOS };

namespace Screen {
int width();
int height();
float dpi();  // 0 when unknown
int nativeWidth();  // the main display's native pixel size
int nativeHeight();
bool fullScreen();
PlatformKind platform();

void Set(int width, int height, float dpi);
void SetNative(int width, int height);
void SetFullScreen(bool fullScreen);
void SetPlatform(PlatformKind kind);
// Asks for a drawing resolution (full screen or not). The platform layer decides what it can
// do; headless it is taken as it is.
void SetResolution(int width, int height, bool fullScreen);
void Reset();  // 1280x720, 96 dpi, desktop
}  // namespace Screen

}  // namespace qe
