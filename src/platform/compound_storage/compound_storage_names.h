#pragma once

#include <string>
#include <string_view>

namespace wexolt::platform::storage_internal {

// Names of compound-file entries: UTF-16, at most 31 characters, compared without regard to
// letter case.

// The UTF-16 form of a UTF-8 entry name; false when it is empty, malformed, longer than 31
// characters or holds a character names may not hold ("/", "\", ":", "!").
bool EntryNameFromUtf8(std::string_view utf8, std::u16string* name);

// The simple upper-case form of one UTF-16 unit; units without one come back unchanged.
char16_t UpperCaseUnit(char16_t unit);

// The order of names in a storage's tree: shorter names first, then unit by unit upper-cased.
// Negative, zero or positive as a sorts before, with or after b.
int CompareEntryNames(std::u16string_view a, std::u16string_view b);

}  // namespace wexolt::platform::storage_internal
