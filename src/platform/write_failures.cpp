/*
 * Counts failed writes in two counters shared by the whole process. Each watch records both counts
 * when it is made and compares them later, so it sees failures from any thread since that moment.
 */
#include "platform/write_failures.h"

#include <atomic>
#include <cerrno>

namespace wexolt::platform {

namespace {

std::atomic<std::uint64_t> failedWrites{0};
std::atomic<std::uint64_t> writesWithoutRoom{0};

}  // namespace

void NoteFailedWrite(int error) {
  failedWrites.fetch_add(1, std::memory_order_relaxed);
  // Every failure is counted once; a full disk or quota also counts as a failure for want of room.
  if (error == ENOSPC || error == EDQUOT) {
    writesWithoutRoom.fetch_add(1, std::memory_order_relaxed);
  }
}

WriteFailureWatch::WriteFailureWatch()
    : failedAtStart_(failedWrites.load(std::memory_order_relaxed)),
      fullAtStart_(writesWithoutRoom.load(std::memory_order_relaxed)) {}

bool WriteFailureWatch::AnyFailed() const {
  return failedWrites.load(std::memory_order_relaxed) != failedAtStart_;
}

bool WriteFailureWatch::DiskFilled() const {
  return writesWithoutRoom.load(std::memory_order_relaxed) != fullAtStart_;
}

}  // namespace wexolt::platform
