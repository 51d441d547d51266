// The check of a document saved for a binary input: its words must be found in the input's raw
// text, or the word processor read something that is not in the file.

#include "salvage/doc/saved_text_check.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/stream_window.h"
#include "platform/text_encoding.h"
#include "salvage/doc/raw_text_extraction.h"
#include "salvage/doc/table_sector_shape.h"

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

// Splits UTF-8 text into words, fed piece by piece; a word, and a character, may run on into the
// next piece.
class WordReader {
 public:
  template <typename Visit>
  void Feed(std::string_view text, Visit&& visit) {
    if (!held_.empty()) {
      // The character begun at the end of the last piece takes its continuation bytes from here.
      while (held_.size() < SequenceLength(held_[0]) && !text.empty() &&
             IsContinuation(text[0])) {
        held_ += text[0];
        text.remove_prefix(1);
      }
      if (held_.size() < SequenceLength(held_[0]) && text.empty()) {
        return;
      }
      FeedWhole(std::exchange(held_, std::string()), visit);
    }
    const std::size_t tail = UnfinishedTail(text);
    held_.assign(text.substr(tail));
    FeedWhole(text.substr(0, tail), visit);
  }

  template <typename Visit>
  void Finish(Visit&& visit) {
    FeedWhole(std::exchange(held_, std::string()), visit);
    EndWord(visit);
  }

 private:
  template <typename Visit>
  void FeedWhole(std::string_view text, Visit&& visit) {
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
      EndWord(visit);
    }
  }

  template <typename Visit>
  void EndWord(Visit&& visit) {
    // Numbers say little: tables and binary data are full of them.
    if (length_ >= kShortestCheckedWord && hasLetter_) {
      visit(word_);
    }
    word_.clear();
    length_ = 0;
    hasLetter_ = false;
  }

  static bool IsContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
  }

  // The bytes a sequence with this lead byte takes; 1 for any byte that leads none.
  static std::size_t SequenceLength(char byte) {
    const auto lead = static_cast<unsigned char>(byte);
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 1;
  }

  // Where a sequence starts that the end of the text cuts short, or the text's size.
  static std::size_t UnfinishedTail(std::string_view text) {
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
      const char byte = text[text.size() - back];
      if (IsContinuation(byte)) continue;
      return SequenceLength(byte) > back ? text.size() - back : text.size();
    }
    return text.size();
  }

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
  // The start of a character that the last piece cut short.
  std::string held_;
};

// Hands each word of the input's raw text to visit, block by block in the windows every read of
// the input takes, until done says so. The printable runs of binary blocks count too: a short
// document's text may share a block with its binary data.
template <typename Visit, typename Done>
void ForEachRawTextWord(platform::File& source, std::uint64_t sourceLength, Visit&& visit,
                        Done&& done) {
  std::vector<std::uint8_t> window(platform::kStreamWindow);
  const std::uint64_t sectors = SectorsAfterHeader(sourceLength);
  WordReader words;
  for (std::uint64_t offset = 0; offset + kRawTextBlockSize <= sourceLength && !done();
       offset += window.size()) {
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>(window.size(), sourceLength - offset));
    const std::size_t read = source.ReadAt(offset, window.data(), count);
    for (std::size_t block = 0; block + kRawTextBlockSize <= read; block += kRawTextBlockSize) {
      words.Feed(ExtractBlockText(RawTextBlock(window.data() + block, kRawTextBlockSize),
                                  RawTextMode::kWithBinaryRuns, sectors),
                 visit);
    }
  }
  words.Finish(visit);
}

}  // namespace

bool SharesWordsWithRawText(const WordProcessor::TextPieces& nextPiece, platform::File& source,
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
  // Once the sample is full the rest of the text can change nothing: it is neither blank nor
  // without words.
  bool blank = true;
  std::string piece;
  while (total < kCheckedWordLimit && nextPiece(&piece)) {
    blank = blank && std::all_of(piece.begin(), piece.end(), [](char c) {
              return static_cast<unsigned char>(c) <= ' ';
            });
    savedWords.Feed(piece, collect);
  }
  piece = std::string();
  savedWords.Finish(collect);

  // A blank text shows nothing that is not in the file: a document of pictures, say. Any other
  // text without words holds none of the input's, unless the input has none either.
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
