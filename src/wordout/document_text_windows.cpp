#include "wordout/document_text_windows.h"

#include <limits>

namespace wexolt {

using platform::Variant;
using namespace platform::word_members;

bool DocumentTextWindows::Next(std::string* piece) {
  if (ended_) {
    return false;
  }
  // Positions are 32-bit: a text longer than they count ends where they do.
  const std::int32_t end =
      start_ > std::numeric_limits<std::int32_t>::max() - windowCharacters_
          ? std::numeric_limits<std::int32_t>::max()
          : start_ + windowCharacters_;
  VariantArguments<2> arguments = OmittedArguments<2>();
  SetArgument(arguments, document::kRangeStartPosition, Variant::I4(start_));
  SetArgument(arguments, document::kRangeEndPosition, Variant::I4(end));
  CWordRange range = document_.Range(arguments);
  *piece = range.GetText();
  const std::int32_t reached = range.GetEnd();
  // A range is held to the end of the text: one that falls short of its window is the last.
  ended_ = reached < end || end == std::numeric_limits<std::int32_t>::max();
  start_ = reached;
  return true;
}

}  // namespace wexolt
