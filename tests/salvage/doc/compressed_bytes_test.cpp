/*
 * Checks how raw text extraction treats blocks of compressed or random bytes and text that shares
 * a block with them, and where the test for word-like runs draws its line. Every block is a
 * fixed-size array of kRawTextBlockSize bytes, built by helpers that repeat a phrase to a length,
 * lay text over seeded random bytes, or copy a slice of a string. Fixed seeds keep each block the
 * same on every run.
 */
#include "salvage/doc/compressed_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "salvage/doc/raw_text_extraction.h"
#include "support/zip_fixture.h"

namespace wexolt {
namespace {

using enum RawTextMode;

using Block = std::array<std::uint8_t, kRawTextBlockSize>;

// Every extraction gets this same sector count, so that only the block and the mode differ between
// calls.
constexpr std::uint64_t kFileSectors = 64;

const std::string_view kWords =
    "The harbour council met on Tuesday evening to discuss the quarterly budget report. ";

std::string Repeated(std::string_view text, std::size_t size) {
  std::string out;
  while (out.size() < size) out += text;
  // Trims the last repetition so the result is exactly size bytes; the phrase is 83 bytes, so 96
  // takes one copy and 13 bytes of the next.
  out.resize(size);
  return out;
}

// The bytes from the start, then random bytes.
Block TextThenRandom(std::string_view text, unsigned seed) {
  std::mt19937 random(seed);
  Block block;
  for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
  std::copy(text.begin(), text.end(), block.begin());
  return block;
}

Block BlockAt(const std::string& bytes, std::size_t offset) {
  Block block{};
  // The caller keeps offset plus the block size within bytes, as the loop over whole blocks below
  // does.
  std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), block.size(), block.begin());
  return block;
}

TEST(CompressedBytes, DeflateDataAndRandomBytesGiveNoRawTextInEitherMode) {
  // Deflate data of text made of words, as a package holds it.
  std::mt19937 random(5);
  std::string text;
  while (text.size() < 64 * 1024) {
    // The substring is clamped at the phrase's end and may cut words, so the text holds word
    // fragments too.
    text += std::string(kWords.substr(random() % 40, 3 + random() % 20)) + " ";
  }
  const std::string deflated = test_support::RawDeflate(text);
  ASSERT_GE(deflated.size(), 8 * kRawTextBlockSize);
  std::size_t judged = 0;
  // A tail shorter than a block is left unjudged.
  for (std::size_t at = 0; at + kRawTextBlockSize <= deflated.size(); at += kRawTextBlockSize) {
    SCOPED_TRACE(at);
    const Block block = BlockAt(deflated, at);
    EXPECT_TRUE(HasCompressedByteSpread(block));
    for (const RawTextMode mode : {kTextBlocksOnly, kWithBinaryRuns}) {
      EXPECT_EQ(ExtractBlockText(block, mode, kFileSectors), "");
    }
    ++judged;
  }
  EXPECT_GE(judged, 8u);
}

// Text that shares a block with compressed bytes keeps its words, whichever the share.
TEST(CompressedBytes, TextSharingABlockWithCompressedBytesKeepsItsWordsWithBinaryRuns) {
  for (const std::size_t share : {96, 128, 256}) {
    SCOPED_TRACE(share);
    const std::string text = Repeated(kWords, share);
    const Block block = TextThenRandom(text, static_cast<unsigned>(share));
    EXPECT_EQ(HasCompressedByteSpread(block), share < 256) << "the block is judged by its words";
    const std::string raw = ExtractBlockText(block, kWithBinaryRuns, kFileSectors);
    // The last 8 bytes, where text meets random bytes, are left out of the search.
    EXPECT_NE(raw.find(text.substr(0, share - 8)), std::string::npos) << raw;
  }
}

// " xq" n times: letters in no word.
std::string Pairs(std::size_t n) {
  std::string pairs;
  for (std::size_t k = 0; k < n; ++k) pairs += " xq";
  return pairs;
}

TEST(CompressedBytes, RunsReadAsWordsWhenThreeWordsHoldAThirdOfTheLetters) {
  const std::string threeWords = " harbour council budget";  // 20 letters in words
  const struct {
    std::string runs;
    bool words;
  } cases[] = {
      {" The harbour council met on Tuesday", true},
      {" HARBOUR COUNCIL BUDGET", true},
      {" harbour council", false},
      {" hArbour cOuncil bUdget", false},
      {threeWords + Pairs(20), true},
      {threeWords + Pairs(21), false},
      {" O { R 2E | 3 #x , wR o 1 CIXy #_ N 7 _B,i t h; C Cb", false},
      {"", false},
  };
  // Three words hold 20 letters; 20 pairs add 40 letters, making 60, of which 20 is a third, while
  // 21 pairs make 62 and fall short.
  for (const auto& c : cases) {
    EXPECT_EQ(RunsReadAsWords(c.runs), c.words) << c.runs;
  }
}

}  // namespace
}  // namespace wexolt
