#pragma once

#include <cstddef>

namespace wexolt::test_support {

// Makes reads fail part way through, as on a failing disk, for as long as the object lives: the
// reads of this thread get the first `bytes` bytes between them, then fail with an I/O error.
// Only in test programs linked with wexolt_read_fault, whose read is wrapped; reads inside
// shared libraries are not affected.
class ReadFault {
 public:
  explicit ReadFault(std::size_t bytes);
  ~ReadFault();
  ReadFault(const ReadFault&) = delete;
  ReadFault& operator=(const ReadFault&) = delete;
};

}  // namespace wexolt::test_support
