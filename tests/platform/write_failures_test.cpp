/*
 * Tests that a WriteFailureWatch sees a write that fails after the watch was made. It reports a
 * full disk only for ENOSPC and EDQUOT, not for EIO. Each errno gets a fresh folder and file, and
 * the WriteFault is held in an inner block.
 */
#include "platform/write_failures.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/file.h"
#include "support/scratch_folder.h"
#include "support/write_fault.h"

namespace wexolt::platform {
namespace {

using test_support::ScratchFolder;
using test_support::WriteFault;

TEST(WriteFailureWatch, AFailedWriteIsSeenAndOnlyLackOfRoomCountsAsAFullDisk) {
  const struct {
    const char* name;
    int error;
    bool diskFilled;
  } cases[] = {
      {"no space", ENOSPC, true},
      {"quota", EDQUOT, true},
      {"device error", EIO, false},
  };
  for (const auto& failure : cases) {
    SCOPED_TRACE(failure.name);
    ScratchFolder folder;
    File file;
    ASSERT_TRUE(file.Open(folder / "a.bin", OpenMode::kCreateReadWrite));
    const WriteFailureWatch watch;
    {
      // Going by the expectations, the first 100 bytes pass and the next write fails with the
      // chosen errno.
      WriteFault fault(100, failure.error);
      EXPECT_TRUE(file.Write(std::string(100, 'x')));
      EXPECT_FALSE(watch.AnyFailed()) << "a write that fits is no failure";
      EXPECT_FALSE(file.Write(std::string(10, 'y')));
    }
    EXPECT_TRUE(watch.AnyFailed());
    EXPECT_EQ(watch.DiskFilled(), failure.diskFilled);
    // A watch made afterwards starts clean.
    EXPECT_FALSE(WriteFailureWatch().AnyFailed());
  }
}

}  // namespace
}  // namespace wexolt::platform
