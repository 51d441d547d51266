#include "salvage/doc/raw_text_extraction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/printable_runs.h"
#include "salvage/doc/raw_text_cleaning.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using enum RawTextMode;

// The sectors of the file a block is taken from, for the judgement of the compound file's tables.
constexpr std::uint64_t kFileSectors = 64;

using Block = std::array<std::uint8_t, kRawTextBlockSize>;

// A byte placed at an offset of a block.
struct Placed {
  std::size_t offset;
  int byte;
};

// A block that starts with the given bytes and holds zero after them, except for the placed bytes.
Block MakeBlock(const std::vector<int>& head, const std::vector<Placed>& placed = {}) {
  Block block{};
  for (std::size_t i = 0; i < head.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(head[i]);
  }
  for (const Placed& p : placed) {
    block[p.offset] = static_cast<std::uint8_t>(p.byte);
  }
  return block;
}

Block TextBlock(std::string_view text, const std::vector<Placed>& placed = {}) {
  std::vector<int> head;
  for (const char c : text) {
    head.push_back(static_cast<std::uint8_t>(c));
  }
  return MakeBlock(head, placed);
}

Block Filled(std::uint8_t byte) {
  Block block;
  block.fill(byte);
  return block;
}

WorkCopy CopyOf(const Block& block) {
  WorkCopy copy{};
  std::copy(block.begin(), block.end(), copy.begin());
  return copy;
}

// Any byte from 0xB1 to 0xE0 at offsets 56 to 400 makes a block binary.
constexpr Placed kBinaryMark{300, 0xC8};

// ---------------------------------------------------------------------------------------------
// Control bytes

struct CleanCase {
  const char* name;
  Block input;
  Block expected;
};

TEST(CleanControlBytes, RewritesEachByteByItsRule) {
  const std::vector<CleanCase> cases = {
      {"bell pair becomes a line feed and keeps the second bell", MakeBlock({'a', 7, 7, 'b'}),
       MakeBlock({'a', 10, 7, 'b'})},
      {"lone bell becomes a tab", MakeBlock({7, 'a'}), MakeBlock({9, 'a'})},
      {"three bells", MakeBlock({7, 7, 7}), MakeBlock({10, 7, 9})},
      {"four bells", MakeBlock({7, 7, 7, 7}), MakeBlock({10, 7, 10, 7})},
      {"form feed and other controls become spaces",
       MakeBlock({12, 1, 6, 8, 14, 31, 'x'}), MakeBlock({32, 32, 32, 32, 32, 32, 'x'})},
      {"bytes above 126 become spaces", MakeBlock({127, 128, 0xB0, 0xFF, 'x'}),
       MakeBlock({32, 32, 32, 32, 'x'})},
      {"text controls, printable bytes and zeros stay",
       MakeBlock({9, 10, 11, 13, 32, '~', 0, 'a'}), MakeBlock({9, 10, 11, 13, 32, '~', 0, 'a'})},
      {"a bell in the last byte sees the zero after the block", MakeBlock({'a'}, {{511, 7}}),
       MakeBlock({'a'}, {{511, 9}})},
      {"a bell pair ending at the last byte", MakeBlock({'a'}, {{510, 7}, {511, 7}}),
       MakeBlock({'a'}, {{510, 10}, {511, 7}})},
      {"a uniform copy stays as it is", Filled(7), Filled(7)},
      {"a uniform copy of a control stays as it is", Filled(1), Filled(1)},
  };
  for (const CleanCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkCopy copy = CopyOf(c.input);
    CleanControlBytes(copy);
    EXPECT_EQ(copy, CopyOf(c.expected));
  }
}

// ---------------------------------------------------------------------------------------------
// Packed reading

