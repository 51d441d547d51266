#include "platform/file_move.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"
#include "support/scratch_folder.h"
#include "support/tmpfs_mount.h"

namespace wexolt::platform {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::TmpfsMount;
using test_support::WriteFileBytes;

// Returns 0 when stat fails, which the assertion below would then catch only if both paths failed.
dev_t DeviceOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? status.st_dev : 0;
}

// Longer than two stream windows, so that a copy between file systems takes several.
const std::string kContent = std::string(2 * 65536 + 77, 'w') + "end";

TEST(MoveFileWithoutReplacing, MovesWithinAndAcrossFileSystemsAndNeverReplaces) {
  ScratchFolder disk;
  TmpfsMount other(1024 * 1024);
  // Differing devices ensure that the second case moves across file systems instead of renaming.
  ASSERT_NE(DeviceOf(disk.Path()), DeviceOf(other.Path()));

  const struct {
    const char* name;
    std::string target;
  } cases[] = {
      {"same file system", disk / "\xff moved"},
      {"another file system", other / "\xfe moved"},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    const std::string source = disk / "source";
    WriteFileBytes(source, kContent);

    ASSERT_TRUE(MoveFileWithoutReplacing(source, each.target));
    EXPECT_EQ(ReadFileBytes(each.target), kContent);
    EXPECT_FALSE(PathExists(source));

    // A second file for the same name leaves both where they are.
    WriteFileBytes(source, "second");
    EXPECT_FALSE(MoveFileWithoutReplacing(source, each.target));
    EXPECT_EQ(ReadFileBytes(each.target), kContent);
    EXPECT_EQ(ReadFileBytes(source), "second");
    RemoveFile(source);
  }
}

TEST(MoveFileWithoutReplacing, AMoveThatFillsTheOtherFileSystemLeavesNoTargetAndKeepsTheFile) {
  ScratchFolder disk;
  // kContent is 2 * 65536 + 80 = 131152 bytes, more than the 65536-byte mount holds, so the copy
  // cannot finish.
  TmpfsMount other(64 * 1024);
  const std::string source = disk / "source";
  WriteFileBytes(source, kContent);

  EXPECT_FALSE(MoveFileWithoutReplacing(source, other / "moved"));
  EXPECT_FALSE(PathExists(other / "moved"));
  EXPECT_EQ(ReadFileBytes(source), kContent);
}

}  // namespace
}  // namespace wexolt::platform
