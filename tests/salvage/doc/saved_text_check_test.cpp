#include "salvage/doc/saved_text_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

// An input whose raw text is the given one-byte text, in a text block, followed by a block of
// binary data that holds no words.
std::string InputWithText(const std::string& cp1252Text) {
  std::string bytes = cp1252Text;
  bytes.resize(512, ' ');
  for (int i = 0; i < 512; ++i) {
    bytes += static_cast<char>(0xB1 + i % 16);
  }
  return bytes;
}

// The check of the saved text, handed out in pieces of pieceBytes, against an input of these
// bytes, of which the check is told that length bytes (all of them unless given) are the input.
bool JudgeInPieces(const std::string& savedText, std::size_t pieceBytes, const std::string& input,
                   std::optional<std::uint64_t> length = std::nullopt) {
  test_support::ScratchFolder folder;
  const std::string path = folder / "input.doc";
  test_support::WriteFileBytes(path, input);
  platform::File file;
  EXPECT_TRUE(file.Open(path, platform::OpenMode::kRead));
  std::size_t at = 0;
  return SharesWordsWithRawText(
      [&](std::string* piece) {
        if (at >= savedText.size()) return false;
        *piece = savedText.substr(at, pieceBytes);
        at += pieceBytes;
        return true;
      },
      file, length.value_or(input.size()));
}

// The same check with the saved text in one piece.
bool Judge(const std::string& savedText, const std::string& input,
           std::optional<std::uint64_t> length = std::nullopt) {
  return JudgeInPieces(savedText, std::max<std::size_t>(savedText.size(), 1), input, length);
}

TEST(SavedTextCheck, KeepsTextFromTheInputAndTurnsDownTextThatIsNotInIt) {
  const std::string input =
      InputWithText("Update of the quarterly report. The lighthouse keeper wrote a r\xE9sum\xE9 "
                    "about the caf\xE9 near the harbour.");
  const struct {
    const char* what;
    std::string savedText;
    bool kept;
  } cases[] = {
      {"the input's own text", "Update of the quarterly report. The lighthouse keeper", true},
      {"accents and capitals as the word processor gives them",
       "R\xC3\x89SUM\xC3\x89 about the CAF\xC3\x89 near the harbour", true},
      {"a character after each character", "U1p1d1a1t1e1 1o1f1 1t1h1e1 1q1u1a1r1t1e1r1l1y1", false},
      {"words that are not in the file", "Completely different sentences written elsewhere",
       false},
      // Counted as often as they occur: one real word among three invented ones.
      {"a quarter of the words shared is enough", "harbour zzzz yyyy xxxx", true},
      {"less than a quarter is not", "harbour zzzz yyyy xxxx wwww", false},
      {"a word seen often weighs as often", "harbour harbour zzzz yyyy xxxx wwww", true},
      {"numbers are no words", "harbour 22222222 33333333 44444444", true},
      {"a blank text shows nothing that is not in the file", " \r\n\t", true},
      {"a text without words holds none of the input's", "\xEF\xBF\xBE 111 2 3 \xC2\xA4", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Judge(c.savedText, input), c.kept) << c.what;
  }
}

TEST(SavedTextCheck, FindsWordsInUtf16TextAndAcrossBlocks) {
  // "lighthouse" in UTF-16 in the first block; "harbour" split by the block boundary.
  std::string input;
  for (const char c : std::string("lighthouse keeper")) {
    input += c;
    input += '\0';
  }
  input.resize(512 - 3, ' ');
  input += "harbour quay";
  input.resize(1024, ' ');
  EXPECT_TRUE(Judge("lighthouse harbour", input));
  EXPECT_FALSE(Judge("lighthouse harbour", std::string(1024, ' ')));
  // An input without words of its own gives nothing to hold a text without words against.
  EXPECT_TRUE(Judge("12 of 34", "12 of 34" + std::string(1016, ' ')));
}

TEST(SavedTextCheck, ReadsNothingBeyondTheLengthItIsGiven) {
  const std::string input = InputWithText("lighthouse keeper harbour");
  EXPECT_FALSE(Judge("lighthouse keeper harbour", input, 100));
  EXPECT_TRUE(Judge("lighthouse keeper harbour", input, 512));
}

// Pieces cut anywhere, within words and within characters, judge as the whole text does.
TEST(SavedTextCheck, JudgesATextInPiecesAsItJudgesItWhole) {
  const std::string input = InputWithText("The lighthouse keeper wrote a r\xE9sum\xE9 about the "
                                          "caf\xE9 near the harbour.");
  std::string longText;
  for (std::size_t i = 0; i < kCheckedWordLimit; ++i) {
    longText += "harbour ";
  }
  const struct {
    const char* what;
    std::string savedText;
  } cases[] = {
      {"words of the input", "The lighthouse keeper wrote"},
      // Turned down only when the letters hold their words together.
      {"two-byte letters", "d\xC3\xA9j\xC3\xA0vu d\xC3\xA9j\xC3\xA0vu d\xC3\xA9j\xC3\xA0vu "
                           "d\xC3\xA9j\xC3\xA0vu harbour"},
      {"three-byte letters",
       "caf\xE3\x81\x82 caf\xE3\x81\x82 caf\xE3\x81\x82 caf\xE3\x81\x82 harbour"},
      {"four-byte characters", "\xF0\x9F\x98\x80harbour zzzz yyyy"},
      {"a malformed sequence before a word",
       "harbour zzzz yyyy \xE3\x81harbour \xF0\x9F\xC3\xA9xxxx\x9F\x98 wwww"},
      {"a sequence cut short at the end", "harbour zzzz yyyy xxxx \xE3\x81"},
      {"blank", " \r\n\t "},
      {"no words", "\xEF\xBF\xBE 111 2 3 \xC2\xA4"},
      // Only the sample's words count: the invented ones behind it change nothing.
      {"a full sample and more", longText + "zzzz yyyy xxxx wwww vvvv"},
      {"the sample taken before invented words", "zzzz " + longText},
  };
  for (const auto& c : cases) {
    const bool whole = Judge(c.savedText, input);
    for (const std::size_t pieceBytes : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                         std::size_t{5}, std::size_t{7}, std::size_t{4096}}) {
      EXPECT_EQ(JudgeInPieces(c.savedText, pieceBytes, input), whole)
          << c.what << ", pieces of " << pieceBytes;
    }
  }
  EXPECT_TRUE(Judge(longText + "zzzz yyyy xxxx wwww vvvv", input));
  EXPECT_FALSE(Judge(cases[1].savedText, input));
  EXPECT_FALSE(Judge(cases[2].savedText, input));
  EXPECT_TRUE(Judge("\xE3\x81harbour zzzz yyyy xxxx", input))
      << "a malformed sequence ends before the letters behind it";
}

TEST(SavedTextCheck, AsksForNoPieceOnceItsSampleIsFull) {
  const std::string input = InputWithText("harbour");
  test_support::ScratchFolder folder;
  test_support::WriteFileBytes(folder / "input.doc", input);
  platform::File file;
  ASSERT_TRUE(file.Open(folder / "input.doc", platform::OpenMode::kRead));
  std::size_t handed = 0;
  const bool kept = SharesWordsWithRawText(
      [&](std::string* piece) {
        if (handed == kCheckedWordLimit) {
          ADD_FAILURE() << "a piece behind the full sample was asked for";
          return false;
        }
        ++handed;
        *piece = "harbour ";
        return true;
      },
      file, input.size());
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace wexolt
