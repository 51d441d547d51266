#pragma once

#include <cstdint>
#include <string>

#include "wordout/word_wrappers.h"

namespace wexolt {

// Characters of a document's text fetched by one call: a large document's text never comes whole.
inline constexpr std::int32_t kTextWindowCharacters = 256 * 1024;

// A document's text, read window by window through ranges of its body, from the start.
class DocumentTextWindows {
 public:
  explicit DocumentTextWindows(CWordDocument& document,
                               std::int32_t windowCharacters = kTextWindowCharacters)
      : document_(document), windowCharacters_(windowCharacters) {}

  // The next window's text in *piece; false once the text has ended. A failing call raises.
  bool Next(std::string* piece);

 private:
  CWordDocument& document_;
  std::int32_t windowCharacters_;
  std::int32_t start_ = 0;
  bool ended_ = false;
};

}  // namespace wexolt
