/*
 * Tests the two routines that empty reference values, ClearEmbedIds and ClearRelationshipIds. Each
 * routine rewrites a part in place: on every line it empties the quoted value after the first text
 * ending in its marker, and it joins the lines by dropping line ends. RewrittenBy runs one routine
 * on a fresh engine in its own private temporary scope and scratch folder, so cases never share a
 * scratch rewrite. Further tests probe reads across 64 KiB edges, one progress step per line, and
 * the scratch file left behind. They also cover missing and read-only parts and a write limit that
 * stops the rewrite.
 */
#include "salvage/docx/docx_repair.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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

// The edge the window cases aim at. For example, Padding(kWindow - 3) followed by "r:id" leaves
// "r:i" as the last three bytes before the edge and "d=" after it.
constexpr std::size_t kWindow = 64 * 1024;

enum class Routine { kEmbedIds, kRelationshipIds };

// Lets one table of cases drive either routine, which share the same line and value handling.
void RunRoutine(CDocxRepair& repair, Routine routine, const std::string& part) {
  if (routine == Routine::kEmbedIds) {
    repair.ClearEmbedIds(part);
  } else {
    repair.ClearRelationshipIds(part);
  }
}

// The part's bytes after the routine ran on it in a fresh engine and a temporary folder of its
// own.
std::string RewrittenBy(Routine routine, std::string_view bytes) {
  // The scope gives the engine a private temporary folder for its scratch rewrite, and the folder
  // holds the part, both discarded on return.
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string part = folder / "document.xml";
  WriteFileBytes(part, bytes);
  CDocxRepair repair(".docx");
  RunRoutine(repair, routine, part);
  return ReadFileBytes(part);
}

// Sorted so comparisons do not depend on the order the directory yields its entries.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Counts only step calls, so a check on the total call count can also show that nothing else was
// reported.
std::size_t StepCount(const RecordingProgressBar& progress) {
  return static_cast<std::size_t>(
      std::count_if(progress.Calls().begin(), progress.Calls().end(), [](const auto& call) {
        return call.kind == RecordingProgressBar::Call::Kind::kStep;
      }));
}

struct BlankingCase {
  const char* name;
  std::string input;
  std::string afterEmbedIds;
  std::string afterRelationshipIds;
};

