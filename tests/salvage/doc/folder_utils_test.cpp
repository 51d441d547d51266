#include "salvage/doc/folder_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/scoped_working_folder.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::ScopedWorkingFolder;
namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

bool IsFolder(const std::string& path) {
  return fs::is_directory(fs::symlink_status(path));
}

TEST(CreatePath, MakesEveryFolderAlongAnAbsolutePath) {
  ScratchFolder root;
  EXPECT_TRUE(CPathMaker().CreatePath(root / "out/run/doc.doc/"));
  // The last piece is a folder, whatever it looks like.
  EXPECT_TRUE(IsFolder(root / "out/run/doc.doc"));

  EXPECT_TRUE(CPathMaker().CreatePath(root / "x/y"));
  EXPECT_TRUE(IsFolder(root / "x/y"));
}

TEST(CreatePath, DoubledSeparatorsCollapse) {
  ScratchFolder root;
  const std::string doubled = root / "a//b";
  EXPECT_TRUE(CPathMaker().CreatePath("/" + doubled));
  EXPECT_TRUE(IsFolder(root / "a/b"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "a"), fs::directory_iterator()), 1);
}

TEST(CreatePath, RelativePathsStartAtTheWorkingFolder) {
  ScratchFolder root;
  ScopedWorkingFolder inside(root.Path());
  EXPECT_TRUE(CPathMaker().CreatePath("a/b/"));
  EXPECT_TRUE(IsFolder(root / "a/b"));
}

TEST(CreatePath, APathWithoutSeparatorCreatesNothing) {
  ScratchFolder root;
  ScopedWorkingFolder inside(root.Path());
  EXPECT_FALSE(CPathMaker().CreatePath("plain"));
  EXPECT_FALSE(CPathMaker().CreatePath(""));
  EXPECT_TRUE(fs::is_empty(root.Path()));
}

TEST(CreatePath, FoldersThatCannotBeMadeArePassedOverSilently) {
  ScratchFolder root;
  WriteFileBytes(root / "file", "x");
  EXPECT_TRUE(CPathMaker().CreatePath(root / "file/sub/"));
  EXPECT_TRUE(fs::is_regular_file(root / "file"));
  EXPECT_TRUE(CPathMaker().CreatePath(root / "exists/"));
  EXPECT_TRUE(CPathMaker().CreatePath(root / "exists/"));
  EXPECT_TRUE(IsFolder(root / "exists"));
}

// A tree with what the scratch and output folders can hold: read-only and hidden files, nested
// folders, and links that point out of the tree.
void BuildTree(const ScratchFolder& root, const std::string& outside) {
  fs::create_directories(root / "tree/nested/deeper");
  WriteFileBytes(root / "tree/readonly.doc", "x");
  ::chmod((root / "tree/readonly.doc").c_str(), 0444);
  WriteFileBytes(root / "tree/nested/.hidden", "x");
  WriteFileBytes(root / "tree/nested/deeper/.also-hidden", "x");
  ::chmod((root / "tree/nested/deeper/.also-hidden").c_str(), 0400);
  fs::create_directory_symlink(outside, root / "tree/nested/link-to-folder");
  fs::create_symlink(outside + "/keep.txt", root / "tree/link-to-file");
  fs::create_symlink("nowhere", root / "tree/dangling");
}

