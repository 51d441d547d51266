#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/report_windows.h"

namespace wexolt::test_support {

// A status window that keeps every text it was given, in order.
class RecordingStatusWindow final : public platform::StatusWindow {
 public:
  void SetText(std::string_view text) override { texts_.emplace_back(text); }
  std::string GetText() const override { return texts_.empty() ? std::string() : texts_.back(); }
  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  std::vector<std::string> texts_;
};

// A progress bar that keeps every call it received, in order.
class RecordingProgressBar final : public platform::ProgressBar {
 public:
  struct Call {
    enum class Kind { kRange, kPosition, kStep } kind;
    int first = 0;   // lower bound or position
    int second = 0;  // upper bound
    friend bool operator==(const Call&, const Call&) = default;
  };

  void SetRange(int lower, int upper) override { calls_.push_back({Call::Kind::kRange, lower, upper}); }
  void SetPosition(int position) override { calls_.push_back({Call::Kind::kPosition, position, 0}); }
  void StepIt() override { calls_.push_back({Call::Kind::kStep, 0, 0}); }

  const std::vector<Call>& Calls() const { return calls_; }
  // The positions set, in order, leaving out ranges and steps.
  std::vector<int> Positions() const;

 private:
  std::vector<Call> calls_;
};

}  // namespace wexolt::test_support
