#pragma once

#include <chrono>
#include <cstdint>

namespace wexolt::platform::office {

// How long a call on the office may take: a base time, more for each MiB of the files the call
// reads, and never more than an upper bound.
struct CallLimit {
  std::chrono::milliseconds base;
  std::chrono::milliseconds perMebibyte;
  std::chrono::milliseconds upperBound;

  std::chrono::milliseconds For(std::uint64_t inputBytes) const;
};

}  // namespace wexolt::platform::office
