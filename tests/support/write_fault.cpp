#include "support/write_fault.h"

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The system's writes, as the linker's --wrap hands them to the wrappers.
extern "C" ssize_t __real_write(int descriptor, const void* buffer, std::size_t count);
extern "C" ssize_t __real_pwrite(int descriptor, const void* buffer, std::size_t count,
                                 off_t offset);
extern "C" ssize_t __real_pwrite64(int descriptor, const void* buffer, std::size_t count,
                                   off64_t offset);

namespace wexolt::test_support {
namespace {

struct Room {
  std::size_t left;
  int error;
  std::string folder;  // empty: every file
};

// What this thread may still write while a fault is armed.
thread_local std::optional<Room> room;

// Whether the open file lies on the disk the fault stands for.
bool OnFaultyDisk(int descriptor) {
  if (room->folder.empty()) {
    return true;
  }
  std::array<char, 4096> target{};
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size() - 1);
  const std::string_view path(target.data(), length > 0 ? static_cast<std::size_t>(length) : 0);
  return path.starts_with(room->folder);
}

// How much of a write of count bytes may go out; -1 with errno set when none may.
ssize_t Allowance(std::size_t count) {
  if (room->left == 0 && count > 0) {
    errno = room->error;
    return -1;
  }
  return static_cast<ssize_t>(std::min(count, room->left));
}

void Spend(ssize_t written) {
  if (written > 0) {
    room->left -= static_cast<std::size_t>(written);
  }
}

}  // namespace

WriteFault::WriteFault(std::size_t bytes, int error, std::string folder) : room_(bytes) {
  room = Room{bytes, error == 0 ? ENOSPC : error, std::move(folder)};
}

std::size_t WriteFault::Taken() const { return room_ - room->left; }

WriteFault::~WriteFault() { room.reset(); }

}  // namespace wexolt::test_support

extern "C" ssize_t __wrap_write(int descriptor, const void* buffer, std::size_t count) {
  using namespace wexolt::test_support;
  if (!room || !OnFaultyDisk(descriptor)) {
    return __real_write(descriptor, buffer, count);
  }
  const ssize_t allowed = Allowance(count);
  if (allowed < 0) {
    return -1;
  }
  const ssize_t written = __real_write(descriptor, buffer, static_cast<std::size_t>(allowed));
  Spend(written);
  return written;
}

namespace {

// A positioned write through the system call given; the room is shared with plain writes.
template <typename Offset, typename Call>
ssize_t PositionedWrite(Call call, int descriptor, const void* buffer, std::size_t count,
                        Offset offset) {
  using namespace wexolt::test_support;
  if (!room || !OnFaultyDisk(descriptor)) {
    return call(descriptor, buffer, count, offset);
  }
  const ssize_t allowed = Allowance(count);
  if (allowed < 0) {
    return -1;
  }
  const ssize_t written = call(descriptor, buffer, static_cast<std::size_t>(allowed), offset);
  Spend(written);
  return written;
}

}  // namespace

// With large file offsets the program's pwrite calls are pwrite64's; both are wrapped.
extern "C" ssize_t __wrap_pwrite(int descriptor, const void* buffer, std::size_t count,
                                 off_t offset) {
  return PositionedWrite(__real_pwrite, descriptor, buffer, count, offset);
}

extern "C" ssize_t __wrap_pwrite64(int descriptor, const void* buffer, std::size_t count,
                                   off64_t offset) {
  return PositionedWrite(__real_pwrite64, descriptor, buffer, count, offset);
}
