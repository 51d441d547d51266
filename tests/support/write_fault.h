#pragma once

#include <cstddef>
#include <string>

namespace wexolt::test_support {

// Makes writes fail once a given number of bytes went out, as on a disk that fills: the writes
// and positioned writes of this thread share `room` bytes between them, a write that reaches past
// it takes what still fits, and every write after that fails with `error` (ENOSPC unless told).
// With a folder, only files below it lie on that disk; writes elsewhere pass. Only in test
// programs linked with wexolt_write_fault, whose write and pwrite are wrapped; writes inside
// shared libraries are not affected.
class WriteFault {
 public:
  explicit WriteFault(std::size_t room, int error = 0, std::string folder = "");
  ~WriteFault();

  // The bytes the faulty disk took so far.
  std::size_t Taken() const;
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;

 private:
  std::size_t room_;
};

}  // namespace wexolt::test_support
