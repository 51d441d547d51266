/*
 * Holds the fixed list of file-name stems that tests run over, both non-UTF-8 and UTF-8, and a
 * plain substring replacer.
 */
#include "support/file_name_bytes.h"

namespace wexolt::test_support {

const std::vector<FileNameBytes>& FileNameBytesCases() {
  // Built once on the first call and returned by reference after that.
  static const std::vector<FileNameBytes> cases = {
      {"0xFF alone", "\xFF"},
      {"0xFE alone", "\xFE"},
      {"Latin-1 accents", "caf\xE9 na\xEFve"},
      {"lone continuation byte", "a\x80z"},
      {"overlong slash", "up\xC0\xAF" "down"},
      {"encoded surrogate", "half\xED\xA0\x80"},
      {"cut two-byte sequence", "cut\xC3"},
      {"two-byte characters", "caf\xC3\xA9 na\xC3\xAFve"},
      {"three-byte characters", "\xE6\x96\x87\xE6\x9B\xB8"},
      {"four-byte character", "page\xF0\x9F\x93\x84"},
  };
  return cases;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again: ReplaceAll("aa", "a", "aa") gives "aaaa".
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace wexolt::test_support
