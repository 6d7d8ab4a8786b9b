/*
 * Turns downloaded bytes into a sprite held in memory. Fetch sends the request, and its worker
 * step runs Decode, which checks byte count, header size and file ending before SDL_image sees the
 * data. The surface travels in the response as a Raster to the completion callback, which
 * registers it with Sprites under a generated name and reports to the caller. Release undoes that
 * registration, so a picture stays held until it is called.
 */
#include "engine/render/WebPicture.h"

#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "engine/render/ImageLibrary.h"

namespace qe {
namespace WebPicture {

namespace {

// Each byte is widened before its shift: a plain unsigned char promotes to int, and 0x80 or more
// shifted by 24 would not fit.
uint32_t Big32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
int Big16(const unsigned char* p) { return int(p[0]) << 8 | p[1]; }

bool PngSize(std::string_view b, int* w, int* h) {
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // 33 bytes are the signature (8) plus a complete IHDR chunk (4 length, 4 type, 13 data, 4 CRC),
  // so the reads at offsets 12, 16 and 20 stay in bounds.
  if (b.size() < 33 || b.compare(0, 8, std::string_view(reinterpret_cast<const char*>(kSig), 8)) != 0) return false;
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  if (b.compare(12, 4, "IHDR") != 0) return false;
  const uint32_t ww = Big32(p + 16), hh = Big32(p + 20);
  if (ww > 0x7fffffff || hh > 0x7fffffff) return false;
  *w = int(ww);
  *h = int(hh);
  return true;
}

// Walks the markers up to the first frame header.
bool JpegSize(std::string_view b, int* w, int* h) {
  const auto* p = reinterpret_cast<const unsigned char*>(b.data());
  const size_t n = b.size();
  if (n < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  size_t i = 2;
  while (i + 4 <= n) {
    if (p[i] != 0xFF) return false;
    const unsigned char m = p[i + 1];
    if (m == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    // These markers stand alone with no length field, so only their two bytes are skipped.
    if (m == 0xD8 || (m >= 0xD0 && m <= 0xD7) || m == 0x01) {
      i += 2;
      continue;
    }
    const int len = Big16(p + i + 2);
    if (len < 2 || i + 2 + size_t(len) > n) return false;
    // C4, C8 and CC lie inside the frame range but are not frame headers, so their bytes must not
    // be read as a size.
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame) {
      if (len < 7) return false;
      *h = Big16(p + i + 5);
      *w = Big16(p + i + 7);
      return true;
    }
    if (m == 0xDA || m == 0xD9) return false;  // scan data before any frame header
    // The length counts its own two bytes but not the marker: a segment at 2 with length 16 puts
    // the next marker at 20.
    i += 2 + size_t(len);
  }
  return false;
}

// libpng and libjpeg hand back a half-grey picture for a cut file rather than an error: the
// file must end the way a whole one does.
bool PngWhole(std::string_view b) {
  static const unsigned char kEnd[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  return b.size() >= 12 && b.compare(b.size() - 12, 12, std::string_view(reinterpret_cast<const char*>(kEnd), 12)) == 0;
}
bool JpegWhole(std::string_view b) {
  size_t n = b.size();
  // Some encoders pad after the end marker.
  while (n > 2 && (b[n - 1] == '\0' || b[n - 1] == '\n')) --n;
  return n >= 4 && static_cast<unsigned char>(b[n - 2]) == 0xFF && static_cast<unsigned char>(b[n - 1]) == 0xD9;
}

std::atomic<int> g_serial{0};

}  // namespace

// Leaves width, height and png untouched when it returns false; png may be null, the other two may
// not.
bool ReadSize(std::string_view bytes, int* width, int* height, bool* png) {
  if (PngSize(bytes, width, height)) {
    if (png) *png = true;
    return true;
  }
  if (JpegSize(bytes, width, height)) {
    if (png) *png = false;
    return true;
  }
  return false;
}

// The caller owns the returned surface. The byte limit comes first, which also keeps the later
// cast to int in range.
SDL_Surface* Decode(std::string_view bytes, std::string* why) {
  auto fail = [why](std::string m) -> SDL_Surface* {
    if (why) *why = std::move(m);
    return nullptr;
  };
  if (bytes.size() > kMaxBytes) return fail("over " + std::to_string(kMaxBytes) + " bytes");
  int w = 0, h = 0;
  bool png = false;
  if (!ReadSize(bytes, &w, &h, &png)) return fail("not a PNG or JPEG picture");
  if (w <= 0 || h <= 0) return fail("a picture of no size");
  // Bounds the decoded size before any pixels are allocated: 4096 x 4096 at 4 bytes each is 64
  // MiB.
  if (w > kMaxSide || h > kMaxSide)
    return fail("picture " + std::to_string(w) + "x" + std::to_string(h) + " is over " + std::to_string(kMaxSide) +
                " pixels on a side");
  if (!(png ? PngWhole(bytes) : JpegWhole(bytes))) return fail("the picture is cut short");
  if (!ImageLibraryReady()) return fail("no image library to decode it");
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
  if (!rw) return fail("cannot read the picture");
  // The 1 makes SDL_image close rw, on failure too, so it must not be closed here.
  SDL_Surface* s = IMG_LoadTyped_RW(rw, 1, png ? "PNG" : "JPG");
  if (!s) return fail(std::string("cannot decode the picture: ") + IMG_GetError());
  if (s->w != w || s->h != h) {
    SDL_FreeSurface(s);
    return fail("the picture's size does not match its header");
  }
  if (s->format->format != SDL_PIXELFORMAT_ARGB8888) {
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    // The conversion made a separate surface, so the source is freed whether or not it succeeded.
    SDL_FreeSurface(s);
    if (!c) return fail("cannot convert the picture");
    s = c;
  }
  return s;
}

void Fetch(const std::string& url, std::function<void(const WebPictureResult&)> done) {
  // The image codecs' set-up is not safe to race from two workers: do it here, once.
  static const bool inited = [] {
    if (ImageLibraryReady()) IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    return true;
  }();
  (void)inited;
  WebRequest req;
  req.url = url;
  req.maxBytes = kMaxBytes;
  req.timeoutSeconds = 0;
  req.onWorker = [](WebResponse& r) {
    if (!r.ok()) return;
    std::string why;
    SDL_Surface* s = Decode(r.body, &why);
    // The encoded bytes are no longer needed once decoded; clear alone would keep their capacity
    // allocated.
    r.body.clear();
    r.body.shrink_to_fit();
    if (!s) {
      // Setting the error here is how a decoding failure reaches the callback below, which then
      // skips the sprite.
      r.error = WebError::Refused;
      r.message = why;
      return;
    }
    r.decoded = std::make_shared<Raster>(s);
  };
  Web::Send(std::move(req), [done = std::move(done)](const WebResponse& r) {
    WebPictureResult out;
    out.error = r.error;
    out.message = r.message.empty() ? WebErrorName(r.error) : r.message;
    if (r.ok()) {
      auto raster = std::static_pointer_cast<const Raster>(r.decoded);
      if (!raster) {
        out.error = WebError::Refused;
        out.message = "no picture";
      } else {
        // fetch_add returns the old value, so the first picture is "@web/1" and no two fetches
        // share a name.
        out.sprite = SpriteRef("@web/" + std::to_string(g_serial.fetch_add(1) + 1));
        out.width = raster->width();
        out.height = raster->height();
        // Comes after the size is read, because the move empties raster.
        Sprites::Adopt(out.sprite.name, std::move(raster));
      }
    }
    if (done) done(out);
  });
}

void Release(const SpriteRef& sprite) {
  // Only names that start with the prefix are forgotten; "sandbox/star" or an empty reference is
  // left alone.
  if (sprite.name.rfind("@web/", 0) == 0) Sprites::Forget(sprite.name);
}

}  // namespace WebPicture
}  // namespace qe
