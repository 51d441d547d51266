/*
 * Tests the folder helpers on real scratch folders. CreatePath is run on absolute,
 * doubled-separator and relative paths and checked by the entries left below the scratch root.
 * DeleteFolderTree must remove read-only, hidden, very deep and very wide trees without following
 * links out, and without changing the mode of a link's target. ListFolderFiles must append only
 * the plain files directly in a folder and keep what the list already held.
 */
#include "salvage/doc/folder_utils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/planted_files.h"
#include "support/scoped_working_folder.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::PathsBelow;
using test_support::ScopedWorkingFolder;
namespace fs = std::filesystem;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

TEST(CreatePath, MakesTheFoldersAlongThePath) {
  // How the path is given: below the scratch folder's absolute path, the same with a doubled
  // separator in front, or relative to the scratch folder made the working folder.
  enum class Start { kAbsolute, kDoubledAbsolute, kRelative };
  struct CreatePathCase {
    const char* name;
    // Each entry is relative to the scratch root; a name without a trailing "/" is written as a
    // small file.
    std::vector<std::string> before;  // made first; a name ending in "/" is a folder
    Start start;
    std::string path;
    // The return value expected from CreatePath; it stays true when a file blocks the path or the
    // folder already exists.
    bool created;
    // Every entry expected below the root afterwards, with folders ending in "/"; this list
    // catches any folder made outside the path as well.
    std::vector<std::string> after;
  };
  // clang-format off
  const std::vector<CreatePathCase> cases = {
      {"the last piece is a folder, whatever it looks like", {}, Start::kAbsolute,
       "out/run/doc.doc/", true, {"out/", "out/run/", "out/run/doc.doc/"}},
      {"a path without a trailing separator ends in a folder too", {}, Start::kAbsolute, "x/y",
       true, {"x/", "x/y/"}},
      {"doubled separators collapse", {}, Start::kDoubledAbsolute, "a//b", true, {"a/", "a/b/"}},
      {"a relative path starts at the working folder", {}, Start::kRelative, "a/b/", true,
       {"a/", "a/b/"}},
      {"a path without a separator creates nothing", {}, Start::kRelative, "plain", false, {}},
      {"an empty path creates nothing", {}, Start::kRelative, "", false, {}},
      {"a file in a folder's place is passed over and stays", {"file"}, Start::kAbsolute,
       "file/sub/", true, {"file"}},
      {"a folder that exists already is passed over", {"exists/"}, Start::kAbsolute, "exists/",
       true, {"exists/"}},
  };
  // clang-format on
  for (const CreatePathCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder root;
    for (const std::string& entry : c.before) {
      if (entry.ends_with('/')) {
        fs::create_directories(root / entry);
      } else {
        WriteFileBytes(root / entry, "x");
      }
    }
    bool created = false;
    if (c.start == Start::kRelative) {
      // The working folder is moved into the scratch root only for this call and is restored when
      // the scope ends.
      ScopedWorkingFolder inside(root.Path());
      created = CPathMaker().CreatePath(c.path);
    } else {
      const std::string path = root / c.path;
      // Prepending "/" to an absolute path gives a leading "//", which must resolve to the same
      // folders.
      created = CPathMaker().CreatePath(c.start == Start::kDoubledAbsolute ? "/" + path : path);
    }
    EXPECT_EQ(created, c.created);
    EXPECT_EQ(PathsBelow(root.Path()), c.after);
  }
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
  // A dangling link points at a relative name that does not exist, so anything that follows it
  // would fail.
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

    // symlink_status is used so that a dangling link left behind would still count as something
    // remaining.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "tree")));
    EXPECT_EQ(test_support::ReadFileBytes(outside / "keep.txt"), "keep");
    struct stat status {};
    ASSERT_EQ(::stat((outside / "keep.txt").c_str(), &status), 0);
    // Checks the target's mode as well as its content, so that the deletion must not change
    // permissions through a link.
    EXPECT_EQ(status.st_mode & 0777, 0444u) << "the link's target lost its read-only mode";
  }
}

TEST(DeleteFolderTree, AFolderPathThatIsALinkIsNotEntered) {
  ScratchFolder root;
  ScratchFolder outside;
  WriteFileBytes(outside / "keep.txt", "keep");
  fs::create_directory_symlink(outside.Path(), root / "link");
  // Both forms of the path are tried, since a trailing "/" could make a system call resolve the
  // link into its target.
  DeleteFolderTree(root / "link/");
  DeleteFolderTree(root / "link");
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST(DeleteFolderTree, MissingFolderAndEmptyPathDoNothing) {
  ScratchFolder root;
  // With the working folder set to root, an empty path that were taken as the current folder would
  // delete "stays".
  ScopedWorkingFolder inside(root.Path());
  WriteFileBytes(root / "stays", "x");
  DeleteFolderTree("");
  DeleteFolderTree(root / "missing");
  EXPECT_TRUE(fs::exists(root / "stays"));
}

TEST(DeleteFolderTree, ADeepTreeGoesWhole) {
  ScratchFolder root;
  std::string path = root / "deep";
  // Three hundred nested levels, so the walk must cope with very long paths and deep nesting.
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
  // Names over 200 characters long across 3000 files make the listing span many directory reads. A
  // subfolder with its own inner folder every 100 files adds 30 branches to descend into in the
  // middle of the listing.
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
      // At levels 0, 40, 80 and 120, a read-only file and an empty side folder are placed, giving
      // each branch work to do on the way back up.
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
    // Only regular files directly in the folder are added, and "already" stays first. The
    // subfolder, its inner file, the link to a regular file and the named pipe are all left out.
    // The joined paths have a single separator even when the folder path ends in "/".
    EXPECT_EQ(files, (std::vector<std::string>{"already", root / "a.txt", root / "b.png"}));
  }
}

TEST(ListFolderFiles, MissingEmptyOrEmptyPathAddNothing) {
  ScratchFolder root;
  ScopedWorkingFolder inside(root.Path());
  WriteFileBytes(root / "file", "x");
  std::vector<std::string> files = {"kept"};
  ListFolderFiles(root / "missing", &files);
  // With the working folder holding "file", an empty path must not list the current folder.
  ListFolderFiles("", &files);
  fs::create_directory(root / "empty");
  ListFolderFiles(root / "empty", &files);
  EXPECT_EQ(files, std::vector<std::string>{"kept"});
}

}  // namespace
}  // namespace wexolt
