/*
 * Works out a call's time limit as the base time plus the per-MiB time scaled by the input bytes.
 * The result is capped to what milliseconds can hold and then to the upper bound.
 */
#include "platform/office/call_limit.h"

#include <algorithm>
#include <limits>

#include "platform/scaled_limit.h"

namespace wexolt::platform::office {

namespace {

constexpr std::uint32_t kMebibyte = 1024 * 1024;

// A negative setting counts as none.
std::uint64_t Milliseconds(std::chrono::milliseconds duration) {
  // A negative count becomes zero before the conversion to unsigned, so it cannot wrap to a huge
  // value.
  return static_cast<std::uint64_t>(std::max<std::chrono::milliseconds::rep>(duration.count(), 0));
}

}  // namespace

std::chrono::milliseconds CallLimit::For(std::uint64_t inputBytes) const {
  using Rep = std::chrono::milliseconds::rep;
  const std::uint64_t grown =
      ScaledLimit(Milliseconds(base), Milliseconds(perMebibyte), inputBytes, kMebibyte);
  // The unsigned result may exceed the signed count type, so it is capped before the conversion to
  // keep it from turning negative.
  const std::uint64_t longest = std::numeric_limits<Rep>::max();
  const std::chrono::milliseconds limit(static_cast<Rep>(std::min(grown, longest)));
  // The upper bound holds even when the base alone is longer.
  return std::min(limit, upperBound);
}

}  // namespace wexolt::platform::office
