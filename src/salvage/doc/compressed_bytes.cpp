#include "salvage/doc/compressed_bytes.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace wexolt {

namespace {

// Of 512 random bytes about 7.6 bits each, of deflate data 7.0 and more; a block that is half
// text and half random bytes stays below 6.8.
constexpr double kCompressedBitsPerByte = 7.0;

constexpr std::size_t kShortestWord = 5;
constexpr std::size_t kFewestWords = 3;

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }

// count · log2(count) for every count a block can hold, so that the entropy costs one look-up
// for each byte value.
const std::array<float, kRawTextBlockSize + 1>& CountTimesLog() {
  static const auto table = [] {
    std::array<float, kRawTextBlockSize + 1> values{};
    for (std::size_t count = 1; count < values.size(); ++count) {
      values[count] = static_cast<float>(static_cast<double>(count) * std::log2(count));
    }
    return values;
  }();
  return table;
}

// A letter sequence is a word when long enough and written as words are: "word", "Word", "WORD".
bool IsWordShaped(std::string_view letters) {
  if (letters.size() < kShortestWord) {
    return false;
  }
  bool allLower = true;
  bool allUpper = true;
  for (const char c : letters.substr(1)) {
    allLower &= IsLower(c);
    allUpper &= IsUpper(c);
  }
  return allLower || (allUpper && IsUpper(letters[0]));
}

}  // namespace

bool HasCompressedByteSpread(RawTextBlock block) {
  std::array<std::uint16_t, 256> tally{};
  for (const std::uint8_t byte : block) {
    ++tally[byte];
  }
  const auto& countTimesLog = CountTimesLog();
  float sum = 0;
  for (const std::uint16_t count : tally) {
    sum += countTimesLog[count];
  }
  // Entropy = log2(n) - sum / n, with n = 512 = 2^9.
  constexpr float kBlockBits = 9;
  return kBlockBits - sum / kRawTextBlockSize >= kCompressedBitsPerByte;
}

bool RunsReadAsWords(std::string_view runs) {
  std::size_t letters = 0;
  std::size_t wordLetters = 0;
  std::size_t words = 0;
  for (std::size_t at = 0; at < runs.size();) {
    if (!IsLetter(runs[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < runs.size() && IsLetter(runs[end])) {
      ++end;
    }
    const std::string_view sequence = runs.substr(at, end - at);
    letters += sequence.size();
    if (IsWordShaped(sequence)) {
      wordLetters += sequence.size();
      ++words;
    }
    at = end;
  }
  return words >= kFewestWords && 3 * wordLetters >= letters;
}

}  // namespace wexolt
