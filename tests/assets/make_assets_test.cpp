// The committed files are the generator's output: run it again into a fresh
// folder and compare every byte.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <set>
#include <string>

#include "tests/assets/committed_file.h"

namespace {

TEST(MakeAssets, RedrawsTheCommittedFilesByteForByte) {
  std::string folder = (std::filesystem::temp_directory_path() / "make_assets.XXXXXX").string();
  // mkdtemp rewrites the six X's in the string's own buffer, so from here on `folder` names the
  // new, empty directory.
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  // The single quotes keep a path with spaces as one word for the shell that std::system starts.
  const std::string command = std::string("'") + MINDPEEK_MAKE_ASSETS + "' '" + folder + "'";
  const int status = std::system(command.c_str());

  std::set<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    written.insert(entry.path().filename().string());
  }
  const std::set<std::string> names = {"teleporter_red.gif", "teleporter_green.gif",
                                       "teleporter_blue.gif", "window_icon.ico"};
  EXPECT_EQ(status, 0);
  // Comparing whole sets fails on an extra file as well as on a missing one.
  EXPECT_EQ(written, names);
  for (const std::string& name : names) {
    const std::vector<unsigned char> fresh =
        assets_test::ReadBytes(std::filesystem::path(folder) / name);
    // Without this check, an empty result would match an empty committed file.
    EXPECT_FALSE(fresh.empty()) << name;
    EXPECT_EQ(fresh, assets_test::ReadBytes(assets_test::CommittedPath(name))) << name;
  }
  // A failed EXPECT does not leave the test, so the folder is removed after a mismatch too.
  std::filesystem::remove_all(folder);
}

}  // namespace
