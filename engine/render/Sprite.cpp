#include <nlohmann/json.hpp>

#include "engine/render/Sprite.h"

#include <SDL.h>
#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

#include "engine/core/FileText.h"
#include "engine/core/AssetPath.h"
#include "engine/core/Engine.h"
#include "engine/core/LazyLibrary.h"
#include "engine/core/Log.h"
#include "engine/render/ImageLibrary.h"

namespace qe {

namespace fs = std::filesystem;

Raster::~Raster() {
  if (surface_) SDL_FreeSurface(surface_);
}
int Raster::width() const { return surface_ ? surface_->w : 0; }
int Raster::height() const { return surface_ ? surface_->h : 0; }

namespace {

// librsvg with cairo and glib under it: the calls below reach these pointers.
#define QE_SVG_FUNCTIONS(X)                                                                        \
  X(rsvg_handle_new_from_data) X(rsvg_handle_get_intrinsic_size_in_pixels)                         \
  X(rsvg_handle_get_intrinsic_dimensions) X(rsvg_handle_render_document) X(rsvg_major_version)    \
  X(rsvg_minor_version) X(rsvg_micro_version) X(g_object_unref) X(g_error_free)                    \
  X(cairo_image_surface_create_for_data) X(cairo_create) X(cairo_destroy) X(cairo_surface_flush)  \
  X(cairo_surface_destroy)
QE_SVG_FUNCTIONS(QE_LAZY_DECLARE)
// Preloaded: every windowed start draws pictures in its first frame.
LazyLibrary svgLibrary("librsvg-2.so.2", [](LazyLibrary& lib) { QE_SVG_FUNCTIONS(QE_LAZY_BIND) }, true);

struct Entry {
  SpriteInfo info;
  std::string bytes;         // the file, kept for hashing and parsing
  RsvgHandle* svg = nullptr;  // parsed on first need
  Entry() = default;
  Entry(const Entry&) = delete;
  Entry& operator=(const Entry&) = delete;
  ~Entry() {
    if (svg) g_object_unref(svg);
  }
};

struct State {
  std::string folder;
  std::string diskCache;
  std::map<std::string, std::unique_ptr<Entry>, std::less<>> entries;
  std::set<std::string, std::less<>> missing;
  std::map<std::string, std::shared_ptr<const Raster>, std::less<>> rasters;
  Sprites::Stats stats;
};

State& S() {
  static State s;
  return s;
}

uint64_t Fnv1a(std::string_view data) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : data) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
  return buf;
}

bool ReadFile(const std::string& path, std::string& out) {
  return ReadFileText(path, out);
}

void FreeSvg(Entry& e) {
  if (e.svg) g_object_unref(e.svg);
  e.svg = nullptr;
}

// Touches only `e`: safe on a worker thread for distinct entries.
bool ParseSvg(Entry& e, std::string& error) {
  if (e.svg) return true;
  if (!svgLibrary.Ready()) {
    error = "sprite " + e.info.path + ": no SVG library (" + svgLibrary.soname() + ")";
    return false;
  }
  GError* err = nullptr;
  e.svg = rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(e.bytes.data()), e.bytes.size(), &err);
  if (!e.svg) {
    error = "sprite " + e.info.path + ": " + (err ? err->message : "unreadable SVG");
    if (err) g_error_free(err);
    return false;
  }
  return true;
}

// Touches only `e`; the fault goes to `error`.
bool SvgNaturalSize(Entry& e, std::string& error) {
  if (!ParseSvg(e, error)) return false;
  gdouble w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(e.svg, &w, &h) || w <= 0 || h <= 0) {
    // No absolute width/height: take the viewBox.
    gboolean hasW, hasH, hasBox;
    RsvgLength lw, lh;
    RsvgRectangle box;
    rsvg_handle_get_intrinsic_dimensions(e.svg, &hasW, &lw, &hasH, &lh, &hasBox, &box);
    if (!hasBox || box.width <= 0 || box.height <= 0) {
      error = "sprite " + e.info.path + ": no size (width/height or viewBox)";
      return false;
    }
    w = box.width;
    h = box.height;
  }
  e.info.width = std::max(1, int(std::lround(w)));
  e.info.height = std::max(1, int(std::lround(h)));
  return true;
}

