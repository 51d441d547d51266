#pragma once

#include <string>
#include <string_view>

namespace wexolt::platform {

// The status text of a running job. The engines set it, and read it back to append a line.
class StatusWindow {
 public:
  virtual ~StatusWindow() = default;
  virtual void SetText(std::string_view text) = 0;
  virtual std::string GetText() const = 0;
};

// The progress bar of a running job: a range, a position in it, and single steps.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual void SetRange(int lower, int upper) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void StepIt() = 0;
};

}  // namespace wexolt::platform
