/*
 * Reads a whole file into a string after checking its type and size. Each failure returns before
 * `out` is touched, so the caller's old text survives.
 */
#include "engine/core/FileText.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qe {

bool ReadFileText(const std::string& path, std::string& out, std::string* why, size_t limit) {
  // The error_code overloads report failures through `ec` instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (why) *why = std::filesystem::exists(path, ec) ? "not a regular file" : "no such file";
    return false;
  }
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size > limit) {
    // The shift turns bytes into whole MB: 64 << 20 prints as 64.
    if (why) *why = ec ? "cannot read the file" : "larger than " + std::to_string(limit >> 20) + " MB";
    return false;
  }
  // Binary mode keeps line endings and other bytes as stored.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (why) *why = "cannot read the file";
    return false;
  }
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace qe