bool SvgNaturalSize(Entry& e) {
  std::string error;
  if (SvgNaturalSize(e, error)) return true;
  Log::Error(error);
  return false;
}

// Soft art (a glow, a haze) may say on its root how large it is ever worth rasterising,
// `data-raster-max="512"`: drawn bigger it is scaled up, at a fraction of the pixels.
int RasterMaxOf(std::string_view svg) {
  const size_t open = svg.find("<svg");
  if (open == std::string_view::npos) return 0;
  const std::string_view root = svg.substr(open, svg.find('>', open) - open);
  constexpr std::string_view key = "data-raster-max=\"";
  const size_t at = root.find(key);
  if (at == std::string_view::npos) return 0;
  int v = 0;
  for (size_t i = at + key.size(); i < root.size() && root[i] >= '0' && root[i] <= '9' && v < 100000; ++i)
    v = v * 10 + (root[i] - '0');
  return v > 0 ? Sprites::BucketFor(float(v)) : 0;
}

// Pictures read and parsed on workers before anyone asks for them (a first frame's, while the
// window is being made). Only good SVGs are kept; anything else is left for Info to find and
// report as ever. Taken in (or dropped) by the first call that needs the sprite state.
struct WarmUp {
  std::thread thread;
  std::atomic<bool> stop{false};
  std::mutex m;
  std::string folder;
  std::vector<std::pair<std::string, std::unique_ptr<Entry>>> ready;
  ~WarmUp() { Stop(); }
  void Stop() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

WarmUp& Warm() {
  static WarmUp w;
  return w;
}

// An SVG read and parsed off the main thread; null for anything else (left to Info, which
// reports it).
std::unique_ptr<Entry> LoadSvg(const std::string& folder, const std::string& name) {
  if (!CheckAssetName(name).empty()) return nullptr;
  auto e = std::make_unique<Entry>();
  e->info.path = folder + "/" + name + ".svg";
  e->info.vector = true;
  std::error_code ec;
  if (!fs::is_regular_file(e->info.path, ec) || !ReadFileText(e->info.path, e->bytes)) return nullptr;
  e->info.contentHash = Fnv1a(e->bytes);
  e->info.rasterMax = RasterMaxOf(e->bytes);
  std::string error;
  if (!SvgNaturalSize(*e, error)) return nullptr;
  return e;
}

void WarmUpOne(WarmUp& w, const std::string& name) {
  auto e = LoadSvg(w.folder, name);
  if (!e) return;
  std::lock_guard<std::mutex> lock(w.m);
  w.ready.emplace_back(name, std::move(e));
}

void TakeWarmUp();

std::string CacheStem(const Entry& e) {
  return S().diskCache + "/" + Hex(e.info.contentHash ^ Fnv1a(Sprites::LibrsvgVersion()));
}

// Straight alpha from cairo's premultiplied ARGB, and colour bled into fully transparent
// texels so that linear filtering at the edges does not pull in black.
void Unpremultiply(SDL_Surface* s) {
  // A division per channel of every translucent texel was a third of a glow's raster time.
  static const std::vector<uint8_t> table = [] {
    std::vector<uint8_t> t(256 * 256);
    for (uint32_t a = 1; a < 256; ++a)
      for (uint32_t c = 0; c < 256; ++c) t[a * 256 + c] = uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a));
    return t;
  }();
  const int w = s->w, h = s->h;
  auto* px = static_cast<uint32_t*>(s->pixels);
  const int pitch = s->pitch / 4;
  auto straighten = [&](int y) {  // returns whether the row has a clear texel
    uint32_t* row = px + size_t(y) * pitch;
    bool clear = false;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = row[x];
      const uint32_t a = p >> 24;
      clear |= a == 0;
      if (a == 0 || a == 255) continue;
      const uint8_t* un = table.data() + a * 256;
      row[x] = (a << 24) | (uint32_t(un[(p >> 16) & 255]) << 16) | (uint32_t(un[(p >> 8) & 255]) << 8) | un[p & 255];
    }
    return clear;
  };
  // In place: a bled texel keeps alpha 0, so it is never taken for a neighbour's source.
  auto bleed = [&](int y) {
    uint32_t* row = px + size_t(y) * pitch;
    const uint32_t* up = y > 0 ? row - pitch : nullptr;
    const uint32_t* down = y + 1 < h ? row + pitch : nullptr;
    for (int x = 0; x < w; ++x) {
      if ((row[x] >> 24) != 0) continue;
      const uint32_t around[4] = {x > 0 ? row[x - 1] : 0u, x + 1 < w ? row[x + 1] : 0u, up ? up[x] : 0u,
                                  down ? down[x] : 0u};
      if (((around[0] | around[1] | around[2] | around[3]) >> 24) == 0) continue;  // deep in the clear
      uint32_t r = 0, g = 0, b = 0, n = 0;
      for (uint32_t q : around) {
        if ((q >> 24) == 0) continue;
        r += (q >> 16) & 255, g += (q >> 8) & 255, b += q & 255, ++n;
      }
      row[x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
    }
  };
  // One sweep: a row bleeds once the row below it is straight, while all three are in cache.
  // Rows without a clear texel (all of an opaque backdrop) have nothing to bleed.
  std::vector<bool> clear(static_cast<size_t>(h), false);
  for (int y = 0; y < h; ++y) {
    clear[size_t(y)] = straighten(y);
    if (y > 0 && clear[size_t(y) - 1]) bleed(y - 1);
  }
  if (h > 0 && clear[size_t(h) - 1]) bleed(h - 1);
}

