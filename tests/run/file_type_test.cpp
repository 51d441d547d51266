#include "run/file_type.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/planted_files.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::Plant;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;

const std::string kZip = "PK\x03\x04 rest of a package";
const std::string kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest of a compound file", 32);

enum class Access {
  kWritable,
  kReadOnly,
  kLocked,        // a whole-file exclusive lock, as a program that does not share the file takes
  kRangeLocked,   // a write lock on some of its bytes
  kSharedLocked,  // a shared lock: other readers are welcome
};

// Holds a file through an open description of its own, the way another program would.
class Hold {
 public:
  Hold(const std::string& path, Access access)
      : descriptor_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_GE(descriptor_, 0) << path;
    if (access == Access::kRangeLocked) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = 1;
      lock.l_len = 1;
      EXPECT_EQ(::fcntl(descriptor_, F_OFD_SETLK, &lock), 0) << path;
    } else {
      const int kind = access == Access::kLocked ? LOCK_EX : LOCK_SH;
      EXPECT_EQ(::flock(descriptor_, kind | LOCK_NB), 0) << path;
    }
  }
  ~Hold() {
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  int descriptor_;
};

TEST(FileTypeDetection, TheBytesDecideForAFileThatOpensForReadingAndIsNotHeldOtherwiseThePath) {
  const struct {
    const char* name;  // inside a scratch folder
    std::string bytes;
    Access access;
    int expected;
  } cases[] = {
      {"plain.bin", kZip, Access::kWritable, 1},
      {"report.doc", kZip, Access::kWritable, 1},
      {"report.docx", kCompound, Access::kWritable, 0},
      {"PK", "PK", Access::kWritable, 1},  // exactly two bytes
      // The input is only ever read: a read-only file is told by its bytes too.
      {"report.docx", kCompound, Access::kReadOnly, 0},
      {"report.doc", kZip, Access::kReadOnly, 1},
      // Held by another program: the path decides.
      {"report.docx", kCompound, Access::kLocked, 1},
      {"report.doc", kZip, Access::kLocked, 0},
      {"report.docx", kCompound, Access::kRangeLocked, 1},
      {"report.doc", kZip, Access::kRangeLocked, 0},
      {"report.docx", kCompound, Access::kSharedLocked, 0},
      {"report.doc", kZip, Access::kSharedLocked, 1},
      {"empty.docm", "", Access::kWritable, 1},
      {"empty.doc", "", Access::kWritable, 0},
      {"short.dotx", "P", Access::kWritable, 1},
      {"short.doc", "P", Access::kWritable, 0},
      {"other.DOTM", "PX and more", Access::kWritable, 1},
      {"other.doc", "PX and more", Access::kWritable, 0},
      {"other.doc", "KP reversed", Access::kWritable, 0},
      {"half.docx", std::string("\xD0\x00 half a signature", 19), Access::kWritable, 1},
      {"half.doc", std::string("\xCF\xD0 reversed", 11), Access::kWritable, 0},
      // Any case; anywhere after the first character, also inside a name.
      {"Mixed.DoCm", "text", Access::kWritable, 1},
      {"mixed.dotm", "text", Access::kWritable, 1},
      {"report.docx.bak", "text", Access::kWritable, 1},
      {"reportdocx", "text", Access::kWritable, 0},
      {"report.dot", "text", Access::kWritable, 0},
      {"report.docs", "text", Access::kWritable, 0},
      // A folder named like a document makes every undecided file in it a package.
      {"old.DOCX/notes.txt", "text", Access::kWritable, 1},
      {"old.DOCX/notes.txt", kCompound, Access::kWritable, 0},
      {"old.docm/notes.txt", kZip, Access::kReadOnly, 1},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(std::string(file.name) + " " + file.bytes.substr(0, 2));
    ScratchFolder folder;
    const std::string path = folder / file.name;
    Plant(path, file.bytes);
    std::optional<Hold> hold;
    if (file.access == Access::kReadOnly) {
      test_support::MakeReadOnly(path);
    } else if (file.access != Access::kWritable) {
      hold.emplace(path, file.access);
    }
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    EXPECT_EQ(DetectPackageFile(path), file.expected);
    // Left as it was, its permissions included.
    EXPECT_EQ(ReadFileBytes(path), file.bytes);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
  }
}

TEST(FileTypeDetection, TheInputIsNeverOpenedForWriting) {
  ScratchFolder folder;
  const std::string path = folder / "report.doc";
  Plant(path, kCompound);
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE), 0);

  EXPECT_EQ(DetectPackageFile(path), 0);

  alignas(inotify_event) char events[4096];
  const ssize_t count = ::read(watch, events, sizeof events);
  ::close(watch);
  ASSERT_GT(count, 0) << "the file was not opened at all";
  int closedAfterReading = 0;
  for (ssize_t at = 0; at < count;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    EXPECT_FALSE(event->mask & IN_CLOSE_WRITE);
    closedAfterReading += (event->mask & IN_CLOSE_NOWRITE) != 0;
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  EXPECT_GE(closedAfterReading, 1);
}

TEST(FileTypeDetection, APathWithNothingBehindItIsDecidedByItsText) {
  ScratchFolder folder;
  Plant(folder / "folder.docx/inside.doc", kCompound);
  const struct {
    std::string path;
    int expected;
  } cases[] = {
      {folder / "gone.docx", 1},
      {folder / "gone.doc", 0},
      {folder / "GONE.DOTX", 1},
      // The marker must stand after the first character.
      {".docx", 0},
      {".DOTM", 0},
      {"a.docx", 1},
      {"/.docx", 1},
      {"", 0},
      // A folder does not open as a file.
      {folder / "folder.docx", 1},
      {folder / "folder.docx/", 1},
  };
  for (const auto& path : cases) {
    EXPECT_EQ(DetectPackageFile(path.path), path.expected) << "'" << path.path << "'";
  }
}

}  // namespace
}  // namespace wexolt
