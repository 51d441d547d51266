#pragma once

namespace wexolt::test_support {

// Makes every inflate stream set up on this thread while the object lives fail to start, as zlib's
// set-up does when memory runs out. Only in test programs linked with wexolt_inflate_fault, whose
// inflateInit2_ is wrapped.
class InflateInitFault {
 public:
  InflateInitFault();
  ~InflateInitFault();
  InflateInitFault(const InflateInitFault&) = delete;
  InflateInitFault& operator=(const InflateInitFault&) = delete;
};

}  // namespace wexolt::test_support
