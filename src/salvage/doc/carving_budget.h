#pragma once

#include <cstdint>
#include <string_view>

#include "platform/scaled_limit.h"
#include "platform/write_budget.h"

namespace wexolt {

// What the picture carver may spend on one input, each in proportion to the input's size, so
// that no input makes carving take time or disk out of proportion to it. A real document's
// pictures stay far inside every allowance; only floods of signatures and crafted headers reach
// one, and carving then stops.
struct CarvingBudget {
  explicit CarvingBudget(std::uint64_t inputSize)
      : checkWork(platform::ScaledLimit(kCheckWorkBase, kCheckWorkPerByte, inputSize)),
        carvedBytes(platform::ScaledLimit(kCarvedBytesBase, kCarvedBytesPerByte, inputSize)),
        decodedPixels(platform::ScaledLimit(kDecodedPixelsBase, kDecodedPixelsPerByte, inputSize)),
        storedBytes(platform::WriteBudgetFor(inputSize)) {}

  // Bytes looked at, and pages read, by the checks that run before a hit is carved: a signature
  // hit costs a header read of a few dozen bytes, a sound picture about its own size.
  static constexpr std::uint64_t kCheckWorkBase = 64ull << 20;
  static constexpr std::uint64_t kCheckWorkPerByte = 64;
  // Bytes copied into carved scratch files: one 640 KiB carve for every 2.5 KiB of input.
  static constexpr std::uint64_t kCarvedBytesBase = 64ull << 20;
  static constexpr std::uint64_t kCarvedBytesPerByte = 256;
  // What a carve is charged at least: a conversion costs about the same whatever the picture's
  // size, so a flood of tiny pictures gets no more conversions than when every carve took
  // 640 KiB.
  static constexpr std::uint64_t kMinCarveCharge = 640ull << 10;
  // Pixels of the pictures handed to the image control, as their headers declare them: more
  // than one of the largest pictures decoded, and more than the most compressed real pictures
  // hold per byte.
  static constexpr std::uint64_t kDecodedPixelsBase = 32'000'000;
  static constexpr std::uint64_t kDecodedPixelsPerByte = 32;

  std::uint64_t checkWork;
  std::uint64_t carvedBytes;
  std::uint64_t decodedPixels;
  // Stored pictures count against the write budget that every engine keeps for an input.
  std::uint64_t storedBytes;
};

// The status lines that say carving stopped at a limit.
inline constexpr std::string_view kCarvingWorkLimitLine =
    "Work limit reached: the search for pictures was cut.\r\n";
inline constexpr std::string_view kCarvingOutputLimitLine =
    "Output limit reached: pictures were cut.\r\n";

}  // namespace wexolt
