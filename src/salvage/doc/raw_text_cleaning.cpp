#include "salvage/doc/raw_text_cleaning.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "platform/character_kind.h"
#include "platform/text_encoding.h"

namespace wexolt {

namespace {

using namespace text_bytes;

// Taken out of every block text wherever it stands.
constexpr std::string_view kMarker = "~vexta^@204~";

RawTextBlock BlockOf(const WorkCopy& copy) {
  return std::span<const std::uint8_t, kWorkCopySize>(copy).first<kRawTextBlockSize>();
}

constexpr bool StaysInText(std::uint8_t byte) {
  return byte == 0 || byte == kTab || byte == kLineFeed || byte == kVerticalTab ||
         byte == kCarriageReturn || (byte >= kSpace && byte <= kLastPrintable);
}

// How each byte of a copy is rewritten, the bell aside: kept, or a space.
using CleaningTable = std::array<std::uint8_t, 256>;

CleaningTable MakeCleaningTable(bool keepAboveAscii) {
  CleaningTable table{};
  for (std::size_t byte = 0; byte < table.size(); ++byte) {
    const auto value = static_cast<std::uint8_t>(byte);
    const bool textAboveAscii =
        value > kLastPrintable && platform::KindOfCharacter(platform::Windows1252CodePoint(value)) !=
                                      platform::CharacterKind::kNotText;
    const bool kept = StaysInText(value) || value == kBell || (keepAboveAscii && textAboveAscii);
    table[byte] = kept ? value : kSpace;
  }
  return table;
}

// Controls and every byte above 126 become spaces.
const CleaningTable& AsciiCleaning() {
  static const CleaningTable table = MakeCleaningTable(false);
  return table;
}

// Controls become spaces; the letters and signs of the code page above 126 stay.
const CleaningTable& Windows1252Cleaning() {
  static const CleaningTable table = MakeCleaningTable(true);
  return table;
}

// Rewrites every byte by the table, then the bells from the left, since a bell pair is judged by
// the byte after the first bell as it was.
void CleanControls(WorkCopy& copy, const CleaningTable& table) {
  const bool hasBell = std::memchr(copy.data(), kBell, kRawTextBlockSize) != nullptr;
  for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
    copy[i] = table[copy[i]];
  }
  if (!hasBell) {
    return;
  }
  for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
    if (copy[i] == kBell) {
      // At the last byte the one after it is the first zero past the block.
      if (copy[i + 1] == kBell) {
        copy[i] = kLineFeed;
        ++i;  // the second 7 stays as it is
      } else {
        copy[i] = kTab;
      }
    }
  }
}

// Removes every occurrence of part in one pass from left to right.
void RemoveEvery(std::string& text, std::string_view part) {
  std::string kept;
  kept.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.compare(at, part.size(), part) == 0) {
      at += part.size();
    } else {
      kept += text[at++];
    }
  }
  text = std::move(kept);
}

}  // namespace

void CleanControlBytes(WorkCopy& copy) {
  if (IsUniformBlock(BlockOf(copy))) {
    return;
  }
  CleanControls(copy, AsciiCleaning());
}

void CleanControlBytesKeepingCodePage(WorkCopy& copy) {
  CleanControls(copy, Windows1252Cleaning());
}

void RemoveUnwantedText(std::string& text, std::size_t from) {
  const std::string_view tail = std::string_view(text).substr(from);
  // The marker starts with "~": without any of these three there is nothing to take out.
  if (tail.find(']') == std::string_view::npos && tail.find('\b') == std::string_view::npos &&
      tail.find('~') == std::string_view::npos) {
    return;
  }
  std::string block = text.substr(from);
  RemoveEvery(block, "]");
  RemoveEvery(block, "\b");
  RemoveEvery(block, kMarker);
  text.replace(from, std::string::npos, block);
}

}  // namespace wexolt
