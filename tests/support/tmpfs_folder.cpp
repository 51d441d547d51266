/*
 * Mounts a size-limited, owner-only tmpfs over a fresh scratch folder for the object's lifetime,
 * reporting a failed mount as a test failure and detaching it on destruction; it also grows files
 * by holes and reads their allocated bytes.
 */
#include "support/tmpfs_folder.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace wexolt::test_support {

TmpfsFolder::TmpfsFolder(std::uint64_t bytes) {
  // For 65536 bytes this gives "size=65536,mode=0700": the mount holds at most that many bytes and
  // only its owner may enter it.
  const std::string options = "size=" + std::to_string(bytes) + ",mode=0700";
  mounted_ = ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                     options.c_str()) == 0;
  if (!mounted_) {
    ADD_FAILURE() << "cannot mount a tmpfs on " << folder_.Path() << ": " << std::strerror(errno);
  }
}

TmpfsFolder::~TmpfsFolder() {
  if (mounted_) {
    ::umount2(folder_.Path().c_str(), MNT_DETACH);
  }
}

void AppendHole(const std::string& path, std::uint64_t bytes) {
  struct stat status {};
  ASSERT_EQ(::stat(path.c_str(), &status), 0) << path;
  ASSERT_EQ(::truncate(path.c_str(), status.st_size + static_cast<off_t>(bytes)), 0) << path;
}

std::uint64_t DiskBytesOf(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::uint64_t>(status.st_blocks) * 512
                                            : 0;
}

}  // namespace wexolt::test_support
