#pragma once
// The shipped assets as a fresh folder of links, removed with the object. A test (or a
// benchmark) writes its own files into it: Write opens every folder on the way (a linked
// folder becomes a real one whose entries are links), so nothing is ever written through a
// link into the shipped files. Free of the test framework.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "support/TempFolder.h"

namespace test_support {

class LinkedAssets {
 public:
  explicit LinkedAssets(std::string_view prefix = "quillory-assets",
                        const std::filesystem::path& shipped = QUILLORY_ASSETS)
      : folder_(prefix), shipped_(shipped) {
    if (folder_.path().empty()) return;
    for (const auto& e : std::filesystem::directory_iterator(shipped_)) Link(e.path(), root() / e.path().filename());
  }

  const std::string& path() const { return folder_.path(); }
  std::filesystem::path root() const { return folder_.path(); }

  // assets/relative holds `text` (a linked file of that name is replaced, not written through).
  void Write(std::string_view relative, std::string_view text) {
    const std::filesystem::path file = root() / relative;
    Open(file.parent_path());
    std::error_code ec;
    std::filesystem::remove(file, ec);
    std::ofstream(file, std::ios::binary) << text;
  }
  // assets/relative is a link to `source` (a fixture file or folder).
  void LinkFile(const std::filesystem::path& source, std::string_view relative) {
    const std::filesystem::path file = root() / relative;
    Open(file.parent_path());
    std::error_code ec;
    std::filesystem::remove(file, ec);
    Link(source, file);
  }
  // Every fixture file below `sourceFolder` linked into assets/relative (a folder).
  void LinkAll(const std::filesystem::path& sourceFolder, std::string_view relative) {
    for (const auto& e : std::filesystem::directory_iterator(sourceFolder))
      LinkFile(e.path(), std::string(relative) + "/" + e.path().filename().string());
  }
  // assets/relative becomes an empty real folder (whatever it linked to is left out).
  void EmptyFolder(std::string_view relative) {
    const std::filesystem::path dir = root() / relative;
    Open(dir.parent_path());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);  // a link is removed, not followed
    std::filesystem::create_directory(dir, ec);
  }
  void Remove(std::string_view relative) {
    const std::filesystem::path file = root() / relative;
    Open(file.parent_path());
    std::error_code ec;
    std::filesystem::remove(file, ec);
  }

 private:
  static void Link(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ec;
    if (std::filesystem::is_directory(from)) std::filesystem::create_directory_symlink(from, to, ec);
    else std::filesystem::create_symlink(from, to, ec);
  }
  // Makes `dir` (below the root) a real folder, its entries links to what it stood for.
  void Open(const std::filesystem::path& dir) {
    if (dir == root() || dir.empty()) return;
    Open(dir.parent_path());
    std::error_code ec;
    if (std::filesystem::is_symlink(dir, ec)) {
      const std::filesystem::path target = std::filesystem::read_symlink(dir, ec);
      std::filesystem::remove(dir, ec);
      std::filesystem::create_directory(dir, ec);
      for (const auto& e : std::filesystem::directory_iterator(target, ec)) Link(e.path(), dir / e.path().filename());
    } else if (!std::filesystem::exists(dir, ec)) {
      std::filesystem::create_directory(dir, ec);
    }
  }

  TempFolder folder_;
  std::filesystem::path shipped_;
};

}  // namespace test_support
