/*
 * Checks the path text helpers against a table of paths. Each case gives the file name, folder and
 * extension expected from splitting at the last separator and at the last dot. A second test pins
 * how trailing separators are tested for, added and removed, with empty input left empty.
 */
#include "platform/path_text.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace wexolt::platform {
namespace {

struct PathCase {
  std::string path;
  std::string fileName;
  std::string folder;
  std::string extension;
};

// Gives GoogleTest a readable label for each parameter in failure messages: the quoted path alone.
void PrintTo(const PathCase& c, std::ostream* out) { *out << '"' << c.path << '"'; }

class PathTextSplit : public testing::TestWithParam<PathCase> {};

TEST_P(PathTextSplit, SplitsAtTheLastSeparatorAndDot) {
  const PathCase& c = GetParam();
  EXPECT_EQ(GetFileNameFromPath(c.path), c.fileName);
  EXPECT_EQ(GetFolderFromPath(c.path), c.folder);
  EXPECT_EQ(GetFileExtension(c.path), c.extension);
}

// A path with no dot, such as "/file", yields the whole path as its extension, and a separator at
// index 0 leaves an empty folder.
INSTANTIATE_TEST_SUITE_P(
    Paths, PathTextSplit,
    testing::Values(
        PathCase{"/out/run/report.doc", "report.doc", "/out/run", ".doc"},
        PathCase{"report.doc", "report.doc", "", ".doc"},
        PathCase{"/out/run/", "", "/out/run", "/out/run/"},
        PathCase{"/file", "file", "", "/file"},
        // The dot is the last of the whole path, even when it lies in a folder name.
        PathCase{"/out/v1.2/readme", "readme", "/out/v1.2", ".2/readme"},
        PathCase{"/out/archive.tar.gz", "archive.tar.gz", "/out", ".gz"},
        PathCase{"", "", "", ""}));

TEST(PathTextSeparators, TrailingSeparatorHelpers) {
  EXPECT_TRUE(HasTrailingSeparator("/a/"));
  EXPECT_FALSE(HasTrailingSeparator("/a"));
  EXPECT_FALSE(HasTrailingSeparator(""));

  EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
  EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
  EXPECT_EQ(WithTrailingSeparator(""), "");

  EXPECT_EQ(WithoutTrailingSeparator("/a//"), "/a");
  EXPECT_EQ(WithoutTrailingSeparator("/a"), "/a");
  EXPECT_EQ(WithoutTrailingSeparator("/"), "/");
  EXPECT_EQ(WithoutTrailingSeparator("///"), "/");
  EXPECT_EQ(WithoutTrailingSeparator(""), "");
}

}  // namespace
}  // namespace wexolt::platform
