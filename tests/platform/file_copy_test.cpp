#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/write_failures.h"
#include "support/file_size_limit.h"
#include "support/read_fault.h"
#include "support/scratch_folder.h"
#include "support/sparse_files.h"
#include "support/tmpfs_mount.h"

namespace wexolt::platform {
namespace {

// Bytes that tell every window of a copy apart, longer than two windows.
std::string Pattern(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 65536) & 0xFF);
  }
  return bytes;
}

TEST(CopyFile, CopiesEveryByteAcrossWindows) {
  test_support::ScratchFolder folder;
  const std::string bytes = Pattern(2 * 65536 + 123);
  test_support::WriteFileBytes(folder / "from", bytes);

  ASSERT_TRUE(CopyFile(folder / "from", folder / "to", true));
  EXPECT_EQ(test_support::ReadFileBytes(folder / "to"), bytes);
}

TEST(CopyFile, RefusesOrReplacesAnExistingTarget) {
  test_support::ScratchFolder folder;
  test_support::WriteFileBytes(folder / "from", "new");
  test_support::WriteFileBytes(folder / "to", "old and longer");

  EXPECT_FALSE(CopyFile(folder / "from", folder / "to", true));
  EXPECT_EQ(test_support::ReadFileBytes(folder / "to"), "old and longer");

  EXPECT_TRUE(CopyFile(folder / "from", folder / "to", false));
  EXPECT_EQ(test_support::ReadFileBytes(folder / "to"), "new");
}

TEST(CopyFile, AMissingSourceMakesNoTarget) {
  test_support::ScratchFolder folder;
  EXPECT_FALSE(CopyFile(folder / "missing", folder / "to", false));
  EXPECT_FALSE(PathExists(folder / "to"));
}

TEST(CopyFile, ACopyCutShortByAFullDiskIsRemoved) {
  test_support::ScratchFolder folder;
  test_support::WriteFileBytes(folder / "from", Pattern(3 * 65536));
  {
    test_support::FileSizeLimit limit(65536 + 512);
    ASSERT_TRUE(limit.Active());
    EXPECT_FALSE(CopyFile(folder / "from", folder / "to", false));
  }
  EXPECT_FALSE(PathExists(folder / "to"));
}

TEST(CopyFile, ACopyCutShortByAFailedReadIsRemoved) {
  test_support::ScratchFolder folder;
  test_support::WriteFileBytes(folder / "from", Pattern(3 * 65536));
  {
    // The second window's read fails part way.
    test_support::ReadFault fault(65536 + 512);
    EXPECT_FALSE(CopyFile(folder / "from", folder / "to", false));
  }
  EXPECT_FALSE(PathExists(folder / "to"));
}


constexpr std::uint64_t kMiB = 1024 * 1024;

// The bytes of the file from an offset on.
std::string BytesAt(const std::string& path, std::uint64_t offset, std::size_t count) {
  File file;
  std::string bytes(count, 'x');
  EXPECT_TRUE(file.Open(path, OpenMode::kRead));
  file.ReadAt(offset, bytes.data(), bytes.size());
  return bytes;
}

