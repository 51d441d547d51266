#include "platform/utc_clock.h"

#include <ctime>

namespace wexolt::platform {

namespace {

class SystemClock final : public UtcClock {
 public:
  UtcDateTime Now() const override { return ToUtcDateTime(std::chrono::system_clock::now()); }
};

}  // namespace

UtcDateTime ToUtcDateTime(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  // Floor, not truncate: a moment before 1970 lies in the second before its truncated count.
  // Working in milliseconds keeps the sums inside the range even at the clock's extremes.
  const milliseconds sinceEpoch = floor<milliseconds>(moment.time_since_epoch());
  const seconds wholeSeconds = floor<seconds>(sinceEpoch);
  const milliseconds millisecondsPast = sinceEpoch - wholeSeconds;
  const auto secondsSinceEpoch = static_cast<std::time_t>(wholeSeconds.count());
  std::tm fields{};
  // Cannot fail for the clock's range with a 64-bit time_t; the epoch beats undefined fields.
  if (gmtime_r(&secondsSinceEpoch, &fields) == nullptr) return UtcDateTime{};
  UtcDateTime result;
  result.year = fields.tm_year + 1900;
  result.month = fields.tm_mon + 1;
  result.day = fields.tm_mday;
  result.dayOfWeek = fields.tm_wday;
  result.hour = fields.tm_hour;
  result.minute = fields.tm_min;
  result.second = fields.tm_sec;
  result.millisecond = static_cast<int>(millisecondsPast.count());
  return result;
}

const UtcClock& SystemUtcClock() {
  static const SystemClock clock;
  return clock;
}

}  // namespace wexolt::platform
