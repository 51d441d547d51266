#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "platform/write_budget.h"

namespace wexolt {

// Inflating one entry stops at a fixed allowance plus a multiple of its compressed size. Deflate
// reaches about 1,000 to 1 only on long runs of one byte; the parts of a real document stay well
// below 256 to 1, so only a crafted entry is cut.
inline constexpr std::uint64_t kInflationBaseBytes = 1ull << 20;
inline constexpr std::uint64_t kInflationBytesPerCompressedByte = 256;

// The most bytes an entry of that compressed size is inflated to; saturates instead of wrapping.
inline std::uint64_t InflationLimitFor(std::uint64_t compressedSize) {
  std::uint64_t scaled = 0;
  std::uint64_t limit = 0;
  if (__builtin_mul_overflow(compressedSize, kInflationBytesPerCompressedByte, &scaled) ||
      __builtin_add_overflow(scaled, kInflationBaseBytes, &limit)) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return limit;
}

// What the entries of one package may still write into the scratch folder: the write budget of
// its input, shared by all of them, so many entries cannot add up to more than one may write.
class EntryBudget {
 public:
  // A fresh budget for an input of that size.
  void Reset(std::uint64_t inputSize) {
    left_ = platform::WriteBudgetFor(inputSize);
    cut_ = false;
  }

  std::uint64_t Left() const { return left_; }
  void Spend(std::uint64_t bytes) { left_ -= std::min(bytes, left_); }

  // Whether an entry was cut short by a limit, budget or inflation, since the last reset.
  bool Cut() const { return cut_; }
  void NoteCut() { cut_ = true; }

 private:
  std::uint64_t left_ = platform::WriteBudgetFor(0);
  bool cut_ = false;
};

}  // namespace wexolt
