/*
 * Checks an asset name from data character by character and part by part, and joins it to its
 * folder only when nothing is wrong. AssetFile turns a refusal into an empty path, so callers must
 * test for that before opening anything.
 */
#include "engine/core/AssetPath.h"

namespace qe {

std::string CheckAssetName(std::string_view name, bool allowSubfolders) {
  if (name.empty()) return "an empty name";
  if (name.front() == '/') return "an absolute path";
  size_t start = 0;
  // Runs one step past the end so the last part gets the same checks: "a/" leaves an empty part
  // there and is refused.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size()) {
      const unsigned char ch = static_cast<unsigned char>(name[i]);
      if (ch < 0x20 || ch == 0x7f) return "a control character in the name";
      if (ch == '\\') return "a backslash in the name";
      if (ch == ':') return "a drive or scheme in the name";
      if (ch != '/') continue;
      if (!allowSubfolders) return "a folder separator in the name";
    }
    const std::string_view part = name.substr(start, i - start);
    if (part.empty()) return "an empty part in the name";
    // Only whole parts count, so "a..b" passes.
    if (part == "." || part == "..") return "a \"" + std::string(part) + "\" part in the name";
    start = i + 1;
  }
  return "";
}

std::string AssetFile(std::string_view assetsDir, std::string_view folder, std::string_view name,
                      std::string_view extension, bool allowSubfolders, std::string* why) {
  std::string wrong = CheckAssetName(name, allowSubfolders);
  if (!wrong.empty()) {
    if (why) *why = std::move(wrong);
    return "";
  }
  std::string path(assetsDir);
  if (!path.empty() && path.back() != '/') path += '/';
  if (!folder.empty()) {
    path += folder;
    path += '/';
  }
  path += name;
  path += extension;
  return path;
}

}  // namespace qe
