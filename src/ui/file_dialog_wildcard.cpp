#include "ui/file_dialog_wildcard.h"

#include <cctype>
#include <string>

namespace wexolt {

wxString FileDialogWildcard(std::string_view filter) {
  std::string wildcard;
  // The fields alternate: a text the user reads, then the patterns it stands for.
  bool inPatterns = false;
  for (const char c : filter) {
    if (c == '|') {
      inPatterns = !inPatterns;
      wildcard += c;
    } else if (inPatterns && std::isalpha(static_cast<unsigned char>(c))) {
      const auto letter = static_cast<unsigned char>(c);
      wildcard += '[';
      wildcard += static_cast<char>(std::tolower(letter));
      wildcard += static_cast<char>(std::toupper(letter));
      wildcard += ']';
    } else {
      wildcard += c;
    }
  }
  return wxString::FromUTF8(wildcard);
}

}  // namespace wexolt
