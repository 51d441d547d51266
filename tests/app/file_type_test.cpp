/*
 * Checks DetectPackageFile, which answers 1 or 0 for a path. For a file it can open for writing, a
 * leading kZip signature gives 1 and the kCompound signature gives 0, whatever the name.
 * Everything else falls back to the path text: other or too short bytes, read-only or locked
 * files, missing paths and folders. A path gives 1 when it holds .docx, .docm, .dotx or .dotm, in
 * any case, after its first character. Each planted file is also checked to be left byte for byte
 * as it was.
 */
#include "app/file_type.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "support/planted_files.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using testing::Plant;
using testing::ReadFileBytes;
using testing::ScratchFolder;

// Only the first two bytes count: a file holding just those two bytes also gives 1, while one of
// them alone or the pair reversed falls back to the path.
const std::string kZip = "PK\x03\x04 rest of a package";
// Half of this signature, or its first bytes swapped, is not enough; those cases fall back to the
// path.
const std::string kCompound("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 rest of a compound file", 32);

// Holds a file the way another program holds one it opened without sharing.
class ExclusiveHold {
 public:
  // A failed open or lock is reported as a test failure, but the object is still built so the case
  // runs on.
  explicit ExclusiveHold(const std::string& path)
      : descriptor_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(descriptor_, 0) << path;
    EXPECT_EQ(::flock(descriptor_, LOCK_EX | LOCK_NB), 0) << path;
  }
  ~ExclusiveHold() {
    // The descriptor stays negative after a failed open, so there is nothing to close; closing a
    // good one releases the flock lock before the next case.
    if (descriptor_ >= 0) {
      ::close(descriptor_);
    }
  }
  // Not copyable, so no second object closes the same descriptor.
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  int descriptor_;
};

// Writable files are judged by their bytes first; read-only and locked ones by their path alone.
enum class Access { kWritable, kReadOnly, kLocked };

TEST(FileTypeDetection, TheBytesDecideForAFileThatOpensForWritingOtherwiseThePath) {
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
      {"report.docx", kCompound, Access::kReadOnly, 1},
      {"report.doc", kZip, Access::kReadOnly, 0},
      {"report.docx", kCompound, Access::kLocked, 1},
      {"report.doc", kZip, Access::kLocked, 0},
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
    // Names repeat across cases, so the first two bytes are added to tell them apart in failure
    // output.
    SCOPED_TRACE(std::string(file.name) + " " + file.bytes.substr(0, 2));
    // A fresh folder per case, so a name used again starts as a new file and no lock or read-only
    // mode carries over.
    ScratchFolder folder;
    const std::string path = folder / file.name;
    Plant(path, file.bytes);
    // Only locked cases fill the optional; the lock ends with the iteration.
    std::optional<ExclusiveHold> hold;
    if (file.access == Access::kReadOnly) {
      testing::MakeReadOnly(path);
    } else if (file.access == Access::kLocked) {
      hold.emplace(path);
    }

    EXPECT_EQ(DetectPackageFile(path), file.expected);
    // Opened for writing, but left as it was.
    EXPECT_EQ(ReadFileBytes(path), file.bytes);
  }
}

TEST(FileTypeDetection, APathWithNothingBehindItIsDecidedByItsText) {
  ScratchFolder folder;
  // Makes folder.docx a real folder, used by the last two cases.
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
  // The relative cases resolve against the current folder and rely on nothing there by those
  // names.
  for (const auto& path : cases) {
    EXPECT_EQ(DetectPackageFile(path.path), path.expected) << "'" << path.path << "'";
  }
}

}  // namespace
}  // namespace wexolt