// Two runs of data with a hole between them and a hole of 1 GiB at the end: the copy has them in
// their places and its holes take no room, so that it fits a disk far smaller than its length.
TEST(CopyFile, HolesStayHoles) {
  test_support::TmpfsMount disk(128 * kMiB);
  ASSERT_TRUE(disk.Mounted());
  const std::string head = Pattern(70000);
  const std::string middle = Pattern(5000);
  test_support::WriteFileBytes(disk / "from", head);
  test_support::AppendHole(disk / "from", 8 * kMiB);
  {
    File writer;
    ASSERT_TRUE(writer.Open(disk / "from", OpenMode::kReadWrite));
    ASSERT_TRUE(writer.Seek(70000 + 8 * kMiB));
    ASSERT_TRUE(writer.Write(middle));
  }
  test_support::AppendHole(disk / "from", 1024 * kMiB);
  const std::uint64_t length = 70000 + 8 * kMiB + 5000 + 1024 * kMiB;

  File source;
  ASSERT_TRUE(source.Open(disk / "from", OpenMode::kReadAsOpened));
  const std::optional<std::uint64_t> copied = CopyOpenFile(source, disk / "to", true);
  ASSERT_TRUE(copied.has_value());
  // Runs of data are found page by page.
  EXPECT_GE(*copied, 75000u);
  EXPECT_LE(*copied, 75000u + 4 * 4096);
  EXPECT_EQ(FileSizeAt(disk / "to"), length);
  EXPECT_LE(test_support::DiskBytesOf(disk / "to"), 128u * 1024);
  EXPECT_EQ(BytesAt(disk / "to", 0, head.size()), head);
  EXPECT_EQ(BytesAt(disk / "to", 70000, 4096), std::string(4096, '\0'));
  EXPECT_EQ(BytesAt(disk / "to", 70000 + 8 * kMiB - 1, 5002), '\0' + middle + '\0');
  EXPECT_EQ(BytesAt(disk / "to", length - 3, 3), std::string(3, '\0'));

  // The path-taking copy leaves the holes too.
  ASSERT_TRUE(CopyFile(disk / "from", disk / "again", true));
  EXPECT_EQ(FileSizeAt(disk / "again"), length);
  EXPECT_LE(test_support::DiskBytesOf(disk / "again"), 128u * 1024);
}

// Bytes appended after the source was opened are not copied: the copy is the file as it was.
TEST(CopyFile, AFileThatGrowsIsCopiedAsItWasWhenOpened) {
  test_support::ScratchFolder folder;
  const std::string bytes = Pattern(65536 + 100);
  test_support::WriteFileBytes(folder / "from", bytes);
  File source;
  ASSERT_TRUE(source.Open(folder / "from", OpenMode::kReadAsOpened));
  {
    File appender;
    ASSERT_TRUE(appender.Open(folder / "from", OpenMode::kReadWrite));
    ASSERT_TRUE(appender.Seek(bytes.size()));
    ASSERT_TRUE(appender.Write(Pattern(3 * 65536)));
  }
  const std::optional<std::uint64_t> copied = CopyOpenFile(source, folder / "to", true);
  ASSERT_TRUE(copied.has_value());
  EXPECT_EQ(*copied, bytes.size());
  EXPECT_EQ(test_support::ReadFileBytes(folder / "to"), bytes);
}

// A copy of an input that would leave less than the margin free on its disk is not begun, and
// counts as a disk found full; what the source holds is what counts, not its length with its
// holes. Other copies are left to the write itself.
TEST(CopyFile, AnInputCopyThatWouldLeaveTooLittleRoomIsNotBegun) {
  test_support::TmpfsMount sources(64 * kMiB);
  ASSERT_TRUE(sources.Mounted());
  const struct {
    const char* name;
    std::uint64_t diskBytes;
    std::uint64_t dataBytes;
    std::uint64_t holeBytes;
    bool copied;
  } cases[] = {
      {"a disk smaller than the margin", 32 * kMiB, 4096, 0, false},
      {"data that would cut into the margin", kFreeSpaceMargin + 8 * kMiB, 10 * kMiB, 0, false},
      {"data that leaves the margin", kFreeSpaceMargin + 8 * kMiB, 4 * kMiB, 0, true},
      {"a hole longer than the room", kFreeSpaceMargin + 8 * kMiB, 4096, 40 * kMiB, true},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    test_support::TmpfsMount disk(test.diskBytes);
    ASSERT_TRUE(disk.Mounted());
    const std::string from = sources / test.name;
    test_support::WriteFileBytes(from, std::string(test.dataBytes, 'd'));
    test_support::AppendHole(from, test.holeBytes);
    const WriteFailureWatch watch;

    File source;
    ASSERT_TRUE(source.Open(from, OpenMode::kReadAsOpened));
    EXPECT_EQ(CopyOpenFile(source, disk / "to", true).has_value(), test.copied);

    EXPECT_EQ(PathExists(disk / "to"), test.copied);
    EXPECT_EQ(watch.DiskFilled(), !test.copied);
    RemoveFile(disk / "to");
    // The plain copy of a small file is not held to the margin.
    if (test.dataBytes <= 4096) {
      EXPECT_TRUE(CopyFile(from, disk / "to", true));
    }
    RemoveFile(from);
  }
}

}  // namespace
}  // namespace wexolt::platform
