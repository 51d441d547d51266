/*
 * Grows a file with truncate, which adds a hole rather than written blocks, and measures real disk
 * use from st_blocks, which stat counts in 512-byte units whatever the file system's block size.
 */
#include "support/sparse_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace wexolt::test_support {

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
