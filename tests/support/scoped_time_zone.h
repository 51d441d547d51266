#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wexolt::test_support {

// Sets the local time zone for one test and puts the previous one back. Only the variable is
// set: the code under test must follow TZ as it is now, not a zone the C library read earlier.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* previous = std::getenv("TZ")) {
      previous_ = previous;
    }
    ::setenv("TZ", zone, 1);
  }
  ~ScopedTimeZone() {
    if (previous_) {
      ::setenv("TZ", previous_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace wexolt::test_support