TEST(DeleteFolderTree, RemovesEverythingButNeverFollowsALinkOut) {
  for (const char* suffix : {"", "/"}) {
    SCOPED_TRACE(std::string("folder path suffix \"") + suffix + "\"");
    ScratchFolder root;
    ScratchFolder outside;
    WriteFileBytes(outside / "keep.txt", "keep");
    ::chmod((outside / "keep.txt").c_str(), 0444);
    BuildTree(root, outside.Path());

    DeleteFolderTree(root / "tree" + suffix);

    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
    EXPECT_EQ(test_support::ReadFileBytes(outside / "keep.txt"), "keep");
    struct stat status {};
    ASSERT_EQ(::stat((outside / "keep.txt").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0444u) << "the link's target lost its read-only mode";
  }
}

TEST(DeleteFolderTree, AFolderPathThatIsALinkIsNotEntered) {
  ScratchFolder root;
  ScratchFolder outside;
  WriteFileBytes(outside / "keep.txt", "keep");
  fs::create_directory_symlink(outside.Path(), root / "link");
  DeleteFolderTree(root / "link/");
  DeleteFolderTree(root / "link");
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(DeleteFolderTree, MissingFolderAndEmptyPathDoNothing) {
  ScratchFolder root;
  ScopedWorkingFolder inside(root.Path());
  WriteFileBytes(root / "stays", "x");
  DeleteFolderTree("");
  DeleteFolderTree(root / "missing");
  EXPECT_TRUE(fs::exists(root / "stays"));
}

TEST(DeleteFolderTree, ADeepTreeGoesWhole) {
  ScratchFolder root;
  std::string path = root / "deep";
  for (int level = 0; level < 300; ++level) {
    path += "/d";
  }
  fs::create_directories(path);
  WriteFileBytes(path + "/bottom", "x");
  DeleteFolderTree(root / "deep");
  EXPECT_FALSE(fs::exists(root / "deep"));
}

TEST(DeleteFolderTree, AFolderWhoseListingTakesManyReadsGoesWhole) {
  ScratchFolder root;
  const std::string wide = root / "wide";
  fs::create_directory(wide);
  const std::string longName(200, 'n');
  for (int i = 0; i < 3000; ++i) {
    WriteFileBytes(wide + "/" + longName + std::to_string(i), "x");
    if (i % 100 == 0) {
      fs::create_directories(wide + "/" + std::to_string(i) + longName + "/inner");
    }
  }
  DeleteFolderTree(wide);
  EXPECT_FALSE(fs::exists(wide));
}

TEST(DeleteFolderTree, SiblingBranchesAreEmptiedAfterClimbingOutOfADeepOne) {
  ScratchFolder root;
  for (const char* branch : {"a", "b", "c"}) {
    std::string path = root / "tree" + "/" + branch;
    // Deeper than the walk keeps folders open, so it climbs back through "..".
    for (int level = 0; level < 160; ++level) {
      path += "/d";
      fs::create_directories(path);
      if (level % 40 == 0) {
        WriteFileBytes(path + "/file", "x");
        ::chmod((path + "/file").c_str(), 0400);
        fs::create_directory(path + "/side");
      }
    }
  }
  DeleteFolderTree(root / "tree");
  EXPECT_FALSE(fs::exists(root / "tree"));
}

TEST(ListFolderFiles, AppendsThePlainFilesAfterWhatTheListHeld) {
  for (const char* suffix : {"", "/"}) {
    SCOPED_TRACE(std::string("folder path suffix \"") + suffix + "\"");
    ScratchFolder root;
    WriteFileBytes(root / "b.png", "x");
    WriteFileBytes(root / "a.txt", "x");
    fs::create_directory(root / "sub");
    WriteFileBytes(root / "sub/inner.txt", "x");
    fs::create_symlink(root / "a.txt", root / "link");
    ::mkfifo((root / "pipe").c_str(), 0600);

    std::vector<std::string> files = {"already"};
    ListFolderFiles(root.Path() + suffix, &files);
    EXPECT_EQ(files, (std::vector<std::string>{"already", root / "a.txt", root / "b.png"}));
  }
}

TEST(ListFolderFiles, MissingEmptyOrEmptyPathAddNothing) {
  ScratchFolder root;
  ScopedWorkingFolder inside(root.Path());
  WriteFileBytes(root / "file", "x");
  std::vector<std::string> files = {"kept"};
  ListFolderFiles(root / "missing", &files);
  ListFolderFiles("", &files);
  fs::create_directory(root / "empty");
  ListFolderFiles(root / "empty", &files);
  EXPECT_EQ(files, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace wexolt