TEST(ReadBlockPrefixText, PacksTheBytesUpTo0xAFAndCleansThem) {
  const std::vector<std::pair<Block, std::string>> cases = {
      // UTF-16 text below 128 packs into its characters.
      {MakeBlock({'h', 0, 'i', 0, '!', 0}), "hi!"},
      // Zeros and bytes 0xB0 and above drop out; 0xAF and 0x01 stay, as spaces.
      {MakeBlock({'a', 0xB0, 'b', 0xAF, 'c', 0xFF, 0, 0, 1, 'd'}), "ab c d"},
      // A character with a nonzero high byte counts twice.
      {MakeBlock({0x19, 0x20}), "  "},
      // Bells that zeros kept apart become a pair once packed.
      {MakeBlock({7, 0, 7, 0, 'x'}), "\n\x07x"},
      // Bytes spread over the whole block, the last one included.
      {MakeBlock({'a'}, {{256, 'b'}, {511, 'c'}}), "abc"},
  };
  for (const auto& [block, expected] : cases) {
    EXPECT_EQ(ReadBlockPrefixText(block), expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Uniform blocks and the binary test

TEST(ExtractBlockText, AUniformBlockGivesNothingInEitherMode) {
  for (const int byte : {0x00, 0x07, 0x20, 0x41, 0xC8, 0xFF}) {
    SCOPED_TRACE(byte);
    const Block block = Filled(static_cast<std::uint8_t>(byte));
    EXPECT_TRUE(IsUniformBlock(block));
    EXPECT_EQ(ExtractBlockText(block, kTextBlocksOnly, kFileSectors), "");
    EXPECT_EQ(ExtractBlockText(block, kWithBinaryRuns, kFileSectors), "");
  }
  // One differing byte at either end is enough to make a block non-uniform.
  EXPECT_FALSE(IsUniformBlock(MakeBlock({}, {{511, 'x'}})));
  EXPECT_FALSE(IsUniformBlock(MakeBlock({'x'})));
  EXPECT_EQ(ExtractBlockText(MakeBlock({}, {{511, 'x'}}), kTextBlocksOnly, kFileSectors), "x");
  EXPECT_EQ(ExtractBlockText(MakeBlock({'x', 'y'}), kTextBlocksOnly, kFileSectors), "xy");
}

struct MarkCase {
  Placed mark;
  bool binary;
};

TEST(ExtractBlockText, OnlyBytesB1ToE0AtOffsets56To400MakeABlockBinary) {
  const std::vector<MarkCase> cases = {
      {{56, 0xB1}, true},   {{400, 0xE0}, true},  {{200, 0xC8}, true},
      {{55, 0xB1}, false},  {{401, 0xE0}, false}, {{0, 0xB1}, false},
      {{511, 0xE0}, false}, {{200, 0xB0}, false}, {{200, 0xE1}, false},
  };
  for (const MarkCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "byte " << c.mark.byte << " at " << c.mark.offset);
    const Block block = TextBlock("Hello there", {c.mark});
    if (c.binary) {
      EXPECT_EQ(ExtractBlockText(block, kTextBlocksOnly, kFileSectors), "");
      EXPECT_EQ(ExtractBlockText(block, kWithBinaryRuns, kFileSectors), " Hello there");
    } else {
      // A mark at offset 0 sits at the text's place and reads as a space there.
      const std::string text = c.mark.offset == 0 ? " ello there" : "Hello there";
      EXPECT_EQ(ExtractBlockText(block, kTextBlocksOnly, kFileSectors), text);
      EXPECT_EQ(ExtractBlockText(block, kWithBinaryRuns, kFileSectors), text);
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Text blocks: the one-byte reading A, the UTF-16 reading W and the packed reading P

struct ChoiceCase {
  const char* name;
  Block block;
  std::string expected;
};

TEST(ExtractBlockText, TakesTheLongestReadingOfATextBlock) {
  const std::vector<ChoiceCase> cases = {
      {"single-byte text gives A with its controls cleaned",
       MakeBlock({'a', 'b', 7, 7, 'c', 7, 12, 'd', 0x93, 'e'}),
       "ab\n\x07" "c\t d e"},
      {"A wins a tie with both W and P", MakeBlock({'a', 0xB0, 'b', 0, 'c'}), "a b"},
      {"W below 128 ties with P and wins it", MakeBlock({'a', 0, 12, 0, 'b', 0}), "a\fb"},
      {"W keeps a bell that A and P would rewrite", MakeBlock({'a', 0, 7, 0, 7, 0, 'b', 0}),
       "a\x07\x07" "b"},
      {"a character with a nonzero high byte counts twice in P",
       MakeBlock({'h', 0, 'i', 0, 0x19, 0x20, 's', 0}), "hi  s"},
      {"P longer than A and W", MakeBlock({'a', 'b', 0, 'c', 'd', 'e'}), "abcde"},
      // U+FFE1 leaves nothing in P, so W is longest; the text after it is kept as well.
      {"W with a character above 255 keeps the whole text",
       MakeBlock({'h', 0, 'i', 0, 0xE1, 0xFF, '5', 0}), "hi\uFFE1" "5"},
      {"W decodes a surrogate pair as one character",
       MakeBlock({'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 'b', 0, 'c', 0}), "a\U0001F600bc"},
      {"A as Windows-1252 keeps nothing above 126", MakeBlock({'x', 0x80, 0x9F, 'y'}), "x  y"},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ExtractBlockText(c.block, kTextBlocksOnly, kFileSectors), c.expected);
    EXPECT_EQ(ExtractBlockText(c.block, kWithBinaryRuns, kFileSectors), c.expected);
  }
}

// ---------------------------------------------------------------------------------------------
// Printable runs of binary blocks

struct RunCase {
  const char* name;
  Block block;
  std::vector<int> expected;  // the copy's leading bytes; the rest must be zero
};

TEST(CollectPrintableRuns, KeepsTheRunsThatReadAsWords) {
  const std::vector<RunCase> cases = {
      {"a run with a space", MakeBlock({'a', 'b', ' ', 'c', 'd', 0}, {kBinaryMark}),
       {' ', 'a', 'b', ' ', 'c', 'd'}},
      {"a run without a space", MakeBlock({'a', 'b', 'c', 'd', 'e', 'f', 0}, {kBinaryMark}), {}},
      {"a run with ?? is tried from its later positions",
       MakeBlock({'a', '?', '?', ' ', 'b', 0}, {kBinaryMark}), {' ', '?', ' ', 'b'}},
      {"bytes from one above 126 to the next byte below 33 drop out",
       MakeBlock({'a', 'b', ' ', 'c', 'd', 0xC8, 'x', 'y', 'z', ' ', 'e', 'f', 0}),
       {' ', 'a', 'b', ' ', 'c', 'd', ' ', 'e', 'f'}},
      {"leading controls are ignored, later ones end a run unless kept",
       MakeBlock({1, ' ', 10, 'a', ' ', 'b', 9, 'c', 'c', 1, 'd', ' ', 'e'}, {kBinaryMark}),
       {' ', 'a', ' ', 'b', 9, 'c', 'c', ' ', 'd', ' ', 'e'}},
      {"bells, line feeds and returns stay in a run",
       MakeBlock({'a', 7, 'b', 10, 'c', 13, 'd', ' ', 'e'}, {kBinaryMark}),
       {' ', 'a', 7, 'b', 10, 'c', 13, 'd', ' ', 'e'}},
      // At "ab cd" the longer UTF-16 reading runs on past the zero and holds no U+0020; refused,
      // it gives way to the one-byte reading from the same byte, so the "a" is kept.
      {"a refused UTF-16 reading gives way to the one-byte reading",
       MakeBlock({'a', 'b', ' ', 'c', 'd', 0, 0, 'x', 'y', 0, 'w', 'o', 'r', 'd', ' ', 'z', 0},
                 {kBinaryMark}),
       {' ', 'a', 'b', ' ', 'c', 'd', ' ', 'w', 'o', 'r', 'd', ' ', 'z'}},
      {"a refused UTF-16 reading and a refused one-byte reading move on by one byte",
       MakeBlock({'a', 'b', 'c', 'd', 0, 'e', 0, 'f', ' ', 'g', 0, 0}, {kBinaryMark}),
       {' ', 'f', ' ', 'g'}},
      {"a run too short to keep", MakeBlock({'a', ' ', 0}, {kBinaryMark}), {}},
      {"UTF-16 text longer than its one-byte reading",
       MakeBlock({'A', 0, 'B', 0, ' ', 0, 'C', 0, 'D', 0, ' ', 0, 'E', 0, 'F', 0}, {kBinaryMark}),
       {' ', 'A', 'B', ' ', 'C', 'D', ' ', 'E', 'F'}},
      // U wins the tie at "B C" and, holding no U+0020, is refused; A from "B" is kept instead.
      {"UTF-16 wins a tie, and when refused leaves the one-byte reading",
       MakeBlock({'A', 0, 'B', ' ', 'C', 0, 'D', 0}, {kBinaryMark}), {' ', 'B', ' ', 'C'}},
      // The unit 0x4342 is stored as its low byte 0x42.
      {"a UTF-16 character is stored as its low byte",
       MakeBlock({'A', 0, ' ', 0, 'B', 'C', 'D', 0}, {kBinaryMark}), {' ', 'A', ' ', 'B', 'D'}},
      {"a block that ends inside a run",
       MakeBlock({}, {{100, 0xC8}, {508, 'a'}, {509, ' '}, {510, 'b'}, {511, 'c'}}),
       {' ', 'a', ' ', 'b', 'c'}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    WorkCopy copy = CopyOf(c.block);
    CollectPrintableRuns(copy);
    WorkCopy expected{};
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      expected[i] = static_cast<std::uint8_t>(c.expected[i]);
    }
    EXPECT_EQ(copy, expected);
  }
}

// The printable runs of a binary block as the rules put them, each reading formed in full from
// each position: slow, and plain to check against the rules.
WorkCopy PrintableRunsByTheRules(const WorkCopy& block) {
  WorkCopy runs{};
  std::size_t write = 0;
  for (std::size_t i = 0; i < kRawTextBlockSize;) {
    const std::uint8_t byte = block[i];
    if (byte > 126) {
      while (i < kRawTextBlockSize && block[i] > 32) ++i;
      continue;
    }
    if (byte > 32) {
      runs[write++] = byte;
    } else if (write > 0) {
      const bool kept = byte == 7 || byte == 9 || byte == 10 || byte == 13 || byte == 32;
      runs[write++] = kept ? byte : 0;
    }
    ++i;
  }
  std::string result;
  for (std::size_t i = 0; i < kRawTextBlockSize;) {
    if (runs[i] == 0) {
      ++i;
      continue;
    }
    std::string ansiBytes;
    for (std::size_t k = i; runs[k] != 0; ++k) ansiBytes += static_cast<char>(runs[k]);
    std::size_t wideBytes = 0;
    while (i + wideBytes + 1 < runs.size() &&
           (runs[i + wideBytes] != 0 || runs[i + wideBytes + 1] != 0)) {
      wideBytes += 2;
    }
    const std::string ansi = platform::Windows1252ToUtf8(ansiBytes);
    const std::string wide = platform::Utf16LeToUtf8(runs.data() + i, wideBytes);
    const auto keeps = [](const std::string& text) {
      return platform::CountCharacters(text) > 2 && text.find("??") == std::string::npos &&
             text.find(' ') != std::string::npos;
    };
    // The longer reading first, UTF-16 on a tie; a refused UTF-16 reading leaves the one-byte one.
    bool ansiTaken = platform::CountCharacters(ansi) > platform::CountCharacters(wide);
    if (!ansiTaken && !keeps(wide)) {
      ansiTaken = true;
    }
    if (!keeps(ansiTaken ? ansi : wide)) {
      ++i;
      continue;
    }
    result += ' ';
    if (ansiTaken) {
      result += ansiBytes;
      i += ansiBytes.size() + 1;
    } else {
      for (std::size_t k = 0; k < wideBytes; k += 2) result += static_cast<char>(runs[i + k]);
      i += wideBytes + 1;
    }
  }
  result.resize(std::min(result.size(), kRawTextBlockSize));
  WorkCopy out{};
  std::copy(result.begin(), result.end(), out.begin());
  return out;
}

// The runs are judged from every position in one pass; the result is what the rules give.
TEST(CollectPrintableRuns, MatchesTheRulesOnRandomBlocks) {
  const std::vector<std::vector<int>> alphabets = {
      {'a', 'b', ' ', '?', 0, 0, 7, 9, 10, 13, 1, 0xC8},
      {'a', 0, 'a', 0, ' ', 0, '?', 0, 0, 0x20},  // UTF-16-like runs
      {'w', 'o', 'r', 'd', ' ', '?', '?', 0, 31, 127, 0xFF},
  };
  std::mt19937 random(7);
  for (const std::vector<int>& alphabet : alphabets) {
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (int round = 0; round < 3000; ++round) {
      WorkCopy block{};
      for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
        block[i] = static_cast<std::uint8_t>(alphabet[pick(random)]);
      }
      // Now and then a block with no byte above 126 at all, so a run may fill it to its end.
      if (round % 5 == 0) {
        for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
          if (block[i] > 126) block[i] = 'x';
        }
      }
      WorkCopy runs = block;
      CollectPrintableRuns(runs);
      ASSERT_EQ(runs, PrintableRunsByTheRules(block)) << "round " << round;
    }
  }
}

TEST(ExtractBlockText, ABinaryBlockGivesItsRunsOnlyWithBinaryRuns) {
  const Block block =
      MakeBlock({'a', 'b', ' ', 'c', 'd', 0, 0, 0, 'w', 'o', 'r', 'd', ' ', 'z', 0}, {kBinaryMark});
  EXPECT_EQ(ExtractBlockText(block, kTextBlocksOnly, kFileSectors), "");
  EXPECT_EQ(ExtractBlockText(block, kWithBinaryRuns, kFileSectors), " ab cd word z");
}

// Hostile blocks: every reading stays inside the work copy, and each rule's promise holds.
TEST(RawTextRules, HoldOnRandomBlocks) {
  const std::vector<std::vector<int>> alphabets = {
      {},  // every byte value
      {0, 7, 7, 9, ' ', '?', 'a', 'b', 0xC8, 0xFF},
      {0, 0, 0, ' ', 'A', 0xB1, 0xE0, 0x3D, 0xD8, 0xDE},
  };
  std::mt19937 random(20240611);
  for (const std::vector<int>& alphabet : alphabets) {
    const std::size_t last = alphabet.empty() ? 255 : alphabet.size() - 1;
    std::uniform_int_distribution<std::size_t> pick(0, last);
    for (int round = 0; round < 1500; ++round) {
      Block block;
      for (std::uint8_t& byte : block) {
        const std::size_t choice = pick(random);
        byte = static_cast<std::uint8_t>(alphabet.empty() ? static_cast<int>(choice)
                                                          : alphabet[choice]);
      }
      WorkCopy cleaned = CopyOf(block);
      CleanControlBytes(cleaned);
      for (std::size_t i = 0; i < kRawTextBlockSize; ++i) {
        const std::uint8_t byte = cleaned[i];
        const bool textByte = byte == 0 || byte == 9 || byte == 10 || byte == 11 || byte == 13 ||
                              (byte >= 32 && byte <= 126) ||
                              (byte == 7 && i > 0 && cleaned[i - 1] == 10);
        ASSERT_TRUE(textByte) << "byte " << int{byte} << " at " << i;
      }

      WorkCopy runs = CopyOf(block);
      CollectPrintableRuns(runs);
      EXPECT_EQ(runs[512], 0);
      EXPECT_EQ(runs[513], 0);
      EXPECT_TRUE(runs[0] == 0 || runs[0] == ' ');

      for (const RawTextMode mode : {kTextBlocksOnly, kWithBinaryRuns}) {
        const std::string text = ExtractBlockText(block, mode, kFileSectors);
        EXPECT_LE(platform::CountCharacters(text), kRawTextBlockSize);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Buffers of blocks

class ExtractBufferTextTest : public testing::Test {
 protected:
  // What ExtractBufferText writes for the blocks, read back from the text file.
  std::string Written(const std::vector<Block>& blocks, std::size_t extra = 0,
                      RawTextMode mode = kTextBlocksOnly) {
    std::vector<std::uint8_t> bytes;
    for (const Block& block : blocks) {
      bytes.insert(bytes.end(), block.begin(), block.end());
    }
    bytes.resize(bytes.size() + extra, 'x');
    const std::string path = folder_ / "out.txt";
    platform::File file;
    EXPECT_TRUE(file.Open(path, platform::OpenMode::kCreateReadWrite, platform::FileType::kText));
    ExtractBufferText(bytes, mode, kFileSectors, file);
    file.Close();
    return test_support::ReadFileBytes(path);
  }

  test_support::ScratchFolder folder_;
};

TEST_F(ExtractBufferTextTest, RemovesBracketsBackspacesAndTheMarkerInThatOrder) {
  const std::vector<std::pair<Block, std::string>> cases = {
      {TextBlock("a]b]"), "ab"},
      {TextBlock("x~vexta^@204~y~vexta^@204~"), "xy"},
      {TextBlock("x~vex]ta^@204~y"), "xy"},
      {TextBlock("~vexta^@204"), "~vexta^@204"},
      {TextBlock("]]]"), ""},
      // Backspaces survive only in the UTF-16 reading.
      {MakeBlock({'a', 0, 8, 0, 'b', 0}), "ab"},
      {MakeBlock({'x', 0, '~', 0, 'v', 0, 'e', 0, 'x', 0, 8, 0, 't', 0, 'a', 0, '^', 0, '@', 0,
                  '2', 0, '0', 0, '4', 0, '~', 0, 'y', 0}),
       "xy"},
  };
  for (const auto& [block, expected] : cases) {
    SCOPED_TRACE(expected);
    EXPECT_EQ(Written({block}), expected);
  }
}

TEST_F(ExtractBufferTextTest, WritesTheWholeBlocksInOrderWithLineFeedsAsCrLf) {
  EXPECT_EQ(Written({TextBlock("one "), Filled(0), TextBlock("a\x07\x07" "b")}, 511),
            "one a\r\n\x07" "b");
  EXPECT_EQ(Written({}, 511), "");
  // The mode reaches the blocks.
  const Block binary = TextBlock("ab cd", {kBinaryMark});
  EXPECT_EQ(Written({binary, TextBlock("ef")}, 0, kTextBlocksOnly), "ef");
  EXPECT_EQ(Written({binary, TextBlock("ef")}, 0, kWithBinaryRuns), " ab cdef");
}

// ---------------------------------------------------------------------------------------------
// The whole source

constexpr std::size_t kPiece = 64 * 1024;

void Place(std::string& bytes, std::size_t offset, std::string_view text) {
  bytes.replace(offset, text.size(), text);
}

class ExtractRawTextTest : public testing::Test {
 protected:
  ExtractRawTextTest() {
    repair_.statusWnd = &status_;
    repair_.progressWnd = &progress_;
  }

  // Opens the source the way the repair routine leaves it: open for reading, its length known.
  void UseSource(const std::string& bytes, std::size_t recordedLength) {
    const std::string path = sources_ / "input.doc";
    test_support::WriteFileBytes(path, bytes);
    ASSERT_TRUE(repair_.sourceFile.Open(path, platform::OpenMode::kRead));
    repair_.fileLength = recordedLength;
  }
  void UseSource(const std::string& bytes) { UseSource(bytes, bytes.size()); }

  // The content of a scratch text file, after checking where it lies and how it is named.
  std::string ReadScratch(const std::string& path) {
    const std::string folder = temp_.PrivateFolder() + "qiltemp/";
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_EQ(path.size(), folder.size() + 38 + 4) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".txt");
    EXPECT_TRUE(platform::PathExists(path)) << path;
    return test_support::ReadFileBytes(path);
  }

  const std::vector<std::string> kStatusTexts = {"Extracting Text...", "Extracting Text Done..."};

  test_support::PrivateTempScope temp_;
  test_support::ScratchFolder sources_;
  test_support::RecordingStatusWindow status_;
  test_support::RecordingProgressBar progress_;
  CDocRepair repair_;
};

// Three whole pieces and a tail of one block and 488 bytes; a binary block in the second piece.
std::string ThreePiecesAndATail() {
  std::string bytes(3 * kPiece + 1000, '\0');
  Place(bytes, 0, "one ");
  Place(bytes, kPiece + 7 * 512, "two ");
  Place(bytes, kPiece + 9 * 512, "ab cd");
  bytes[kPiece + 9 * 512 + 100] = static_cast<char>(0xC8);
  Place(bytes, 3 * kPiece - 512, "three\n");
  Place(bytes, 3 * kPiece, "four");
  Place(bytes, 3 * kPiece + 512, "never read as a block");
  return bytes;
}

TEST_F(ExtractRawTextTest, SweepsEveryWholeBlockInFileOrder) {
  const std::vector<std::pair<RawTextMode, std::string>> cases = {
      {kTextBlocksOnly, "one two three\r\nfour"},
      {kWithBinaryRuns, "one two  ab cdthree\r\nfour"},
  };
  UseSource(ThreePiecesAndATail());
  for (const auto& [mode, expected] : cases) {
    SCOPED_TRACE(static_cast<int>(mode));
    EXPECT_EQ(ReadScratch(repair_.ExtractRawText(mode)), expected);
  }
  EXPECT_EQ(progress_.Positions(), (std::vector<int>{0, 33, 66, 0, 33, 66}));
  EXPECT_EQ(progress_.Calls().size(), 6u);  // no range and no step
  EXPECT_EQ(status_.Texts(), (std::vector<std::string>{kStatusTexts[0], kStatusTexts[1],
                                                       kStatusTexts[0], kStatusTexts[1]}));
}

TEST_F(ExtractRawTextTest, EachCallMakesItsOwnFile) {
  UseSource(std::string("first") + std::string(507, '\0'));
  const std::string first = repair_.ExtractRawText(kTextBlocksOnly);
  const std::string second = repair_.ExtractRawText(kTextBlocksOnly);
  EXPECT_NE(first, second);
  EXPECT_EQ(ReadScratch(first), "first");
  EXPECT_EQ(ReadScratch(second), "first");
}

TEST_F(ExtractRawTextTest, WorksWithoutStatusOrProgress) {
  repair_.statusWnd = nullptr;
  repair_.progressWnd = nullptr;
  UseSource(ThreePiecesAndATail());
  EXPECT_EQ(ReadScratch(repair_.ExtractRawText(kTextBlocksOnly)), "one two three\r\nfour");
}

TEST_F(ExtractRawTextTest, ASourceWithoutAWholeBlockGivesAnEmptyFile) {
  for (const std::size_t length : {std::size_t{0}, std::size_t{1}, std::size_t{511}}) {
    SCOPED_TRACE(length);
    std::string bytes(length, 'x');
    UseSource(bytes);
    EXPECT_EQ(ReadScratch(repair_.ExtractRawText(kWithBinaryRuns)), "");
  }
  EXPECT_TRUE(progress_.Positions().empty());
  EXPECT_EQ(status_.Texts().back(), kStatusTexts[1]);
}

TEST_F(ExtractRawTextTest, ASourceThatWasNeverOpenedGivesAnEmptyFile) {
  repair_.fileLength = 0;
  EXPECT_EQ(ReadScratch(repair_.ExtractRawText(kTextBlocksOnly)), "");
  // Even a recorded length with nothing to read behind it gives nothing.
  repair_.fileLength = 2 * kPiece + 512;
  EXPECT_EQ(ReadScratch(repair_.ExtractRawText(kWithBinaryRuns)), "");
}

TEST_F(ExtractRawTextTest, BytesThatCannotBeReadCountAsZero) {
  // The source shrank after its length was recorded: the pieces past its end read short or not
  // at all, and no text of an earlier piece comes back in their place.
  std::string bytes(kPiece + 512, '\0');
  Place(bytes, 512, "once ");
  Place(bytes, kPiece, "more");
  UseSource(bytes, 3 * kPiece + 512);
  EXPECT_EQ(ReadScratch(repair_.ExtractRawText(kTextBlocksOnly)), "once more");
  EXPECT_EQ(progress_.Positions(), (std::vector<int>{0, 33, 66}));
}

// A sparse file of 5 GiB with text on both sides of 4 GiB and in its tail; its holes take no disk
// and are passed over unread.
TEST_F(ExtractRawTextTest, ReadsPastFourGiBOfASparseFile) {
  constexpr std::uint64_t kFourGiB = std::uint64_t{1} << 32;
  constexpr std::uint64_t kFiveGiB = 5 * (std::uint64_t{1} << 30);
  const std::string path = sources_ / "large.doc";
  {
    platform::File file;
    ASSERT_TRUE(file.Open(path, platform::OpenMode::kCreateReadWrite));
    for (const auto& [offset, text] : std::vector<std::pair<std::uint64_t, std::string>>{
             {512, "early "}, {kFourGiB - 512, "edge "}, {kFourGiB + 3 * 512, "late "},
             {kFiveGiB, "last"}, {kFiveGiB + 600, std::string(1, '\0')}}) {
      ASSERT_TRUE(file.Seek(offset));
      ASSERT_TRUE(file.Write(text));
    }
  }
  ASSERT_TRUE(repair_.sourceFile.Open(path, platform::OpenMode::kRead));
  repair_.fileLength = repair_.sourceFile.Length();
  ASSERT_EQ(repair_.fileLength, kFiveGiB + 601);
  EXPECT_EQ(ReadScratch(repair_.ExtractRawText(kTextBlocksOnly)), "early edge late last");
  EXPECT_EQ(progress_.Positions().back(), 99);
}

TEST_F(ExtractRawTextTest, AFileThatCannotBeCreatedGivesNothingAndReportsNothing) {
  UseSource(std::string("text") + std::string(508, '\0'));
  const std::string privateFolder = temp_.PrivateFolder();
  // Something that is not a folder stands where the scratch folder belongs.
  test_support::WriteFileBytes(privateFolder + "qiltemp", "not a folder");
  EXPECT_EQ(repair_.ExtractRawText(kTextBlocksOnly), "");
  // No private temporary folder at all.
  ASSERT_TRUE(platform::RemoveFile(privateFolder + "qiltemp"));
  ASSERT_TRUE(platform::RemoveFolder(privateFolder));
  test_support::WriteFileBytes(privateFolder.substr(0, privateFolder.size() - 1), "not a folder");
  EXPECT_EQ(repair_.ExtractRawText(kTextBlocksOnly), "");

  EXPECT_TRUE(status_.Texts().empty());
  EXPECT_TRUE(progress_.Calls().empty());
}

}  // namespace
}  // namespace wexolt
