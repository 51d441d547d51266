#pragma once

#include <cstdint>
#include <span>

namespace wexolt::resources {

// The built-in blank Word 97-2003 document into which salvaged streams are written: 27,136 bytes,
// made by res/blank_document/make_blank_document.py.
std::span<const std::uint8_t> BlankDocument();

}  // namespace wexolt::resources