// The carriage-return cases show that only a line feed and a carriage return directly before it
// are removed. For example, "c\r\r\nd" becomes "c\rd": the first carriage return stays as data.
TEST(ReferenceBlanking, EmptiesTheFirstValueOfEachLineAndJoinsTheLines) {
  const std::vector<BlankingCase> cases = {
      {"a picture reference and then a relationship on one line",
       "<a r:embed=\"rId5\" r:id=\"rId7\"/>", "<a r:embed=\"\" r:id=\"rId7\"/>",
       "<a r:embed=\"rId5\" r:id=\"\"/>"},
      {"only the first marker of a line",
       "<p r:id=\"a\"/><b r:embed=\"x\"/><p r:id=\"b\"/><b r:embed=\"y\"/>",
       "<p r:id=\"a\"/><b r:embed=\"\"/><p r:id=\"b\"/><b r:embed=\"y\"/>",
       "<p r:id=\"\"/><b r:embed=\"x\"/><p r:id=\"b\"/><b r:embed=\"y\"/>"},
      {"each line has its own first marker",
       "<p r:id=\"a\" r:embed=\"x\"/>\n<p r:id=\"b\" r:embed=\"y\"/>",
       "<p r:id=\"a\" r:embed=\"\"/><p r:id=\"b\" r:embed=\"\"/>",
       "<p r:id=\"\" r:embed=\"x\"/><p r:id=\"\" r:embed=\"y\"/>"},
      {"an empty first value is the line's one and only",
       "<a r:embed=\"\" r:embed=\"x\" r:id=\"\" r:id=\"y\"/>",
       "<a r:embed=\"\" r:embed=\"x\" r:id=\"\" r:id=\"y\"/>",
       "<a r:embed=\"\" r:embed=\"x\" r:id=\"\" r:id=\"y\"/>"},
      {"no closing quote on the marker's line, one on the next",
       "<a r:embed=\"e1\n\" r:id=\"i1\r\n\"/>", "<a r:embed=\"e1\" r:id=\"i1\"/>",
       "<a r:embed=\"e1\" r:id=\"i1\"/>"},
      {"a marker cut by a line end is none", "<a r:i\nd=\"x\" emb\r\ned=\"y\" r:id=\r\n\"z\"/>",
       "<a r:id=\"x\" embed=\"y\" r:id=\"z\"/>", "<a r:id=\"x\" embed=\"y\" r:id=\"z\"/>"},
      {"markers are case-sensitive and exact", "<a R:ID=\"x\" r:Id=\"y\" r:id =\"z\" EMBED=\"w\"/>",
       "<a R:ID=\"x\" r:Id=\"y\" r:id =\"z\" EMBED=\"w\"/>",
       "<a R:ID=\"x\" r:Id=\"y\" r:id =\"z\" EMBED=\"w\"/>"},
      {"any text ending in the marker counts, overlaps included",
       "<a xembed=\"1\"/>\n<b id=\"2\" r:r:id=\"3\"/>\n<c embembed=\"4\"/>",
       "<a xembed=\"\"/><b id=\"2\" r:r:id=\"3\"/><c embembed=\"\"/>",
       "<a xembed=\"1\"/><b id=\"2\" r:r:id=\"\"/><c embembed=\"4\"/>"},
      {"a value with a lone carriage return", "<a r:embed=\"p\rq\" r:id=\"s\rt\"/>",
       "<a r:embed=\"\" r:id=\"s\rt\"/>", "<a r:embed=\"p\rq\" r:id=\"\"/>"},
      {"bytes are bytes", "\x00\x80\xFF r:id=\"\xE9\x00\" r:embed=\"\x1A\"\xFE"s,
       "\x00\x80\xFF r:id=\"\xE9\x00\" r:embed=\"\"\xFE"s,
       "\x00\x80\xFF r:id=\"\" r:embed=\"\x1A\"\xFE"s},
      {"line ends go, other carriage returns stay", "<a>\r\n<b>\r\n<c>\r\n",
       "<a><b><c>", "<a><b><c>"},
      {"a carriage return not before a line feed", "a\rb\nc\r\r\nd\n\re\r",
       "a\rbc\rd\re\r", "a\rbc\rd\re\r"},
      {"empty lines only", "\n\r\n\n", "", ""},
      {"an empty part", "", "", ""},
  };
  // Each case runs once per routine, each time from the original bytes, so the two expectations
  // never see each other's output.
  for (const BlankingCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewrittenBy(Routine::kEmbedIds, c.input), c.afterEmbedIds);
    EXPECT_EQ(RewrittenBy(Routine::kRelationshipIds, c.input), c.afterRelationshipIds);
  }
}

std::string Padding(std::size_t count) { return std::string(count, 'x'); }

TEST(ReferenceBlanking, HandlesMarkersValuesAndLineEndsAcrossWindowEdges) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // More than three windows long, so the skipped value keeps going over several reads before its
  // closing quote.
  const std::string longValue(3 * kWindow + 17, 'v');
  // In the quote cases, "r:id=\"ab\"" is nine bytes. With kWindow - 9 bytes of padding its closing
  // quote is the window's last byte, and with kWindow - 8 it is the first byte of the next window.
  const std::vector<Case> cases = {
      {"a marker across the edge", Padding(kWindow - 3) + "r:id=\"abc\"/>",
       Padding(kWindow - 3) + "r:id=\"\"/>"},
      {"a value across the edge", Padding(kWindow - 8) + "r:id=\"abcdefgh\"/>",
       Padding(kWindow - 8) + "r:id=\"\"/>"},
      {"a closing quote that is the window's last byte", Padding(kWindow - 9) + "r:id=\"ab\"/>",
       Padding(kWindow - 9) + "r:id=\"\"/>"},
      {"a closing quote that opens the next window", Padding(kWindow - 8) + "r:id=\"ab\"/>",
       Padding(kWindow - 8) + "r:id=\"\"/>"},
      {"a value longer than several windows", "<a r:id=\"" + longValue + "\"/>", "<a r:id=\"\"/>"},
      {"a long value whose line ends without a quote",
       "<a r:id=\"" + longValue + "\r\n\" r:id=\"b\"/>",
       "<a r:id=\"" + longValue + "\" r:id=\"\"/>"},
      {"two long lines with values across edges",
       Padding(kWindow - 8) + "r:id=\"abcdefgh\"/>\n" + Padding(kWindow - 30) + "r:id=\"" +
           std::string(40, 'w') + "\"/>",
       Padding(kWindow - 8) + "r:id=\"\"/>" + Padding(kWindow - 30) + "r:id=\"\"/>"},
      {"a line end split by the edge", Padding(kWindow - 1) + "\r\nend",
       Padding(kWindow - 1) + "end"},
      {"a carriage return at the edge before another byte", Padding(kWindow - 1) + "\ry",
       Padding(kWindow - 1) + "\ry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RewrittenBy(Routine::kRelationshipIds, c.input), c.expected);
  }
}

