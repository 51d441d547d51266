#pragma once

#include <cstdint>

#include "platform/file.h"
#include "salvage/word_processor.h"

namespace wexolt {

// Words are runs of letters and digits at least this long, with a letter among them.
inline constexpr std::size_t kShortestCheckedWord = 4;
// Words of a saved document, from its start, looked for in the input: enough to judge it, and the
// cost of a check stays one read of the input whatever the document holds.
inline constexpr std::size_t kCheckedWordLimit = 4096;

// Whether the text that the word processor read from a document it saved for this binary input
// shares enough of its words with the raw text of the input (what its blocks hold as text): at
// least a quarter of them, counted as often as they occur. A blank text passes; any other text
// without words passes only when the raw text has none either.
// The saved text comes piece by piece from nextPiece and is read no further than its sample of
// words needs.
bool SharesWordsWithRawText(const WordProcessor::TextPieces& nextPiece, platform::File& source,
                            std::uint64_t sourceLength);

}  // namespace wexolt
