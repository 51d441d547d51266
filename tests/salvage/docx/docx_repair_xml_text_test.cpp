/*
 * Drives CDocxRepair::ExtractXmlText end to end and checks CFileScanner, which searches and copies
 * a source in windows of kWindow bytes. ExtractXmlText takes each run of bytes between a tag end
 * '>' and the next tag start '<', writes each non-empty one after a CR LF to the file named by
 * XmlTextPath(), turns lone line feeds into pairs and records one progress step per run found. The
 * Extract helper runs a single part in a fresh private temporary folder with a recording progress
 * bar, so the tables below compare only the written bytes and the step count. Further tests cover
 * window edges, zero bytes, missing or read-only parts, an earlier text and a full disk.
 */
#include "salvage/docx/docx_repair.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "salvage/docx/file_scanner.h"
#include "support/file_size_limit.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

namespace fs = std::filesystem;

using test_support::FileSizeLimit;
using test_support::PrivateTempScope;
using test_support::ReadFileBytes;
using test_support::RecordingProgressBar;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;
using namespace std::string_literals;

// The window size the scanner works in; the edge cases below sit around multiples of it.
constexpr std::size_t kWindow = 64 * 1024;

// Letters only, so that no tag, line end or zero byte turns up by chance.
std::string Letters(std::size_t count) {
  std::string bytes(count, 'a');
  for (std::size_t i = 0; i < count; ++i) {
    // Steps of 7 through the alphabet, shifted one letter more in each later window, so a
    // misplaced window changes the bytes; e.g. bytes 0, 1 and 4 are 'a', 'h' and 'c'.
    bytes[i] = static_cast<char>('a' + (i * 7 + i / kWindow) % 26);
  }
  return bytes;
}

std::size_t StepCount(const RecordingProgressBar& progress) {
  return static_cast<std::size_t>(
      std::count_if(progress.Calls().begin(), progress.Calls().end(), [](const auto& call) {
        // Only step calls are counted.
        return call.kind == RecordingProgressBar::Call::Kind::kStep;
      }));
}

struct Extraction {
  std::string result;
  std::string text;
  std::size_t steps = 0;
};

// Extracts the text of a part holding the bytes, in a temporary folder of its own.
Extraction Extract(std::string_view part) {
  // A fresh scope per call keeps each case's text file apart from the others'.
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string path = folder / "document.xml";
  WriteFileBytes(path, part);
  RecordingProgressBar progress;
  CDocxRepair repair(".docx");
  repair.progressWnd = &progress;
  Extraction extraction;
  extraction.result = repair.ExtractXmlText(path);
  // On success the result is the text file's path.
  EXPECT_EQ(extraction.result, XmlTextPath());
  extraction.text = ReadFileBytes(XmlTextPath());
  extraction.steps = StepCount(progress);
  // Any recorded call that is not a step fails here.
  EXPECT_EQ(progress.Calls().size(), extraction.steps) << "nothing but steps";
  return extraction;
}

struct SpanCase {
  const char* name;
  std::string part;
  std::string text;
  std::size_t steps;
};

TEST(XmlTextExtraction, WritesEachTextBetweenTagsOnALineOfItsOwn) {
  // A step is counted for each tag end that has a tag start after it, even when the span is empty;
  // '<p><t>one</t><t>two</t></p>' has five such spans, two of them non-empty, and its last '>' has
  // no '<' after it. In the declaration case the CR LF between '?>' and '<w:t>' is itself a span,
  // written as CR LF CR LF before the CR LF and 'Hi'.
  const std::vector<SpanCase> cases = {
      {"no tag end at all", "plain text <a", "", 0},
      {"the only tag end is the first byte", ">text", "", 0},
      {"a part that starts with a tag end yields nothing", ">a<b>c<", "", 0},
      {"a tag end directly followed by a tag start", "<a></a>", "", 1},
      {"a declaration, a line end and an element",
       "<?xml version=\"1.0\"?>\r\n<w:t>Hi</w:t>", "\r\n\r\n\r\nHi", 2},
      {"text before the first and after the last tag", "lead<a>in</a>tail", "\r\nin", 1},
      {"a tag end inside an attribute value", "<a t=\"x>y\">z</a>", "\r\ny\">z", 1},
      {"entities stay as they are", "<t>a &amp; b &#x41;</t>", "\r\na &amp; b &#x41;", 1},
      {"every span, the empty ones stepped over",
       "<p><t>one</t><t>two</t></p>", "\r\none\r\ntwo", 5},
      {"a zero byte first leaves the short span out", "<t>\0x</t><u>y</u>"s, "\r\ny", 3},
      {"a zero byte later is written", "<t>a\0b</t>"s, "\r\na\0b"s, 1},
      {"a lone line feed becomes a pair", "<t>a\nb</t>", "\r\na\r\nb", 1},
      {"a leading line feed becomes a pair", "<t>\nb</t>", "\r\n\r\nb", 1},
      {"pairs and lone carriage returns stay", "<t>a\r\r\nb\rc</t>", "\r\na\r\r\nb\rc", 1},
      {"bytes are bytes", "<t>\xE9\x80\xFF\x1A</t>", "\r\n\xE9\x80\xFF\x1A", 1},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Extraction extraction = Extract(c.part);
    EXPECT_EQ(extraction.text, c.text);
    EXPECT_EQ(extraction.steps, c.steps);
  }
}

