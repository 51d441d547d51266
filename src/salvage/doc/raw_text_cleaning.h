#pragma once

#include <cstddef>
#include <string>

#include "salvage/doc/raw_text_block.h"

namespace wexolt {

// Rewrites the control bytes of the copy's block for reading as text: 7 7 becomes a line feed
// followed by 7, a lone 7 a tab, other controls and bytes above 126 a space. A uniform copy is
// left as it is.
void CleanControlBytes(WorkCopy& copy);

// The same for a block read as Windows-1252 text, whose letters and signs above 126 stay; a
// uniform copy is cleaned too.
void CleanControlBytesKeepingCodePage(WorkCopy& copy);

// Takes every "]", backspace and "~vexta^@204~" out of the text from `from` on, in that order:
// "]" goes first, since it may split the marker.
void RemoveUnwantedText(std::string& text, std::size_t from);

}  // namespace wexolt
