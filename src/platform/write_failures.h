#pragma once

#include <cstdint>

namespace wexolt::platform {

// Every write of this process that could not be finished is counted here, whichever writer met
// it. A writer reports its own failure by result and removes what it left half-written; the
// count lets whoever runs a whole piece of work learn afterwards that the disk filled.
void NoteFailedWrite(int error);

// Marks the counts when made, and tells what failed since.
class WriteFailureWatch {
 public:
  WriteFailureWatch();

  // Whether any write failed since the watch was made: disk full, quota, I/O error.
  bool AnyFailed() const;
  // Whether a write failed for want of room on the disk or in the user's quota.
  bool DiskFilled() const;

 private:
  std::uint64_t failedAtStart_;
  std::uint64_t fullAtStart_;
};

}  // namespace wexolt::platform