// The declaration line has no marker, and the body is one line, so each pass empties only its
// first match there. The second r:id and r:embed keep their values, and the final line end is
// dropped too.
TEST(ReferenceBlanking, BothPassesEmptyOneValueOfEachKindInTheBody) {
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string part = folder / "document.xml";
  WriteFileBytes(part,
                 "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                 "<w:document><w:p r:id=\"rId5\"/><w:d r:embed=\"rId4\"/>"
                 "<w:p r:id=\"rId7\"/><w:d r:embed=\"rId6\"/></w:document>\r\n");
  CDocxRepair repair(".docx");
  repair.ClearEmbedIds(part);
  repair.ClearRelationshipIds(part);
  EXPECT_EQ(ReadFileBytes(part),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
            "<w:document><w:p r:id=\"\"/><w:d r:embed=\"\"/>"
            "<w:p r:id=\"rId7\"/><w:d r:embed=\"rId6\"/></w:document>");
}

// A last line without a line feed still counts as a step, and an empty line counts too. The last
// case spans several windows in each line yet gives only two steps, so window reads add none.
TEST(ReferenceBlanking, StepsOncePerLine) {
  struct Case {
    std::string input;
    std::size_t steps;
  };
  const std::vector<Case> cases = {
      {"", 0},          {"a", 1},           {"a\n", 1},
      {"a\nb", 2},      {"\n\n", 2},        {"a\r\nb\r\n", 2},
      {"a\r", 1},       {"\r", 1},          {"r:id=\"x\"\nr:embed=\"y\"\nz", 3},
      {Padding(kWindow) + "\n" + Padding(kWindow) + "r:id=\"" + Padding(kWindow) + "\"\n", 2},
  };
  for (const Routine routine : {Routine::kEmbedIds, Routine::kRelationshipIds}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.input.substr(0, 16));
      PrivateTempScope scope;
      ScratchFolder folder;
      const std::string part = folder / "document.xml";
      WriteFileBytes(part, c.input);
      RecordingProgressBar progress;
      CDocxRepair repair(".docx");
      repair.progressWnd = &progress;
      RunRoutine(repair, routine, part);
      EXPECT_EQ(StepCount(progress), c.steps);
      // Equal to the step count, so the progress bar got no other kind of call.
      EXPECT_EQ(progress.Calls().size(), c.steps) << "nothing but steps";
    }
  }
}

// Once the part is rewritten, the scratch file is gone and only the part remains in its folder.
TEST(ReferenceBlanking, ARewriteLeavesNothingBesideThePart) {
  for (const Routine routine : {Routine::kEmbedIds, Routine::kRelationshipIds}) {
    PrivateTempScope scope;
    const std::string temp = scope.PrivateFolder();
    ASSERT_FALSE(temp.empty());
    ScratchFolder folder;
    const std::string part = folder / "document.xml";
    WriteFileBytes(part, "<a r:embed=\"x\" r:id=\"y\"/>\r\n");
    // An older scratch file of the same name, read-only, is no obstacle.
    WriteFileBytes(RewrittenPartPath(), "stale");
    // Made read-only so the routine has to get past an existing file it cannot write to.
    ASSERT_EQ(::chmod(RewrittenPartPath().c_str(), 0444), 0);

    CDocxRepair repair(".docx");
    RunRoutine(repair, routine, part);

    EXPECT_NE(ReadFileBytes(part), "<a r:embed=\"x\" r:id=\"y\"/>\r\n");
    EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"document.xml"});
    EXPECT_FALSE(fs::exists(RewrittenPartPath()));
  }
}

