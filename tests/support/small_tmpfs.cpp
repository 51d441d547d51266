/*
 * Mounts a tmpfs limited to the given size string over a fresh scratch folder, unmounting it on
 * destruction only when the mount succeeded.
 */
#include "support/small_tmpfs.h"

#include <sys/mount.h>

namespace wexolt::test_support {

SmallTmpfs::SmallTmpfs(const std::string& size) {
  mounted_ = ::mount("tmpfs", folder_.Path().c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
}

SmallTmpfs::~SmallTmpfs() {
  if (mounted_) {
    ::umount(folder_.Path().c_str());
  }
}

}  // namespace wexolt::test_support
