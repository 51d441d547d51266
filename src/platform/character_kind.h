#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace wexolt::platform {

// How a character stands in written text of any script.
enum class CharacterKind : std::uint8_t {
  kNotText,      // a control, a surrogate, a private-use or unassigned code point
  kSpace,        // white space: tab, line and page breaks, the spaces of every width
  kPunctuation,  // punctuation and symbols
  kWord,         // letters, digits and combining marks
};

// The kind of a code point. Whole blocks of the code space are judged at once: a script's block
// counts as letters throughout, its few punctuation marks and unassigned places included.
CharacterKind KindOfCharacter(char32_t codePoint);

// The kinds of the basic plane by code point, for judging many characters in a row. Surrogates
// are not text here, paired or not.
inline constexpr std::size_t kBasicPlaneSize = 0x10000;
const std::array<CharacterKind, kBasicPlaneSize>& BasicPlaneKinds();

}  // namespace wexolt::platform
