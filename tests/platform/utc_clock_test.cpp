#include "platform/utc_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <tuple>

namespace wexolt::platform {

// Lets a failed comparison print the fields instead of raw bytes.
void PrintTo(const UtcDateTime& t, std::ostream* out) {
  *out << t.year << '-' << t.month << '-' << t.day << ' ' << t.hour << ':' << t.minute << ':'
       << t.second << '.' << t.millisecond << " weekday " << t.dayOfWeek;
}

namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::system_clock;

system_clock::time_point AtMilliseconds(std::int64_t sinceEpoch) {
  return system_clock::time_point(milliseconds(sinceEpoch));
}

// Chronological order of two readings; the weekday follows from the date.
auto Chronological(const UtcDateTime& t) {
  return std::tuple(t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond);
}

// A local time zone far from UTC (five and a half hours ahead, no database needed), so that a
// conversion to local time instead of UTC shows in the results.
class UtcClockTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const char* zone = std::getenv("TZ")) savedZone_ = zone;
    setenv("TZ", "XST-5:30", 1);
    tzset();
  }
  void TearDown() override {
    if (savedZone_) {
      setenv("TZ", savedZone_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> savedZone_;
};

struct KnownInstant {
  const char* what;
  system_clock::time_point moment;
  UtcDateTime expected;  // year, month, day, weekday, hour, minute, second, millisecond
};

TEST_F(UtcClockTest, BreaksKnownInstantsIntoFields) {
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  const KnownInstant cases[] = {
      {"epoch, a Thursday", AtMilliseconds(0), {1970, 1, 1, 4, 0, 0, 0, 0}},
      {"leap day", AtMilliseconds(1709210096789), {2024, 2, 29, 4, 12, 34, 56, 789}},
      {"last millisecond of 2000", AtMilliseconds(978307199999),
       {2000, 12, 31, 0, 23, 59, 59, 999}},
      {"first moment of 2001", AtMilliseconds(978307200000), {2001, 1, 1, 1, 0, 0, 0, 0}},
      {"sub-millisecond part dropped",
       system_clock::time_point(std::chrono::seconds(1) + nanoseconds(999'999'999)),
       {1970, 1, 1, 4, 0, 0, 1, 999}},
      {"one millisecond before the epoch", AtMilliseconds(-1), {1969, 12, 31, 3, 23, 59, 59, 999}},
      {"one nanosecond before the epoch", system_clock::time_point(nanoseconds(-1)),
       {1969, 12, 31, 3, 23, 59, 59, 999}},
      {"before 1970 with milliseconds", AtMilliseconds(-14182939750),
       {1969, 7, 20, 0, 20, 17, 40, 250}},
      {"earliest point of the clock", system_clock::time_point(nanoseconds(kMin)),
       {1677, 9, 21, 2, 0, 12, 43, 145}},
      {"latest point of the clock", system_clock::time_point(nanoseconds(kMax)),
       {2262, 4, 11, 5, 23, 47, 16, 854}},
  };
  for (const KnownInstant& c : cases) {
    EXPECT_EQ(ToUtcDateTime(c.moment), c.expected) << c.what;
  }
}

TEST_F(UtcClockTest, SystemClockReadsTheCurrentTime) {
  const UtcDateTime before = ToUtcDateTime(system_clock::now());
  const UtcDateTime now = SystemUtcClock().Now();
  const UtcDateTime after = ToUtcDateTime(system_clock::now());
  EXPECT_LE(Chronological(before), Chronological(now));
  EXPECT_LE(Chronological(now), Chronological(after));
}

// The worker thread and the window thread must read the same clock, not one each.
TEST(UtcClock, SystemClockIsOneObjectForTheProcess) {
  const UtcClock* seenByAnotherThread = nullptr;
  std::thread([&] { seenByAnotherThread = &SystemUtcClock(); }).join();
  EXPECT_EQ(seenByAnotherThread, &SystemUtcClock());
}

}  // namespace
}  // namespace wexolt::platform
