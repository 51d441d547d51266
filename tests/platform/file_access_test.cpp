/*
 * Tests two ways of opening a file that refuse it while another open description holds a lock on
 * it. OpenForSoleWriting refuses files whose mode bits deny writing, files under an exclusive
 * flock, and missing paths. OpenForReadingUnlessHeld accepts read-only files and shared flock
 * holds, but refuses exclusive flock holds, OFD write locks on any range, missing paths and
 * folders. A failed open leaves the File closed even if it was open before, and the same paths
 * open once the holders close.
 */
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

using test_support::ScratchFolder;
using test_support::WriteFileBytes;

TEST(OpenForSoleWriting, RefusesReadOnlyHeldAndMissingFiles) {
  ScratchFolder folder;
  const std::string writable = folder / "writable.docx";
  const std::string readOnly = folder / "read-only.docx";
  const std::string held = folder / "held.docx";
  for (const std::string& path : {writable, readOnly, held}) {
    WriteFileBytes(path, "PK");
  }
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  // The lock is taken through a separate open description, because flock locks conflict only
  // across descriptions and the function opens its own.
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);

  File file;
  EXPECT_TRUE(OpenForSoleWriting(file, writable));
  EXPECT_TRUE(file.IsOpen());
  // A superuser could write it; it still counts as read-only.
  EXPECT_FALSE(OpenForSoleWriting(file, readOnly));
  // The failed call also closed the file that the writable path had left open.
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(OpenForSoleWriting(file, held));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(OpenForSoleWriting(file, folder / "missing.docx"));

  ::close(holder);
  EXPECT_TRUE(OpenForSoleWriting(file, held));
}

TEST(OpenForReadingUnlessHeld, OpensReadOnlyFilesButNotHeldOnes) {
  ScratchFolder folder;
  const std::string readOnly = folder / "read-only.doc";
  const std::string held = folder / "held.doc";
  const std::string rangeLocked = folder / "range-locked.doc";
  const std::string shared = folder / "shared.doc";
  for (const std::string& path : {readOnly, held, rangeLocked, shared}) {
    WriteFileBytes(path, "PK");
  }
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
  // Each hold goes through an open description of its own, as another program's would.
  const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  // F_WRLCK needs a descriptor open for writing, hence O_RDWR here.
  const int ranger = ::open(rangeLocked.c_str(), O_RDWR | O_CLOEXEC);
  const int sharer = ::open(shared.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_GE(ranger, 0);
  ASSERT_GE(sharer, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  // Only byte 1 is locked, yet a write lock on any range makes the file count as held.
  lock.l_start = 1;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(ranger, F_OFD_SETLK, &lock), 0);
  ASSERT_EQ(::flock(sharer, LOCK_SH | LOCK_NB), 0);

  File file;
  EXPECT_TRUE(OpenForReadingUnlessHeld(file, readOnly));
  char head[2] = {};
  // Reading the two bytes written earlier shows that the read-only file is open for reading.
  EXPECT_EQ(file.Read(head, 2), 2u);
  EXPECT_TRUE(OpenForReadingUnlessHeld(file, shared));
  EXPECT_FALSE(OpenForReadingUnlessHeld(file, held));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(OpenForReadingUnlessHeld(file, rangeLocked));
  EXPECT_FALSE(OpenForReadingUnlessHeld(file, folder / "missing.doc"));
  EXPECT_FALSE(OpenForReadingUnlessHeld(file, folder.Path()));

  ::close(holder);
  ::close(ranger);
  ::close(sharer);
  EXPECT_TRUE(OpenForReadingUnlessHeld(file, held));
  EXPECT_TRUE(OpenForReadingUnlessHeld(file, rangeLocked));
}

}  // namespace
}  // namespace wexolt::platform
