#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/file_size_limit.h"
#include "support/read_fault.h"
#include "support/scratch_folder.h"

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

}  // namespace
}  // namespace wexolt::platform
