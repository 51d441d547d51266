#include "platform/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/scratch_folder.h"

namespace wexolt::platform {
namespace {

using testing::ScratchFolder;
using testing::WriteFileBytes;

TEST(OpenForSoleWriting, RefusesReadOnlyHeldAndMissingFiles) {
  ScratchFolder folder;
  const std::string writable = folder / "writable.docx";
  const std::string readOnly = folder / "read-only.docx";
  const std::string held = folder / "held.docx";
  for (const std::string& path : {writable, readOnly, held}) {
    WriteFileBytes(path, "PK");
  }
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  File file;
  EXPECT_TRUE(OpenForSoleWriting(file, writable));
  EXPECT_TRUE(file.IsOpen());
  // A superuser could write it; it still counts as read-only.
  EXPECT_FALSE(OpenForSoleWriting(file, readOnly));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(OpenForSoleWriting(file, held));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(OpenForSoleWriting(file, folder / "missing.docx"));

  ::close(holder);
  EXPECT_TRUE(OpenForSoleWriting(file, held));
}

}  // namespace
}  // namespace wexolt::platform
