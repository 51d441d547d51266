#include "platform/office/call_limit.h"

#include <algorithm>

namespace wexolt::platform::office {

namespace {

constexpr long double kMebibyte = 1024.0L * 1024.0L;

}  // namespace

std::chrono::milliseconds CallLimit::For(std::uint64_t inputBytes) const {
  // In long double, so that no file size overflows the sum.
  const long double grown = static_cast<long double>(base.count()) +
                            static_cast<long double>(perMebibyte.count()) *
                                static_cast<long double>(inputBytes) / kMebibyte;
  return std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(
      std::min(grown, static_cast<long double>(upperBound.count()))));
}

}  // namespace wexolt::platform::office
