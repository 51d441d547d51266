#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "support/scratch_folder.h"

namespace wexolt::test_support {

// A small tmpfs mounted on a fresh folder for as long as the object lives, so that a test can
// have a file system of its own made read-only without touching the machine's disk. Mounting
// needs root; a mount that fails is a test failure.
class TmpfsMount {
 public:
  explicit TmpfsMount(std::uint64_t bytes = 1024 * 1024);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool Mounted() const { return mounted_; }
  // The mount point, without a trailing separator.
  const std::string& Path() const { return mountPoint_.Path(); }
  std::string operator/(std::string_view name) const { return mountPoint_ / name; }

  // Mounts it again read-only, keeping what it holds; a failure is a test failure.
  void MakeReadOnly();

 private:
  ScratchFolder mountPoint_;
  bool mounted_ = false;
};

}  // namespace wexolt::test_support
