/*
 * Exercises the platform file-system helpers on real paths inside a scratch folder. The tests
 * first build files, symbolic links, FIFOs and a read-only tmpfs mount with POSIX calls, then
 * check what each helper reports. Links recur throughout: PathExists sees a dangling one,
 * ClearAttributes refuses one, and ListFolder and ReadFolder never list through one, while
 * IsWritableFolder accepts a link to a writable folder.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support/scratch_folder.h"
#include "support/tmpfs_mount.h"

namespace wexolt::platform {
namespace {

using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Uses lstat, so a link reports its own mode. Masking with 07777 drops the file-type bits and
// keeps the permission, setuid, setgid and sticky bits. A failed lstat is recorded as a test
// failure, and the zeroed mode is returned.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(FileSystemExists, SeesEveryKindOfEntryAndDanglingLinks) {
  ScratchFolder folder;
  WriteFileBytes(folder / "file", "x");
  // The link's target is a relative name that does not exist, so only a check that does not follow
  // links can see the link.
  ASSERT_EQ(::symlink("missing-target", (folder / "dangling").c_str()), 0);
  EXPECT_TRUE(PathExists(folder / "file"));
  EXPECT_TRUE(PathExists(folder.Path()));
  EXPECT_TRUE(PathExists(folder / "dangling"));
  EXPECT_FALSE(PathExists(folder / "nothing"));
  // The empty path must not be read as the current folder.
  EXPECT_FALSE(PathExists(""));
}

TEST(FileSystemAttributes, ClearingAddsOwnerWriteAndKeepsTheRest) {
  ScratchFolder folder;
  const std::string path = folder / "readonly";
  WriteFileBytes(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_TRUE(ClearAttributes(path));
  // Starting from 0444, only the owner write bit may be added: 0444 | 0200 = 0644, with the group
  // and other bits unchanged.
  EXPECT_EQ(ModeOf(path), 0644u);
  EXPECT_FALSE(ClearAttributes(folder / "nothing"));
}

TEST(FileSystemAttributes, ALinkIsLeftAloneAndItsTargetUntouched) {
  ScratchFolder folder;
  const std::string target = folder / "target";
  WriteFileBytes(target, "x");
  ASSERT_EQ(::chmod(target.c_str(), 0444), 0);
  ASSERT_EQ(::symlink(target.c_str(), (folder / "link").c_str()), 0);
  // ClearAttributes reports failure on a link and, as the next check shows, does not follow it to
  // make the 0444 target writable.
  EXPECT_FALSE(ClearAttributes(folder / "link"));
  EXPECT_EQ(ModeOf(target), 0444u);
}

TEST(FileSystemFolders, CreateRemoveAndRemoveFile) {
  ScratchFolder folder;
  EXPECT_TRUE(CreateFolder(folder / "sub"));
  // Creating a folder that already exists counts as failure.
  EXPECT_FALSE(CreateFolder(folder / "sub"));
  WriteFileBytes(folder / "sub/file", "x");
  // RemoveFolder refuses a folder that still holds a file, so the file must be removed first.
  EXPECT_FALSE(RemoveFolder(folder / "sub"));
  EXPECT_TRUE(RemoveFile(folder / "sub/file"));
  EXPECT_TRUE(RemoveFolder(folder / "sub"));
  EXPECT_FALSE(PathExists(folder / "sub"));
}

TEST(FileSystemFolders, AFolderIsWritableUnlessMissingNotAFolderOrOnAReadOnlyFileSystem) {
  ScratchFolder folder;
  test_support::TmpfsMount readOnly;
  // The subfolder must be made before the mount turns read-only, because mkdir fails afterwards.
  // It shows that a folder on a read-only file system is not writable even when its own permission
  // bits would allow it.
  ASSERT_EQ(::mkdir((readOnly / "inside").c_str(), 0700), 0);
  readOnly.MakeReadOnly();
  WriteFileBytes(folder / "file", "x");
  ASSERT_EQ(::symlink(folder.Path().c_str(), (folder / "link").c_str()), 0);
  // The folder counts as writable with or without a trailing slash and through a link. A regular
  // file, a missing path, the empty path, and both the mount root and a folder inside it do not.
  const struct {
    std::string path;
    bool writable;
  } cases[] = {
      {folder.Path(), true},
      {folder.Path() + "/", true},
      {folder / "link", true},
      {folder / "file", false},
      {folder / "missing", false},
      {"", false},
      {readOnly.Path(), false},
      {readOnly / "inside", false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsWritableFolder(test.path), test.writable) << test.path;
  }
}

TEST(FileSystemRename, NeverReplacesWhatStandsAtTheNewName) {
  ScratchFolder folder;
  WriteFileBytes(folder / "saved", "PK saved");
  WriteFileBytes(folder / "taken", "kept");

  // The new name is taken, so the rename must fail and both files must keep their bytes, where a
  // plain rename would replace "taken".
  EXPECT_FALSE(RenameWithoutReplacing(folder / "saved", folder / "taken"));
  EXPECT_EQ(test_support::ReadFileBytes(folder / "taken"), "kept");
  EXPECT_EQ(test_support::ReadFileBytes(folder / "saved"), "PK saved");

  // With a free name the file moves: the new name holds the old bytes, and the old name is gone.
  EXPECT_TRUE(RenameWithoutReplacing(folder / "saved", folder / "free"));
  EXPECT_EQ(test_support::ReadFileBytes(folder / "free"), "PK saved");
  EXPECT_FALSE(PathExists(folder / "saved"));
}

TEST(FileSystemListing, SortedKindsWithoutFollowingLinks) {
  ScratchFolder folder;
  // b.txt is written before a.txt, so the alphabetical result below shows that ListFolder sorts
  // its entries rather than keeping directory order.
  WriteFileBytes(folder / "b.txt", "x");
  WriteFileBytes(folder / "a.txt", "x");
  ASSERT_TRUE(CreateFolder(folder / "c"));
  ASSERT_EQ(::symlink((folder / "c").c_str(), (folder / "d").c_str()), 0);
  ASSERT_EQ(::mkfifo((folder / "e").c_str(), 0600), 0);

  // The trailing slash is accepted. The link d to folder c must come back as kLink, not kFolder,
  // and the FIFO as kOther.
  const std::vector<FolderEntry> entries = ListFolder(folder.Path() + "/");
  ASSERT_EQ(entries.size(), 5u);
  const std::vector<std::pair<std::string, EntryKind>> expected = {
      {"a.txt", EntryKind::kFile}, {"b.txt", EntryKind::kFile}, {"c", EntryKind::kFolder},
      {"d", EntryKind::kLink},     {"e", EntryKind::kOther}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_EQ(entries[i].kind, expected[i].second) << entries[i].name;
  }
}

TEST(FileSystemListing, ALinkToAFolderListsNothingWithOrWithoutTrailingSeparator) {
  ScratchFolder folder;
  ASSERT_TRUE(CreateFolder(folder / "real"));
  WriteFileBytes(folder / "real/inside", "x");
  ASSERT_EQ(::symlink((folder / "real").c_str(), (folder / "link").c_str()), 0);
  // The real folder with a trailing slash lists its one file, so the empty results here come from
  // the link itself and not from the slash.
  EXPECT_TRUE(ListFolder(folder / "link").empty());
  EXPECT_TRUE(ListFolder(folder / "link/").empty());
  EXPECT_EQ(ListFolder(folder / "real/").size(), 1u);
}

TEST(FileSystemListing, MissingEmptyPathAndFileListNothing) {
  ScratchFolder folder;
  WriteFileBytes(folder / "file", "x");
  // ListFolder gives an empty vector for whatever it cannot list, so its result alone cannot tell
  // an empty folder from a failure; ReadFolder below can.
  EXPECT_TRUE(ListFolder(folder / "missing").empty());
  EXPECT_TRUE(ListFolder(folder / "file").empty());
  EXPECT_TRUE(ListFolder("").empty());
}

TEST(FileSystemListing, ReadingTellsAnEmptyFolderFromOneThatCannotBeRead) {
  ScratchFolder folder;
  ASSERT_TRUE(CreateFolder(folder / "empty"));
  WriteFileBytes(folder / "file", "x");
  ASSERT_EQ(::symlink((folder / "empty").c_str(), (folder / "link").c_str()), 0);

  // An engaged optional with no entries means a readable empty folder. This differs from the
  // nullopt given for a missing path, a file, a link to the empty folder and the empty path.
  const std::optional<std::vector<FolderEntry>> empty = ReadFolder(folder / "empty/");
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  for (const std::string& unreadable :
       {folder / "missing", folder / "file", folder / "link", std::string()}) {
    EXPECT_FALSE(ReadFolder(unreadable).has_value()) << unreadable;
  }
  const std::optional<std::vector<FolderEntry>> whole = ReadFolder(folder.Path());
  ASSERT_TRUE(whole.has_value());
  // Three entries: the empty folder, the file and the link.
  EXPECT_EQ(whole->size(), 3u);
}

}  // namespace
}  // namespace wexolt::platform
