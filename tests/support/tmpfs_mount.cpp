/*
 * Mounts a tmpfs of a set byte size over a scratch folder, can remount it read-only with its
 * contents kept, and detaches it when the object goes; each step that fails is reported as a test
 * failure rather than stopping the test.
 */
#include "support/tmpfs_mount.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace wexolt::test_support {

TmpfsMount::TmpfsMount(std::uint64_t bytes) {
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  if (!mounted_) {
    ADD_FAILURE() << "cannot mount a tmpfs on " << Path() << ": " << std::strerror(errno);
  }
}

TmpfsMount::~TmpfsMount() {
  // Detached, so that a file a failed test left open cannot keep the mount.
  if (mounted_ && ::umount2(Path().c_str(), MNT_DETACH) != 0) {
    ADD_FAILURE() << "cannot unmount " << Path() << ": " << std::strerror(errno);
  }
}

void TmpfsMount::MakeReadOnly() {
  // The remount states MS_NOSUID and MS_NODEV again because a remount sets the mount's flags anew
  // from what it is given.
  if (!mounted_ || ::mount(nullptr, Path().c_str(), nullptr,
                           MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) != 0) {
    ADD_FAILURE() << "cannot make " << Path() << " read-only: " << std::strerror(errno);
  }
}

}  // namespace wexolt::test_support
