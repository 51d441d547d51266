#pragma once

#include <chrono>

namespace wexolt::platform {

// A moment of Coordinated Universal Time broken into calendar fields.
struct UtcDateTime {
  int year = 1970;
  int month = 1;      // 1 to 12
  int day = 1;        // 1 to 31
  int dayOfWeek = 4;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;

  friend bool operator==(const UtcDateTime&, const UtcDateTime&) = default;
};

// The calendar fields of a point on the system clock.
UtcDateTime ToUtcDateTime(std::chrono::system_clock::time_point moment);

// Tells the current UTC time; tests pass a clock of their own.
class UtcClock {
 public:
  virtual ~UtcClock() = default;
  virtual UtcDateTime Now() const = 0;
};

// The clock that reads the system time.
const UtcClock& SystemUtcClock();

}  // namespace wexolt::platform