// A missing part creates no file in its folder. The scratch file from before is still there but
// emptied, not removed.
TEST(ReferenceBlanking, AMissingPartChangesNothingAndLeavesAnEmptyScratchFile) {
  for (const Routine routine : {Routine::kEmbedIds, Routine::kRelationshipIds}) {
    PrivateTempScope scope;
    ScratchFolder folder;
    WriteFileBytes(RewrittenPartPath(), "stale");
    CDocxRepair repair(".docx");
    RunRoutine(repair, routine, folder / "document.xml");

    EXPECT_TRUE(FolderNames(folder.Path()).empty());
    ASSERT_TRUE(fs::exists(RewrittenPartPath()));
    EXPECT_EQ(ReadFileBytes(RewrittenPartPath()), "");
  }
}

// A part without write permission keeps its bytes and its mode, and no step is reported.
TEST(ReferenceBlanking, AReadOnlyPartStaysAsItWas) {
  const std::string bytes = "<a r:embed=\"x\" r:id=\"y\"/>\r\n<b/>";
  for (const Routine routine : {Routine::kEmbedIds, Routine::kRelationshipIds}) {
    PrivateTempScope scope;
    ScratchFolder folder;
    const std::string part = folder / "document.xml";
    WriteFileBytes(part, bytes);
    ASSERT_EQ(::chmod(part.c_str(), 0444), 0);
    RecordingProgressBar progress;
    CDocxRepair repair(".docx");
    repair.progressWnd = &progress;
    RunRoutine(repair, routine, part);

    EXPECT_EQ(ReadFileBytes(part), bytes);
    struct stat status {};
    ASSERT_EQ(::stat(part.c_str(), &status), 0);
    // Masked to the permission bits so the file-type bits of st_mode play no part.
    EXPECT_EQ(status.st_mode & 0777, 0444u);
    EXPECT_TRUE(progress.Calls().empty());
    EXPECT_EQ(ReadFileBytes(RewrittenPartPath()), "");
  }
}

TEST(ReferenceBlanking, AFullDiskLeavesThePartAsItWas) {
  // Lines longer than the room on the disk, each with a value to empty.
  std::string bytes;
  for (int line = 0; line < 4; ++line) {
    // Each line is 9 + 40 + 3 + kWindow + 2 bytes. After blanking it is kWindow + 12, so two
    // rewritten lines already exceed the limit of kWindow + 512.
    bytes += "<a r:id=\"" + Padding(40) + "\"/>" + Padding(kWindow) + "\r\n";
  }
  PrivateTempScope scope;
  ScratchFolder folder;
  const std::string part = folder / "document.xml";
  WriteFileBytes(part, bytes);
  CDocxRepair repair(".docx");
  {
    FileSizeLimit limit(kWindow + 512);
    // Without an active limit the failure case would not be tested at all.
    ASSERT_TRUE(limit.Active());
    repair.ClearRelationshipIds(part);
  }
  // A rewrite cut short leaves the original part whole and no scratch file anywhere.
  EXPECT_EQ(ReadFileBytes(part), bytes);
  EXPECT_EQ(FolderNames(folder.Path()), std::vector<std::string>{"document.xml"});
  EXPECT_FALSE(fs::exists(RewrittenPartPath()));

  // With room enough the same part is rewritten.
  repair.ClearRelationshipIds(part);
  std::string expected;
  for (int line = 0; line < 4; ++line) {
    // Each line loses its 40-byte value and its CRLF, while the padding stays as it was.
    expected += "<a r:id=\"\"/>" + Padding(kWindow);
  }
  EXPECT_EQ(ReadFileBytes(part), expected);
}

}  // namespace
}  // namespace wexolt
