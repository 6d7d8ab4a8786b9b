#include "engine/platform/Platform.h"

#include <SDL.h>

#include <cctype>
#include <filesystem>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ImageLibrary.h"

namespace qe {

namespace fs = std::filesystem;

void ScriptedPlatform::Apply() const {
  Screen::Set(width, height, dpi);
  Screen::SetNative(nativeWidth, nativeHeight);
  Screen::SetPlatform(kind);
}

PlatformKind SdlPlatform::Kind() const {
  const std::string p = SDL_GetPlatform();
  if (p == "Android") return PlatformKind::Android;
  if (p == "iOS") return PlatformKind::IOS;
  return PlatformKind::Desktop;
}

bool SdlPlatform::OpenURL(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warn("open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

std::string SdlPlatform::DeviceLocale() const {
  std::string out;
  // SDL returns the list as one allocation in order of preference, so the first entry is enough
  // and a single SDL_free releases it; "pt" with "BR" gives "pt_BR".
  if (SDL_Locale* list = SDL_GetPreferredLocales()) {
    if (list[0].language) {
      out = list[0].language;
      if (list[0].country) out += std::string("_") + list[0].country;
    }
    SDL_free(list);
  }
  return out.empty() ? "en" : out;
}

std::string SdlPlatform::DataFolder() const {
  if (!dataFolder_.empty()) return dataFolder_;
  std::string out;
  if (char* p = SDL_GetPrefPath("", "quillory")) {
    out = p;
    SDL_free(p);
  }
  while (!out.empty() && (out.back() == '/' || out.back() == '\\')) out.pop_back();
  return out;
}

namespace {
struct Globals {
  ScriptedPlatform fallback;
  PlatformServices* bound = nullptr;
  std::string langOverride;
  std::string dataOverride;
  int targetFps = 60;
};
Globals& G() {
  static Globals g;
  return g;
}

// "zh_CN" / "pt-BR" / "RU" -> ("zh", "CN") / ("pt", "BR") / ("ru", "")
std::pair<std::string, std::string> SplitLocale(const std::string& code) {
  // The encoding after a dot is dropped: "en_US.UTF-8" gives ("en", "US") and "C.UTF-8" gives
  // ("c", "").
  std::string lang, region;
  size_t i = 0;
  for (; i < code.size() && code[i] != '_' && code[i] != '-' && code[i] != '.'; ++i)
    lang += char(std::tolower(static_cast<unsigned char>(code[i])));
  if (i < code.size() && code[i] != '.') {
    for (++i; i < code.size() && code[i] != '_' && code[i] != '-' && code[i] != '.' && code[i] != '@'; ++i)
      region += char(std::toupper(static_cast<unsigned char>(code[i])));
  }
  return {lang, region};
}
}  // namespace

namespace Platform {

PlatformServices& Get() { return G().bound ? *G().bound : G().fallback; }
void Bind(PlatformServices* services) { G().bound = services; }

bool OpenURL(const std::string& url) {
  Log::Info("open " + url);
  return Get().OpenURL(url);
}

void Quit() {
  // The services hear of the quit first, and do so even when no engine is running.
  Get().OnQuit();
  if (Engine* e = Engine::Current()) e->Quit();
}

std::string Language() {
  const std::string code = G().langOverride.empty() ? Get().DeviceLocale() : G().langOverride;
  std::string lang = SplitLocale(code).first;
  // The "C" and "POSIX" locales name no language, so they count as unknown: "C.UTF-8" becomes "c"
  // and then "en".
  return lang.empty() || lang == "c" || lang == "posix" ? "en" : lang;
}

std::string Region() {
  const std::string code = G().langOverride.empty() ? Get().DeviceLocale() : G().langOverride;
  return SplitLocale(code).second;
}

void SetLanguageOverride(std::string code) { G().langOverride = std::move(code); }

std::string DataFolder() {
  // Trailing slashes go, but a lone "/" stays, as removing it would turn the root into an empty
  // path.
  std::string f = G().dataOverride.empty() ? Get().DataFolder() : G().dataOverride;
  while (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

void SetDataFolderOverride(std::string folder) { G().dataOverride = std::move(folder); }

PlatformKind Kind() { return Get().Kind(); }

bool WritePng(const std::string& path, const uint32_t* argb, int width, int height) {
  if (!argb || width <= 0 || height <= 0 || !ImageLibraryReady()) return false;
  std::error_code ec;
  const fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  // The surface borrows the caller's pixels without copying, so argb must hold width * height
  // tightly packed values until it is freed; the cast only satisfies SDL's signature, as saving
  // just reads them.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), width, height, 32, width * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return false;
  // Saved beside the target and renamed over it, so a failed save leaves the old picture intact; a
  // folder that could not be created shows up as a failed save here.
  const std::string tmp = path + ".part";
  const bool ok = IMG_SavePNG(s, tmp.c_str()) == 0;
  SDL_FreeSurface(s);
  if (!ok) {
    Log::Error("png " + path + ": " + IMG_GetError());
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    Log::Error("png " + path + ": " + ec.message());
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

int TargetFrameRate() { return G().targetFps; }
void SetTargetFrameRate(int fps) { G().targetFps = fps; }

}  // namespace Platform

}  // namespace qe