SDL_Surface* RenderSvg(Entry& e, int bucket, std::string& error) {
  if (!ParseSvg(e, error)) return nullptr;
  const double scale = double(bucket) / double(std::max(e.info.width, e.info.height));
  const int w = std::max(1, int(std::lround(e.info.width * scale)));
  const int h = std::max(1, int(std::lround(e.info.height * scale)));
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!s) return nullptr;
  SDL_FillRect(s, nullptr, 0);
  cairo_surface_t* cs = cairo_image_surface_create_for_data(static_cast<unsigned char*>(s->pixels),
                                                            CAIRO_FORMAT_ARGB32, w, h, s->pitch);
  cairo_t* cr = cairo_create(cs);
  RsvgRectangle viewport{0, 0, double(w), double(h)};
  GError* err = nullptr;
  if (!rsvg_handle_render_document(e.svg, cr, &viewport, &err)) {
    error = "sprite " + e.info.path + ": " + (err ? err->message : "render failed");
    if (err) g_error_free(err);
  }
  cairo_destroy(cr);
  cairo_surface_flush(cs);
  cairo_surface_destroy(cs);
  Unpremultiply(s);
  return s;
}

SDL_Surface* ToArgb(SDL_Surface* s) {
  if (!s) return nullptr;
  if (s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
  SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(s);
  return c;
}

SDL_Surface* LoadPng(const Entry& e) {
  if (!ImageLibraryReady()) return nullptr;
  SDL_RWops* rw = SDL_RWFromConstMem(e.bytes.data(), int(e.bytes.size()));
  SDL_Surface* s = ToArgb(IMG_Load_RW(rw, 1));
  if (s) ++S().stats.pngLoaded;
  return s;
}

void WriteAtomically(const std::string& path, const std::function<bool(const std::string&)>& write) {
  static std::atomic<uint64_t> serial{0};
  const std::string tmp = path + ".tmp" + std::to_string(SDL_GetTicks64()) + "-" + std::to_string(serial++);
  std::error_code ec;
  if (write(tmp)) fs::rename(tmp, path, ec);
  if (ec) fs::remove(tmp, ec);
}

// The cores this process may run on: a pinned or confined process has fewer than the machine.
size_t UsableCores() {
#ifdef __linux__
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return size_t(CPU_COUNT(&set));
#endif
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs task(0) ... task(count - 1) in that order of starting, on the usable cores (this
// thread is one of them).
void OnCores(size_t count, const std::function<void(size_t)>& task) {
  const size_t workers = std::min(count, UsableCores());
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k = next++; k < count; k = next++) task(k);
  };
  std::vector<std::thread> pool;
  for (size_t w = 1; w < workers; ++w) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
}

// A picture's raster time, roughly: the pixels it fills, more for a busier file, and a fixed
// part for reading and setting up (measured: a 128 px icon 0.25 ms, a 1280 px panel 2 ms).
double RasterCost(const Entry& e, const std::vector<int>& buckets) {
  const double longest = std::max(1, std::max(e.info.width, e.info.height));
  double cost = 0;
  for (int bucket : buckets) {
    const double scale = bucket / longest;
    cost += 40000.0 + e.info.width * scale * e.info.height * scale * (1.0 + double(e.bytes.size()) / 4096.0);
  }
  return cost;
}

void TakeWarmUp() {
  WarmUp& w = Warm();
  if (!w.thread.joinable()) return;
  w.Stop();
  State& st = S();
  // A folder changed since (tests) makes the parsed pictures someone else's.
  const bool same = w.folder == Sprites::Folder() && st.diskCache.empty();
  for (auto& [name, e] : w.ready)
    if (same && !st.entries.count(name) && !st.missing.count(name)) st.entries.emplace(name, std::move(e));
  w.ready.clear();
}

}  // namespace

