// cmake --install lays the game out as a desktop expects (program, assets in the share folder,
// a desktop entry and the icon), and the installed program runs on the installed assets.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

int Shell(const std::string& cmd) {
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

TEST(Install, TheInstalledGameRunsOnItsInstalledAssets) {
  test_support::TempFolder tmp("quillory-install");
  ASSERT_FALSE(tmp.path().empty());
  const fs::path prefix = tmp.File("prefix");
  ASSERT_EQ(Shell("cmake --install " + std::string(QUILLORY_BINARY_DIR) + " --prefix " + prefix.string() + " >" +
                tmp.File("install.log") + " 2>&1"),
            0)
      << ReadText(tmp.File("install.log"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "bin" / "quillory"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "quillory" / "assets" / "scenes" / "Menu.json"));
  EXPECT_TRUE(fs::is_regular_file(prefix / "share" / "icons" / "hicolor" / "scalable" / "apps" / "quillory.svg"));
  const std::string entry = ReadText(prefix / "share" / "applications" / "quillory.desktop");
  EXPECT_NE(entry.find("Exec=quillory"), std::string::npos);
  EXPECT_NE(entry.find("Icon=quillory"), std::string::npos);

  // Run from elsewhere, with no assets beside the working folder.
  const std::string game = "cd " + tmp.path() + " && env -u QUILLORY_ASSETS ASAN_OPTIONS=detect_leaks=0 " +
                           (prefix / "bin" / "quillory").string() + " --headless --frames 30 --save-dir " +
                           tmp.File("save") + " >" + tmp.File("run.log") + " 2>&1";
  EXPECT_EQ(Shell(game), 0) << ReadText(tmp.File("run.log"));
  // It is the installed copy it reads: spoil the installed boot scene and it says so.
  const fs::path boot = prefix / "share" / "quillory" / "assets" / "scenes" / "Preloader.json";
  std::ofstream(boot, std::ios::trunc) << "{ spoilt";
  Shell(game);
  EXPECT_NE(ReadText(tmp.File("run.log")).find("Preloader.json: -: -: not JSON"), std::string::npos)
      << ReadText(tmp.File("run.log"));
}
