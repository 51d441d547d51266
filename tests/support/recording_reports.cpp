/*
 * Pulls the positions out of a recording progress bar's calls, in call order.
 */
#include "support/recording_reports.h"

namespace wexolt::test_support {

std::vector<int> RecordingProgressBar::Positions() const {
  std::vector<int> positions;
  for (const Call& call : calls_) {
    if (call.kind == Call::Kind::kPosition) {
      // For position calls, first holds the position.
      positions.push_back(call.first);
    }
  }
  return positions;
}

}  // namespace wexolt::test_support
