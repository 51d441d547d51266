#include "wordout/word_presence.h"

#include <array>
#include <string>
#include <string_view>

#include "wordout/word_calls.h"

namespace wexolt {

namespace {

// Version texts of the releases before 12.0, compared whole and case-sensitively.
constexpr std::array<std::string_view, 11> kOldWordVersions = {
    "1.0", "1.1", "1.1a", "2.0", "6.0", "7.0", "8.0", "8.5", "9.0", "10.0", "11.0"};

// A server that fails to quit has still answered; the caller goes on.
void QuitQuietly(CWordApplication& word) {
  try {
    QuitWord(word);
  } catch (...) {
  }
}

}  // namespace

bool IsWordInstalled() {
  CWordApplication word;
  if (!word.CreateDispatch(kWordProgId)) {
    return false;
  }
  QuitQuietly(word);
  return true;
}

bool IsOldWord() {
  try {
    CWordApplication word;
    if (!word.CreateDispatch(kWordProgId)) {
      return true;
    }
    const std::string version = word.GetVersion();
    QuitQuietly(word);
    for (const std::string_view old : kOldWordVersions) {
      if (version == old) {
        return true;
      }
    }
    return false;
  } catch (...) {
    return true;
  }
}

}  // namespace wexolt
