#include "support/read_fault.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <optional>

// The system's read, as the linker's --wrap=read hands it to the wrapper.
extern "C" ssize_t __real_read(int descriptor, void* buffer, std::size_t count);

namespace wexolt::test_support {
namespace {

// What this thread may still read while a fault is armed.
thread_local std::optional<std::size_t> readLeft;

}  // namespace

ReadFault::ReadFault(std::size_t bytes) { readLeft = bytes; }

ReadFault::~ReadFault() { readLeft.reset(); }

}  // namespace wexolt::test_support

extern "C" ssize_t __wrap_read(int descriptor, void* buffer, std::size_t count) {
  using wexolt::test_support::readLeft;
  if (!readLeft) {
    return __real_read(descriptor, buffer, count);
  }
  if (*readLeft == 0 && count > 0) {
    errno = EIO;
    return -1;
  }
  const ssize_t got = __real_read(descriptor, buffer, std::min(count, *readLeft));
  if (got > 0) {
    *readLeft -= static_cast<std::size_t>(got);
  }
  return got;
}