TEST(XmlTextExtraction, CopiesLongSpansInWindowsWithoutSplittingLineEnds) {
  struct Case {
    const char* name;
    std::string span;
    std::string text;  // what follows the line break before the span
  };
  // 70,000 bytes fill one 65,536-byte window and leave 4,464 for a second.
  std::string pairAtEdge = Letters(70000);
  // The CR closes the first window and the LF opens the second; the LF is still taken as the end
  // of a pair and gains no CR.
  pairAtEdge[kWindow - 1] = '\r';
  pairAtEdge[kWindow] = '\n';
  std::string lineFeedAtEdge = Letters(70000);
  // Here the byte before the LF is a letter, so a CR is added and the text grows by one byte.
  lineFeedAtEdge[kWindow] = '\n';
  std::string returnAtEdge = Letters(70000);
  returnAtEdge[kWindow - 1] = '\r';
  // Both spans start with a zero byte: 65,536 bytes fill a window and are written, 65,535 do not
  // and the span is left out.
  const std::string zeroFirstWhole = "\0"s + Letters(kWindow - 1);
  const std::string zeroFirstShort = "\0"s + Letters(kWindow - 2);

  const std::vector<Case> cases = {
      {"70,000 bytes: a whole window and 4,464 bytes", Letters(70000), Letters(70000)},
      {"a pair split by the window edge stays a pair", pairAtEdge, pairAtEdge},
      {"a lone line feed opening the second window", lineFeedAtEdge,
       lineFeedAtEdge.substr(0, kWindow) + "\r" + lineFeedAtEdge.substr(kWindow)},
      {"a carriage return closing the first window", returnAtEdge, returnAtEdge},
      {"a whole window is written even with a zero byte first", zeroFirstWhole,
       zeroFirstWhole},
      {"one byte less is left out", zeroFirstShort, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Extraction extraction = Extract("<t>" + c.span + "</t>");
    EXPECT_EQ(extraction.steps, 1u);
    if (c.text.empty()) {
      EXPECT_EQ(extraction.text, "");
    } else {
      // Sizes are compared first, then the bytes through ==, so a mismatch does not print the long
      // strings.
      EXPECT_EQ(extraction.text.size(), 2 + c.text.size());
      EXPECT_TRUE(extraction.text == "\r\n" + c.text);
    }
  }
}

TEST(XmlTextExtraction, AMissingOrReadOnlyPartGivesNothingAndAnEmptyTextFile) {
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string readOnly = folder / "read-only.xml";
  WriteFileBytes(readOnly, "<t>text</t>");
  // A part made read-only is expected to give the same outcome as a missing one.
  ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);

  for (const std::string& part : {folder / "missing.xml", readOnly}) {
    SCOPED_TRACE(part);
    // The text of an earlier package, read-only even, goes.
    WriteFileBytes(XmlTextPath(), "earlier text");
    ASSERT_EQ(::chmod(XmlTextPath().c_str(), 0444), 0);
    RecordingProgressBar progress;
    CDocxRepair repair(".docx");
    repair.progressWnd = &progress;

    // No path comes back, yet the text file exists and is empty, and no progress was recorded.
    EXPECT_EQ(repair.ExtractXmlText(part), "");
    ASSERT_TRUE(fs::exists(XmlTextPath()));
    EXPECT_EQ(ReadFileBytes(XmlTextPath()), "");
    EXPECT_TRUE(progress.Calls().empty());
  }
  // The read-only part keeps its bytes.
  EXPECT_EQ(ReadFileBytes(readOnly), "<t>text</t>");
}

