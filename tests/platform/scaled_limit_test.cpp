#include "platform/scaled_limit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace wexolt::platform {
namespace {

struct LimitCase {
  std::uint64_t base;
  std::uint64_t perUnit;
  std::uint64_t size;
  std::uint32_t unit;
  std::uint64_t expected;
};

TEST(ScaledLimit, IsExactWhereItFitsAndSaturatesWhereItDoesNot) {
  constexpr std::uint64_t kMax = kNoLimit;
  constexpr std::uint32_t kMebibyte = 1024 * 1024;
  constexpr std::uint32_t kLargestUnit = 0xFFFFFFFF;
  const std::vector<LimitCase> cases = {
      {0, 0, 0, 1, 0},
      {64ull << 20, 16, 1000, 1, (64ull << 20) + 16'000},
      // No rate: the base whatever the size.
      {5, 0, kMax, 1, 5},
      {kMax, 16, 0, 1, kMax},
      // The product just fits, and one more unit of size overflows it.
      {0, 16, kMax / 16, 1, kMax - 15},
      {0, 16, kMax / 16 + 1, 1, kMax},
      {0, kMax, kMax, 1, kMax},
      // The product fits and the sum fits with one to spare, or overflows by one.
      {14, 16, kMax / 16, 1, kMax - 1},
      {16, 16, kMax / 16, 1, kMax},
      {kMax, 1, 1, 1, kMax},
      // A rate per unit: fractions round down.
      {30'000, 4'000, kMebibyte / 2, kMebibyte, 32'000},
      {0, 4'000, kMebibyte - 1, kMebibyte, 3'999},
      {0, 3, 1, 2, 1},
      // perUnit x size overflows on its own although the result fits.
      {0, 1ull << 60, 1ull << 19, kMebibyte, 1ull << 59},
      // The remainders of rate and size: (2^60 + 3) x 3 / 4 = 3 x 2^58 + 2.25.
      {0, (1ull << 60) + 3, 3, 4, (3ull << 58) + 2},
      // The largest unit, remainders near it: (u - 1)^2 / u rounds down to u - 2.
      {0, kLargestUnit - 1, kLargestUnit - 1, kLargestUnit, kLargestUnit - 2},
      {7, kMax, kMax, kLargestUnit, kMax},
      {kMax - 2, 1, kMebibyte, kMebibyte, kMax - 1},
  };
  for (const LimitCase& each : cases) {
    EXPECT_EQ(ScaledLimit(each.base, each.perUnit, each.size, each.unit), each.expected)
        << each.base << " + " << each.perUnit << " x " << each.size << " / " << each.unit;
  }
}

}  // namespace
}  // namespace wexolt::platform
