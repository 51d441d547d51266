#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/scaled_limit.h"
#include "platform/write_budget.h"

namespace wexolt {

// Inflating one entry stops at a fixed allowance plus a multiple of its compressed size. Deflate
// reaches about 1,000 to 1 only on long runs of one byte; the parts of a real document stay well
// below 256 to 1, so only a crafted entry is cut.
inline constexpr std::uint64_t kInflationBaseBytes = 1ull << 20;
inline constexpr std::uint64_t kInflationBytesPerCompressedByte = 256;

// The most bytes an entry of that compressed size is inflated to; saturates instead of wrapping.
inline std::uint64_t InflationLimitFor(std::uint64_t compressedSize) {
  return platform::ScaledLimit(kInflationBaseBytes, kInflationBytesPerCompressedByte,
                               compressedSize);
}

// What the entries of one package may still put on the disk below the scratch folder: the write
// budget of its input, shared by all of them, so many entries cannot add up to more than one may
// write. It counts what the file system takes rather than bytes: every folder made and every
// entry's file take a block of their own, and a file's data takes whole blocks.
class EntryBudget {
 public:
  // The block a file system gives the least; larger blocks only make a flood cost more here.
  static constexpr std::uint64_t kBlockBytes = 4096;

  // A fresh budget for an input of that size.
  void Reset(std::uint64_t inputSize) {
    left_ = platform::WriteBudgetFor(inputSize) / kBlockBytes * kBlockBytes;
    cut_ = false;
  }

  // The bytes of data that whole blocks left can hold.
  std::uint64_t Left() const { return left_; }
  // Charges data written at whole blocks.
  void Spend(std::uint64_t bytes) { left_ -= std::min(BlocksFor(bytes), left_); }

  // Charges the block of a folder or of an entry's file about to be made; false, noting a cut and
  // spending what is left, when no block is left for it.
  bool TakeBlock() {
    if (left_ < kBlockBytes) {
      left_ = 0;
      NoteCut();
      return false;
    }
    left_ -= kBlockBytes;
    return true;
  }

  // Whether not even one more entry's file fits.
  bool Spent() const { return left_ < kBlockBytes; }

  // Whether an entry was cut short by a limit, budget or inflation, since the last reset.
  bool Cut() const { return cut_; }
  void NoteCut() { cut_ = true; }

 private:
  static std::uint64_t BlocksFor(std::uint64_t bytes) {
    const std::uint64_t rest = bytes % kBlockBytes;
    return rest == 0 || bytes > UINT64_MAX - kBlockBytes ? bytes : bytes + (kBlockBytes - rest);
  }

  std::uint64_t left_ = platform::WriteBudgetFor(0);
  bool cut_ = false;
};

}  // namespace wexolt
