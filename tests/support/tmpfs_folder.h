#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/scratch_folder.h"

namespace wexolt::test_support {

// A small tmpfs mounted on a fresh folder for as long as the object lives: a disk that fills
// soon, and that keeps the holes of sparse files, without touching the machine's own disks.
// Mounting needs root; Mounted tells whether it worked.
class TmpfsFolder {
 public:
  explicit TmpfsFolder(std::uint64_t bytes);
  ~TmpfsFolder();
  TmpfsFolder(const TmpfsFolder&) = delete;
  TmpfsFolder& operator=(const TmpfsFolder&) = delete;

  bool Mounted() const { return mounted_; }
  // The folder's path, without a trailing separator.
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(std::string_view name) const { return folder_ / name; }

 private:
  ScratchFolder folder_;
  bool mounted_ = false;
};

// Makes the file that many bytes longer, the new bytes a hole that takes no room on the disk.
void AppendHole(const std::string& path, std::uint64_t bytes);

// The bytes the file takes on its disk: its allocated blocks.
std::uint64_t DiskBytesOf(const std::string& path);

}  // namespace wexolt::test_support
