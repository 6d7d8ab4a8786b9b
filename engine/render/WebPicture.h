#pragma once
// Pictures by address: downloaded over the web facility, checked and decoded (PNG, JPEG) on
// the transfer's worker thread, and handed to the main thread as a sprite ready to draw. Only
// the texture upload, at the first draw, happens in a frame.
//
//   qe::WebPicture::Fetch(url, [](const qe::WebPictureResult& r) {
//     if (r.ok()) image->sprite = r.sprite;   // else r.message says why, for a log line
//   });
//
// A picture is refused when the answer is over kMaxBytes, is not a whole PNG or JPEG (a
// truncated file, another format, text), or is wider or taller than kMaxSide. The size is read
// from the file's header before anything is decoded, so a small file that claims a huge
// picture costs nothing.
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/net/Web.h"
#include "engine/render/Sprite.h"

struct SDL_Surface;

namespace qe {

struct WebPictureResult {
  WebError error = WebError::None;  // Status, Network, ... or Refused for a bad picture
  std::string message;
  SpriteRef sprite;  // a sprite name of this run ("" on failure)
  int width = 0, height = 0;
  bool ok() const { return error == WebError::None && !sprite.empty(); }
};

namespace WebPicture {
inline constexpr size_t kMaxBytes = 4u * 1024 * 1024;
inline constexpr int kMaxSide = 4096;

// Decodes a whole PNG or JPEG into straight RGBA; null with the reason otherwise. Any thread.
SDL_Surface* Decode(std::string_view bytes, std::string* why);
// The picture's size from its header (PNG or JPEG); false when neither.
bool ReadSize(std::string_view bytes, int* width, int* height, bool* png);

// Downloads and decodes; `done` runs on the main thread in a later frame.
void Fetch(const std::string& url, std::function<void(const WebPictureResult&)> done);
// Forgets a picture fetched earlier (its sprite then draws nothing).
void Release(const SpriteRef& sprite);
}  // namespace WebPicture

}  // namespace qe
