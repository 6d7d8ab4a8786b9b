/*
 * Loads and saves the window's placement as a small JSON object. Reading is strict about the size
 * but lenient about the position, and fills the caller's struct only on success. Writing goes to a
 * temporary file beside the target, which takes the target's name once its text is flushed.
 */
#include "engine/platform/WindowPlacement.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Log.h"
#include "engine/json/Json.h"

namespace qe {

namespace fs = std::filesystem;

bool ReadWindowPlacement(const std::string& file, WindowPlacement& out) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::string error;
  const auto doc = JsonValue::ParseFile(file, &error);
  auto fault = [&](const std::string& what) {
    Log::Warn("file: " + file + ": " + what + "; the window opens at its usual size");
    return false;
  };
  if (!doc) return fault(error.empty() ? "not JSON" : error);
  if (!doc->IsObject()) return fault("not an object");
  const JsonValue w = (*doc)["width"], h = (*doc)["height"];
  if (!w.IsNumber() || !h.IsNumber()) return fault("width and height must be numbers");
  // Being a negated conjunction, the test below also rejects NaN, so the int casts after it only
  // see values in range.
  const double wd = w.AsNumber(), hd = h.AsNumber();
  // A window smaller than a thumbnail or larger than any display is not a placement to keep.
  if (!(wd >= 320 && wd <= 16384 && hd >= 200 && hd <= 16384)) return fault("width or height out of range");
  WindowPlacement p;
  p.width = int(wd);
  p.height = int(hd);
  const JsonValue x = (*doc)["x"], y = (*doc)["y"];
  // A missing or far-off position costs only x and y: the size still loads and hasPosition stays
  // false.
  if (x.IsNumber() && y.IsNumber() && std::abs(x.AsNumber()) < 65536 && std::abs(y.AsNumber()) < 65536) {
    p.x = int(x.AsNumber());
    p.y = int(y.AsNumber());
    p.hasPosition = true;
  }
  p.fullscreen = (*doc)["fullscreen"].AsBool(false);
  out = p;
  return true;
}

bool WriteWindowPlacement(const std::string& file, const WindowPlacement& p) {
  std::error_code ec;
  fs::create_directories(fs::path(file).parent_path(), ec);
  const std::string tmp = file + ".tmp";
  {
    std::ofstream o(tmp, std::ios::binary | std::ios::trunc);
    if (!o) return false;
    o << "{\"x\": " << p.x << ", \"y\": " << p.y << ", \"width\": " << p.width << ", \"height\": " << p.height
      << ", \"fullscreen\": " << (p.fullscreen ? "true" : "false") << "}\n";
    // Flushing here reports a failed write while the old file is still in place.
    if (!o.flush()) return false;
  }
  fs::rename(tmp, file, ec);
  if (ec) {
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

}  // namespace qe
