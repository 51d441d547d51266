// The check of a document saved for a binary input: its words must be found in the input's raw
// text, or the word processor read something that is not in the file.

#include "salvage/doc/saved_text_check.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/stream_window.h"
#include "platform/text_encoding.h"
#include "salvage/doc/raw_text_extraction.h"

namespace wexolt {

namespace {

constexpr char32_t kNoCharacter = 0xFFFD;
constexpr std::size_t kLongestWordBytes = 256;

// Letters and digits of the scripts a document may hold; punctuation, symbols and controls part
// words.
bool IsWordCharacter(char32_t c) {
  if (c < 0x80) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  if (c < 0xC0 || c == 0xD7 || c == 0xF7) {
    return false;
  }
  const bool punctuation = (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) ||
                           (c >= 0xD800 && c <= 0xF8FF) || c >= 0xFE00;
  return !punctuation;
}

// Upper case of the first code page folded to lower case, so that a heading in capitals matches.
char32_t Folded(char32_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
    return c + 0x20;
  }
  return c;
}

// Splits UTF-8 text into words, fed piece by piece; a word may run on into the next piece.
class WordReader {
 public:
  template <typename Visit>
  void Feed(std::string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size();) {
      const char32_t c = Decode(text, &i);
      if (IsWordCharacter(c)) {
        // A run longer than any word is compared by its head, so that memory stays flat.
        if (word_.size() < kLongestWordBytes) {
          platform::AppendUtf8(word_, Folded(c));
        }
        ++length_;
        hasLetter_ = hasLetter_ || c > '9';
        continue;
      }
      Finish(visit);
    }
  }

  template <typename Visit>
  void Finish(Visit&& visit) {
    // Numbers say little: tables and binary data are full of them.
    if (length_ >= kShortestCheckedWord && hasLetter_) {
      visit(word_);
    }
    word_.clear();
    length_ = 0;
    hasLetter_ = false;
  }

 private:
  // The code point at *at, moving *at past it; a malformed sequence is one byte of no character.
  static char32_t Decode(std::string_view text, std::size_t* at) {
    const auto lead = static_cast<unsigned char>(text[*at]);
    ++*at;
    if (lead < 0x80) {
      return lead;
    }
    std::size_t extra = 0;
    char32_t c = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1;
      c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2;
      c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3;
      c = lead & 0x07;
    } else {
      return kNoCharacter;
    }
    if (*at + extra > text.size()) {
      return kNoCharacter;
    }
    for (std::size_t k = 0; k < extra; ++k) {
      const auto next = static_cast<unsigned char>(text[*at + k]);
      if ((next & 0xC0) != 0x80) {
        return kNoCharacter;
      }
      c = (c << 6) | (next & 0x3F);
    }
    *at += extra;
    return c;
  }

  std::string word_;
  std::size_t length_ = 0;
  bool hasLetter_ = false;
};

// Hands each word of the input's raw text to visit, block by block in the windows every read of
// the input takes, until done says so. The printable runs of binary blocks count too: a short
// document's text may share a block with its binary data.
template <typename Visit, typename Done>
void ForEachRawTextWord(platform::File& source, std::uint64_t sourceLength, Visit&& visit,
                        Done&& done) {
  std::vector<std::uint8_t> window(platform::kStreamWindow);
  WordReader words;
  for (std::uint64_t offset = 0; offset + kRawTextBlockSize <= sourceLength && !done();
       offset += window.size()) {
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(window.size(), sourceLength - offset));
    const std::size_t read = source.ReadAt(offset, window.data(), count);
    for (std::size_t block = 0; block + kRawTextBlockSize <= read; block += kRawTextBlockSize) {
      words.Feed(ExtractBlockText(RawTextBlock(window.data() + block, kRawTextBlockSize), 1),
                 visit);
    }
  }
  words.Finish(visit);
}

}  // namespace

bool SharesWordsWithRawText(std::string_view savedText, platform::File& source,
                            std::uint64_t sourceLength) {
  // Each distinct word of the sample with the number of times it occurs there.
  std::unordered_map<std::string, std::size_t> sought;
  std::size_t total = 0;
  WordReader savedWords;
  const auto collect = [&](const std::string& word) {
    if (total < kCheckedWordLimit) {
      ++sought[word];
      ++total;
    }
  };
  savedWords.Feed(savedText, collect);
  savedWords.Finish(collect);

  // A blank text shows nothing that is not in the file: a document of pictures, say. Any other
  // text without words holds none of the input's, unless the input has none either.
  const bool blank = std::all_of(savedText.begin(), savedText.end(),
                                 [](char c) { return static_cast<unsigned char>(c) <= ' '; });
  if (blank) {
    return true;
  }
  if (total == 0) {
    bool rawTextHasWords = false;
    ForEachRawTextWord(
        source, sourceLength, [&](const std::string&) { rawTextHasWords = true; },
        [&] { return rawTextHasWords; });
    return !rawTextHasWords;
  }
  std::size_t found = 0;
  const auto enoughFound = [&] { return 4 * found >= total; };
  ForEachRawTextWord(
      source, sourceLength,
      [&](const std::string& word) {
        const auto entry = sought.find(word);
        if (entry != sought.end()) {
          found += entry->second;
          sought.erase(entry);
        }
      },
      enoughFound);
  return enoughFound();
}

}  // namespace wexolt