namespace Sprites {

// The folder override is read by scene compiles on worker threads: guarded.
std::mutex& FolderMutex() {
  static std::mutex m;
  return m;
}

void SetFolder(std::string folder) {
  TakeWarmUp();
  std::lock_guard<std::mutex> lock(FolderMutex());
  if (folder != S().folder) Clear();
  S().folder = std::move(folder);
}

std::string FolderFor(std::string_view assetsDir) {
  {
    std::lock_guard<std::mutex> lock(FolderMutex());
    if (!S().folder.empty()) return S().folder;
  }
  return assetsDir.empty() ? std::string() : std::string(assetsDir) + "/sprites";
}

std::string Folder() {
  {
    std::lock_guard<std::mutex> lock(FolderMutex());
    if (!S().folder.empty()) return S().folder;
  }
  if (Engine* e = Engine::Current()) return e->options().assetsDir + "/sprites";
  return "assets/sprites";
}

void SetDiskCache(std::string folder) {
  TakeWarmUp();
  S().diskCache = std::move(folder);
  if (!S().diskCache.empty()) {
    std::error_code ec;
    fs::create_directories(S().diskCache, ec);
    if (ec) {
      Log::Warn("sprite cache " + S().diskCache + ": " + ec.message() + "; caching in memory only");
      S().diskCache.clear();
    }
  }
}
const std::string& DiskCache() { return S().diskCache; }

void WarmUpAsync(std::function<std::vector<std::string>()> names) {
  TakeWarmUp();
  if (!S().diskCache.empty()) return;  // a cache changes how a picture is first read
  WarmUp& w = Warm();
  w.stop = false;
  w.folder = Folder();
  w.thread = std::thread([&w, names = std::move(names)] {
    const std::vector<std::string> all = names();
    std::atomic<size_t> next{0};
    auto work = [&] {
      for (size_t i = next++; i < all.size() && !w.stop; i = next++) WarmUpOne(w, all[i]);
    };
    // Parsing is most of a picture's first cost: a few workers, the window takes a core too.
    const size_t helpers = std::min<size_t>(all.size() / 8, 3);
    std::vector<std::thread> pool;
    for (size_t k = 0; k < helpers; ++k) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
  });
}

const SpriteInfo* Info(std::string_view name) {
  TakeWarmUp();
  State& st = S();
  if (name.empty()) return nullptr;
  if (auto it = st.entries.find(name); it != st.entries.end()) return it->second->info.width > 0 ? &it->second->info : nullptr;
  if (st.missing.count(name)) return nullptr;
  if (std::string wrong = CheckAssetName(name); !wrong.empty()) {
    Log::Error("sprite \"" + std::string(name) + "\": refused: " + wrong);
    st.missing.emplace(name);
    return nullptr;
  }
  const std::string base = Folder() + "/" + std::string(name);
  auto e = std::make_unique<Entry>();
  std::error_code ec;
  if (fs::is_regular_file(base + ".svg", ec)) {
    e->info.path = base + ".svg";
    e->info.vector = true;
  } else if (fs::is_regular_file(base + ".png", ec)) {
    e->info.path = base + ".png";
  } else {
    Log::Error("sprite \"" + std::string(name) + "\": no " + base + ".svg or .png");
    st.missing.emplace(name);
    return nullptr;
  }
  if (!ReadFile(e->info.path, e->bytes)) {
    Log::Error("sprite " + e->info.path + ": unreadable");
    st.missing.emplace(name);
    return nullptr;
  }
  e->info.contentHash = Fnv1a(e->bytes);
  if (e->info.vector) e->info.rasterMax = RasterMaxOf(e->bytes);
  bool ok = false;
  if (e->info.vector) {
    // The disk cache remembers the natural size, so a warm start parses no SVG.
    if (!st.diskCache.empty()) {
      std::string text;
      if (ReadFile(CacheStem(*e) + ".size", text)) {
        std::istringstream in(text);
        in >> e->info.width >> e->info.height;
        ok = e->info.width > 0 && e->info.height > 0;
      }
    }
    if (!ok) {
      ok = SvgNaturalSize(*e);
      if (ok && !st.diskCache.empty()) {
        const std::string sizeText = std::to_string(e->info.width) + " " + std::to_string(e->info.height);
        WriteAtomically(CacheStem(*e) + ".size", [&](const std::string& p) {
          std::ofstream out(p, std::ios::binary);
          out << sizeText;
          return bool(out);
        });
      }
    }
  } else {
    if (SDL_Surface* s = LoadPng(*e)) {
      e->info.width = s->w;
      e->info.height = s->h;
      ok = true;
      st.rasters[std::string(name) + "#0"] = std::make_shared<const Raster>(s);
    } else {
      Log::Error("sprite " + e->info.path + ": " + IMG_GetError());
    }
  }
  if (!ok) {
    FreeSvg(*e);
    st.missing.emplace(name);
    return nullptr;
  }
  return &st.entries.emplace(std::string(name), std::move(e)).first->second->info;
}

bool Exists(std::string_view name) { return Info(name) != nullptr; }

int BucketFor(float pixels) {
  // A hair over a bucket (float noise in a size worked out from scales) stays in it.
  const float p = pixels - 0.01f;
  // Powers of two and the steps halfway between (x1.5): a picture drawn a little over a power
  // of two no longer pays nearly four times its pixels, nor is it shrunk that far unfiltered.
  int b = 8;
  while (float(b) < p && b < 512) b = (b & (b - 1)) == 0 ? b + b / 2 : b / 3 * 4;
  // Big pictures (backgrounds, panels) go up by 128.
  while (float(b) < p && b < 4096) b += 128;
  return b;
}

int RasterBucket(const SpriteInfo& info, float pixels) {
  const int bucket = BucketFor(pixels);
  return info.rasterMax > 0 ? std::min(bucket, info.rasterMax) : bucket;
}

std::shared_ptr<const Raster> Rasterise(std::string_view name, int bucket) {
  Prefetch({{std::string(name), bucket}});
  const SpriteInfo* info = Info(name);
  if (!info) return nullptr;
  State& st = S();
  const std::string key = std::string(name) + "#" + std::to_string(info->vector ? RasterBucket(*info, float(bucket)) : 0);
  auto it = st.rasters.find(key);
  if (it != st.rasters.end()) return it->second;
  if (info->vector) return nullptr;
  // A released PNG: decode it again.
  SDL_Surface* s = LoadPng(*st.entries.find(name)->second);
  if (!s) return nullptr;
  return st.rasters.emplace(key, std::make_shared<const Raster>(s)).first->second;
}

void Release(std::string_view name, int bucket) {
  const SpriteInfo* info = Info(name);
  if (!info) return;
  // An adopted picture has no file to be read again from.
  if (info->path.empty()) return;
  const std::string key = std::string(name) + "#" + std::to_string(info->vector ? RasterBucket(*info, float(bucket)) : 0);
  if (auto it = S().rasters.find(key); it != S().rasters.end()) S().rasters.erase(it);
}

void Prefetch(const std::vector<std::pair<std::string, int>>& wanted) {
  TakeWarmUp();
  State& st = S();
  // One job per picture (its SVG handle is not shared between threads), all its buckets.
  struct Job {
    Entry* entry;
    std::vector<int> buckets;
    std::vector<std::string> keys;
    std::vector<SDL_Surface*> out;
    std::vector<bool> fromDisk;
    std::string error;
  };
  // Pictures never read yet are read and parsed on the workers too, the biggest files first.
  if (st.diskCache.empty()) {
    std::vector<std::pair<std::string, std::unique_ptr<Entry>>> fresh;
    for (const auto& w : wanted)
      if (!st.entries.count(w.first) && !st.missing.count(w.first) &&
          std::none_of(fresh.begin(), fresh.end(), [&](const auto& f) { return f.first == w.first; }))
        fresh.emplace_back(w.first, nullptr);
    if (fresh.size() > 1) {
      const std::string folder = Folder();
      std::vector<std::pair<uintmax_t, size_t>> order;
      for (size_t i = 0; i < fresh.size(); ++i) {
        std::error_code ec;
        const uintmax_t bytes = fs::file_size(folder + "/" + fresh[i].first + ".svg", ec);
        order.emplace_back(ec ? 0 : bytes, i);
      }
      std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
      OnCores(order.size(), [&](size_t k) {
        auto& f = fresh[order[k].second];
        f.second = LoadSvg(folder, f.first);
      });
      for (auto& [name, e] : fresh)
        if (e) st.entries.emplace(name, std::move(e));
    }
  }
  std::vector<Job> jobs;
  for (const auto& [name, requested] : wanted) {
    const SpriteInfo* info = Info(name);
    if (!info || !info->vector) continue;
    const int bucket = RasterBucket(*info, float(requested));
    std::string key = name + "#" + std::to_string(bucket);
    if (st.rasters.count(key)) continue;
    Entry* e = st.entries.find(name)->second.get();
    auto j = std::find_if(jobs.begin(), jobs.end(), [e](const Job& x) { return x.entry == e; });
    if (j == jobs.end()) {
      jobs.push_back({e, {}, {}, {}, {}, {}});
      j = jobs.end() - 1;
    }
    if (std::find(j->buckets.begin(), j->buckets.end(), bucket) != j->buckets.end()) continue;
    j->buckets.push_back(bucket);
    j->keys.push_back(std::move(key));
  }
  if (jobs.empty()) return;
  const std::string cache = st.diskCache;
  auto run = [&cache](Job& job) {
    Entry& e = *job.entry;
    for (int bucket : job.buckets) {
      SDL_Surface* s = nullptr;
      std::string cached;
      if (!cache.empty() && ImageLibraryReady()) {
        cached = CacheStem(e) + "-" + std::to_string(bucket) + ".png";
        std::error_code ec;
        if (fs::is_regular_file(cached, ec)) s = ToArgb(IMG_Load(cached.c_str()));
      }
      const bool disk = s != nullptr;
      if (!s) {
        s = RenderSvg(e, bucket, job.error);
        if (s && !cached.empty())
          WriteAtomically(cached, [&](const std::string& p) { return IMG_SavePNG(s, p.c_str()) == 0; });
      }
      job.out.push_back(s);
      job.fromDisk.push_back(disk);
    }
  };
  // Rasterising is the slow part of a first frame or a level load: spread it over the cores
  // this process may use (threads beyond them only take turns), the biggest pictures first so
  // that no core is left with a large one at the end.
  std::vector<std::pair<double, size_t>> order;
  for (size_t i = 0; i < jobs.size(); ++i) order.emplace_back(-RasterCost(*jobs[i].entry, jobs[i].buckets), i);
  std::stable_sort(order.begin(), order.end());
  OnCores(order.size(), [&](size_t k) { run(jobs[order[k].second]); });
  for (Job& j : jobs) {
    if (!j.error.empty()) Log::Error(j.error);
    for (size_t k = 0; k < j.out.size(); ++k) {
      if (!j.out[k]) continue;
      ++(j.fromDisk[k] ? st.stats.diskHits : st.stats.svgRendered);
      st.rasters.emplace(j.keys[k], std::make_shared<const Raster>(j.out[k]));
    }
  }
}

const Stats& stats() { return S().stats; }

void Clear() {
  TakeWarmUp();
  State& st = S();
  for (auto& [n, e] : st.entries) FreeSvg(*e);
  st.entries.clear();
  st.missing.clear();
  st.rasters.clear();
}

void Adopt(const std::string& name, std::shared_ptr<const Raster> raster) {
  State& st = S();
  if (name.empty() || !raster || raster->width() <= 0) return;
  auto e = std::make_unique<Entry>();
  e->info.width = raster->width();
  e->info.height = raster->height();
  st.missing.erase(name);
  st.entries[name] = std::move(e);
  st.rasters[name + "#0"] = std::move(raster);
}

void Forget(std::string_view name) {
  State& st = S();
  if (auto it = st.entries.find(name); it != st.entries.end() && it->second->info.path.empty()) st.entries.erase(it);
  if (auto it = st.rasters.find(std::string(name) + "#0"); it != st.rasters.end()) st.rasters.erase(it);
}

std::string LibrsvgVersion() {
  if (!svgLibrary.Ready()) return "none";
  return std::to_string(*rsvg_major_version) + "." + std::to_string(*rsvg_minor_version) + "." +
         std::to_string(*rsvg_micro_version);
}

}  // namespace Sprites

std::string Codec<SpriteRef>::Compile(nlohmann::json& v, const CompileContext& ctx) {
  if (v.is_null()) return "";
  if (!v.is_string()) return codec::Expected("a sprite name", v);
  const std::string n = v.get<std::string>();
  if (n.empty()) return "";
  if (std::string wrong = CheckAssetName(n); !wrong.empty()) return "sprite \"" + n + "\": " + wrong;
  const std::string folder = Sprites::FolderFor(ctx.assetsDir());
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return "";  // no pictures to check against (tools, tests)
  if (!fs::is_regular_file(folder + "/" + n + ".svg", ec) && !fs::is_regular_file(folder + "/" + n + ".png", ec))
    return "no sprite \"" + n + "\" (.svg or .png)";
  return "";
}

void Codec<SpriteRef>::Decode(const nlohmann::json& v, SpriteRef& out, const DecodeContext&) {
  out.name = v.is_string() ? v.get<std::string>() : std::string();
}

}  // namespace qe
