#pragma once

#include <string_view>

#include "salvage/doc/raw_text_block.h"

namespace wexolt {

// Compressed data (deflate streams of a package, pictures) read as text is noise. These judge a
// block that way: by how evenly it spreads over the byte values, and by whether the printable
// runs taken from it hold words.

// True when the block's bytes carry 7 bits or more of entropy each: compressed or encrypted
// data. Meant for blocks that are not plainly text: UTF-16 ideographs spread as widely.
bool HasCompressedByteSpread(RawTextBlock block);

// True when the runs (ASCII) read as words: at least three letter sequences of five letters or
// more, written in one case or capitalised, which hold a third or more of all the runs' letters.
// The printable runs of random bytes almost never do.
bool RunsReadAsWords(std::string_view runs);

}  // namespace wexolt
