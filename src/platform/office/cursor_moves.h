#pragma once

#include <cstddef>

#include <com/sun/star/text/XText.hpp>
#include <com/sun/star/text/XTextCursor.hpp>

#include "platform/office/uno_connection.h"

namespace wexolt::platform::office {

// Moves the cursor right by any number of characters, as far as the text goes, expanding its
// selection or not; how far it moved. The office's cursor takes at most a 16-bit count at a time.
std::size_t GoRight(css::text::XText& text, css::text::XTextCursor& cursor, std::size_t count,
                    bool expand);

}  // namespace wexolt::platform::office