TEST(XmlTextExtraction, ReplacesTheTextOfAnEarlierPackage) {
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string part = folder / "document.xml";
  WriteFileBytes(part, "<t>new</t>");
  WriteFileBytes(XmlTextPath(), "an earlier and longer text");
  ASSERT_EQ(::chmod(XmlTextPath().c_str(), 0444), 0);
  CDocxRepair repair(".docx");

  EXPECT_EQ(repair.ExtractXmlText(part), XmlTextPath());
  // The earlier, longer text is fully replaced and the part is not changed.
  EXPECT_EQ(ReadFileBytes(XmlTextPath()), "\r\nnew");
  EXPECT_EQ(ReadFileBytes(part), "<t>new</t>");
}

TEST(XmlTextExtraction, AFullDiskKeepsTheTextWrittenSoFar) {
  std::string part;
  std::string full;
  // Four spans of 32,768 to 32,771 letters make a whole text of 131,086 bytes with their line
  // breaks.
  for (int span = 0; span < 4; ++span) {
    const std::string text = Letters(kWindow / 2 + static_cast<std::size_t>(span));
    part += "<t>" + text + "</t>";
    full += "\r\n" + text;
  }
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string path = folder / "document.xml";
  WriteFileBytes(path, part);
  CDocxRepair repair(".docx");
  std::string result;
  {
    // A 66,048-byte limit on file size stops the writing partway; it is lifted at the end of the
    // block.
    FileSizeLimit limit(kWindow + 512);
    ASSERT_TRUE(limit.Active());
    result = repair.ExtractXmlText(path);
  }
  // The path still comes back, and the file holds a proper prefix of the whole text at least one
  // window long.
  EXPECT_EQ(result, XmlTextPath());
  const std::string text = ReadFileBytes(XmlTextPath());
  EXPECT_LT(text.size(), full.size());
  EXPECT_GE(text.size(), kWindow);
  EXPECT_TRUE(full.compare(0, text.size(), text) == 0) << "not the start of the whole text";
}

// A source with the byte '#' at a few positions around the window edges.
TEST(FileScanner, FindByteLooksFromTheStartToTheEndAcrossWindows) {
  ScratchFolder folder;
  const std::size_t length = 2 * kWindow + 100;
  std::string bytes(length, 'a');
  // '#' sits at 10, on both sides of the first window edge at 65,535 and 65,536, and as the last
  // byte at 131,171.
  for (const std::size_t at : {std::size_t{10}, kWindow - 1, kWindow, length - 1}) {
    bytes[at] = '#';
  }
  WriteFileBytes(folder / "source", bytes);
  platform::File source;
  ASSERT_TRUE(source.Open(folder / "source", platform::OpenMode::kRead));
  CFileScanner scanner(source, nullptr);

  const auto last = static_cast<std::int64_t>(length - 1);
  const auto edge = static_cast<std::int64_t>(kWindow);
  // Each pair is a start and the expected position: the search returns the first '#' at or after
  // the start, and -1 for a start past the end or a start of -1. The last two pairs search back
  // into an earlier window after later ones were read.
  const std::vector<std::pair<std::int64_t, std::int64_t>> cases = {
      {0, 10},         {10, 10},       {11, edge - 1},   {edge - 1, edge - 1},
      {edge, edge},    {edge + 1, last}, {last, last},   {last + 1, -1},
      {-1, -1},        {0, 10},        {edge - 1, edge - 1},
  };
  for (const auto& [start, found] : cases) {
    EXPECT_EQ(scanner.FindByte('#', start), found) << "from " << start;
  }
  EXPECT_EQ(scanner.FindByte('z', 0), -1);
  // A search without a hit does not count as a failure.
  EXPECT_FALSE(scanner.Failed());
}

TEST(FileScanner, CopySpanRefusesASpanOutsideTheSourceAndGoesOn) {
  ScratchFolder folder;
  WriteFileBytes(folder / "source", "<t>text</t>");
  platform::File source;
  ASSERT_TRUE(source.Open(folder / "source", platform::OpenMode::kRead));
  platform::File output;
  ASSERT_TRUE(output.Open(folder / "output", platform::OpenMode::kCreateReadWrite));
  {
    CFileScanner copier(source, &output);
    // Four bytes from 8 would need byte 11 of an 11-byte source, so the span is refused; the
    // negative start is refused too, and neither writes anything, not even a line break.
    copier.CopySpan(8, 4);   // runs past the end
    copier.CopySpan(-1, 2);
    // Bytes 3 to 6 are 'text', written after a CR LF.
    copier.CopySpan(3, 4);
    // Flush is called while the scanner still lives and reports success.
    EXPECT_TRUE(copier.Flush());
  }
  // The output is closed before its bytes are read back.
  output.Close();
  EXPECT_EQ(ReadFileBytes(folder / "output"), "\r\ntext");
}

}  // namespace
}  // namespace wexolt
