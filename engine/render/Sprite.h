#pragma once
// Sprites: pictures under assets/sprites, named by their path without extension
// ("sandbox/star" is sprites/sandbox/star.svg or .png). SVG is rasterised at the size it is
// drawn, once per size bucket (the next step above its largest on-screen side), and
// kept in memory and in an optional disk cache keyed by file content, bucket and librsvg
// version. Above 512 pixels the buckets go up by 128. PNG is loaded once at its own size. Everything loads on first use.
//
// World size: 100 picture pixels are one world unit, the pivot is the centre.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Reflect.h"

struct SDL_Surface;

namespace qe {

// A sprite field of a component. Scene files write the name as a string ("" or null: none).
struct SpriteRef {
  std::string name;
  SpriteRef() = default;
  SpriteRef(std::string n) : name(std::move(n)) {}
  SpriteRef(const char* n) : name(n) {}
  bool empty() const { return name.empty(); }
  explicit operator bool() const { return !name.empty(); }
  bool operator==(const SpriteRef&) const = default;
};

template <>
struct Codec<SpriteRef> {
  static constexpr FieldKind kind = FieldKind::Other;
  static constexpr const char* name = "sprite";
  // Checks that the picture exists when the sprite folder is known.
  static std::string Compile(nlohmann::json& v, const CompileContext& ctx);
  static void Decode(const nlohmann::json& v, SpriteRef& out, const DecodeContext&);
  static void Remap(SpriteRef&, const std::function<Handle(Handle)>&) {}
};

inline constexpr float kSpritePixelsPerUnit = 100.0f;

struct SpriteInfo {
  std::string path;   // file on disk
  bool vector = false;
  int width = 0;      // natural size in picture pixels
  int height = 0;
  uint64_t contentHash = 0;
  int rasterMax = 0;  // largest bucket worth rasterising (soft art, from its root); 0: no limit
};

// A CPU picture: straight (not premultiplied) RGBA, ready for a texture.
class Raster {
 public:
  explicit Raster(SDL_Surface* s) : surface_(s) {}
  ~Raster();
  Raster(const Raster&) = delete;
  Raster& operator=(const Raster&) = delete;
  SDL_Surface* surface() const { return surface_; }
  int width() const;
  int height() const;

 private:
  SDL_Surface* surface_;
};

namespace Sprites {
// The picture folder; empty means <engine assets>/sprites.
void SetFolder(std::string folder);
std::string Folder();
// The sprite folder of an assets folder (the override when one is set); safe on any thread.
std::string FolderFor(std::string_view assetsDir);
// Disk cache of rasterised SVGs; empty (the default) keeps them in memory only.
void SetDiskCache(std::string folder);
const std::string& DiskCache();

// Reads and parses the named pictures on workers from now on (names() runs there too), so
// the first Info of each finds it ready; the first call that needs the sprite state takes
// what is done and stops the rest. Names that are missing or faulty are left to Info.
void WarmUpAsync(std::function<std::vector<std::string>()> names);

// Null (logged once per name) when the picture is missing or unreadable.
const SpriteInfo* Info(std::string_view name);
bool Exists(std::string_view name);

// The size bucket for a sprite whose largest side is drawn `pixels` wide: 8, 12, 16, 24, 32,
// 48, ... 256, 384, 512 (powers of two and the steps halfway), then 640, 768, ... 4096.
int BucketFor(float pixels);
// The bucket a picture drawn `pixels` wide is rasterised at: BucketFor, held to the picture's
// own rasterMax (it is then drawn scaled up).
int RasterBucket(const SpriteInfo& info, float pixels);
// The picture at a bucket (PNG ignores the bucket). Null when missing.
std::shared_ptr<const Raster> Rasterise(std::string_view name, int bucket);
// Reads, parses and rasterises (or takes from the disk cache) every (name, bucket) not in
// memory yet, on the cores this process may use, the biggest pictures first; afterwards
// Rasterise finds them.
void Prefetch(const std::vector<std::pair<std::string, int>>& wanted);
// Drops the memory copy of a picture at a bucket (a texture holds it now).
void Release(std::string_view name, int bucket);

struct Stats {
  int svgRendered = 0;  // rasterised by librsvg in this process
  int diskHits = 0;     // taken from the disk cache
  int pngLoaded = 0;
};
const Stats& stats();
// Forgets every picture (tests; a changed folder).
void Clear();
// A picture made at run time (a download) under a name of its own; it stays in memory until
// Forget, since there is no file to read it again from.
void Adopt(const std::string& name, std::shared_ptr<const Raster> raster);
void Forget(std::string_view name);
std::string LibrsvgVersion();
}  // namespace Sprites

}  // namespace qe
