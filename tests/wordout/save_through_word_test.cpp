/*
 * Tests CDocRepair::SaveDocThroughWord and CDocxRepair::SaveThroughWord against a RecordingWord
 * server, which follows a WordScript of outcomes and logs each automation call as a string. Each
 * fixture builds its engine in SetUp and destroys it in TearDown, and the tests compare the exact
 * call log, the names and bytes of the saved files, and savedCount. The binary engine reads back
 * the saved text and keeps a document only when that text matches its source. The package engine
 * asks for the version afterwards and, for version "11.0", keeps only a saved file that starts
 * like a zip package.
 */
#include "wordout/automation_word_processor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/docx/docx_repair.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::RecordingWord;
using test_support::WordScript;
using Calls = std::vector<std::string>;
using Outcome = WordScript::OpenOutcome;

// Builds the expected open record: argument 1 is the path, argument 10 appears only when a format
// is given, and arguments 13 and 15 are always BOOL:-1; e.g. OpenCall("/x.doc", "I4:3") gives
// "Documents.Open 1=BSTR:/x.doc 10=I4:3 13=BOOL:-1 15=BOOL:-1".
std::string OpenCall(const std::string& path, const std::string& format) {
  return "Documents.Open 1=BSTR:" + path + (format.empty() ? "" : " 10=" + format) +
         " 13=BOOL:-1 15=BOOL:-1";
}

// The binary engine's saves, with a word processor played by the recording server.
class SaveDocThroughWord : public testing::Test {
 protected:
  void SetUp() override {
    repair.emplace(SystemWordProcessor());
    repair->outputFolder = output.Path() + "/";
    // The first saved document takes this path's file name, report.doc; later saves are numbered
    // RepFile1.doc, RepFile2.doc, as the second test shows.
    repair->sourcePath = "/damaged/report.doc";
    // The file handed to the word processor; only its path appears in the expected calls, and what
    // the open yields comes from the script.
    test_support::WriteFileBytes(input, "\xD0\xCF damaged");
  }
  void TearDown() override { repair.reset(); }

  std::string Output(const std::string& name) const { return output / name; }

  // The input the check holds saved text against: one sentence of raw text.
  void OpenSourceWithText() {
    const std::string source = inputs / "report.doc";
    std::string sourceBytes = "The lighthouse keeper wrote about the harbour and the orchard.";
    // The sentence is padded with spaces to 1024 bytes and fileLength is set to match, giving the
    // engine's text check a source of known length.
    sourceBytes.resize(1024, ' ');
    test_support::WriteFileBytes(source, sourceBytes);
    ASSERT_TRUE(repair->sourceFile.Open(source, platform::OpenMode::kRead));
    repair->fileLength = sourceBytes.size();
  }

  // Declared first, so it is built before and destroyed after every other member.
  test_support::PrivateTempScope temp;
  test_support::ScratchFolder output;
  test_support::ScratchFolder inputs;
  const std::string input = inputs / "copy.doc";
  RecordingWord server;
  // Held in an optional so the engine can be built in SetUp and destroyed in the middle of a test,
  // as at the reset in AFileWordCannotOpenLeavesWordForTheNextEnd.
  std::optional<CDocRepair> repair;
};

TEST_F(SaveDocThroughWord, WithoutWordWritesNothingButStillEndsWord) {
  // With starts false the word processor never comes up; the stray instance is still ended, so
  // "Process ended" is the only call and nothing is saved.
  server.Script().starts = false;
  server.StartStrayInstance();

  EXPECT_FALSE(repair->SaveDocThroughWord(input));

  EXPECT_EQ(server.Calls(), Calls{"Process ended"});
  EXPECT_FALSE(server.AnyWindowOpen());
  EXPECT_EQ(repair->savedCount, 0);
  EXPECT_TRUE(platform::ListFolder(output.Path()).empty());
}

TEST_F(SaveDocThroughWord, SavesTheFirstUnderTheInputsNameAndNumbersTheNext) {
  server.StartStrayInstance();  // a word processor left open is ended before anything else

  EXPECT_TRUE(repair->SaveDocThroughWord(input));
  // The stray is ended first, then the word processor is hidden, the input opened with format
  // BOOL:-1, saved under the source's name, its text read in the first window [0, 262144), closed
  // with argument 0 and quit.
  EXPECT_EQ(server.Calls(),
            (Calls{"Process ended", "Application.Visible=BOOL:0", "Application.Documents",
                   OpenCall(input, "BOOL:-1"), "Document.SaveAs 1=BSTR:" + Output("report.doc"),
                   "Document.Range 1=I4:0 2=I4:262144", "Range.Text", "Range.End",
                   "Document.Close 1=I2:0", "Application.Quit"}));
  EXPECT_TRUE(repair->SaveDocThroughWord(input));
  EXPECT_TRUE(repair->SaveDocThroughWord(input));

  // Three saves give savedCount 3 and the names report.doc, RepFile1.doc and RepFile2.doc, and
  // each save starts the word processor again (Starts() is 3).
  EXPECT_EQ(repair->savedCount, 3);
  for (const char* name : {"report.doc", "RepFile1.doc", "RepFile2.doc"}) {
    EXPECT_EQ(test_support::ReadFileBytes(Output(name)), server.Script().savedBytes) << name;
  }
  EXPECT_EQ(server.Starts(), 3);
  EXPECT_TRUE(server.AllObjectsReleased());
  EXPECT_FALSE(server.AnyWindowOpen());
}

TEST_F(SaveDocThroughWord, RetriesTheOpenWithFormatThree) {
  // The open with format BOOL:-1 raises and is retried with I4:3, which succeeds; the log grows to
  // ten calls, the extra one being the second open.
  server.Script().open = Outcome::kRaisesWithFormatTrue;

  EXPECT_TRUE(repair->SaveDocThroughWord(input));

  const Calls calls = server.Calls();
  ASSERT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls[2], OpenCall(input, "BOOL:-1"));
  EXPECT_EQ(calls[3], OpenCall(input, "I4:3"));
  EXPECT_EQ(calls[4], "Document.SaveAs 1=BSTR:" + Output("report.doc"));
  EXPECT_EQ(repair->savedCount, 1);
}

TEST_F(SaveDocThroughWord, AFileWordCannotOpenLeavesWordForTheNextEnd) {
  // Both opens raise; the routine returns false with no Close or Quit, so the window stays open
  // until the engine's destructor ends the process.
  server.Script().open = Outcome::kRaises;

  EXPECT_FALSE(repair->SaveDocThroughWord(input));

  EXPECT_EQ(server.Calls(),
            (Calls{"Application.Visible=BOOL:0", "Application.Documents",
                   OpenCall(input, "BOOL:-1"), OpenCall(input, "I4:3")}));
  EXPECT_EQ(repair->savedCount, 0);
  EXPECT_TRUE(server.AllObjectsReleased());
  EXPECT_TRUE(server.AnyWindowOpen()) << "the routine neither closes nor quits after a failure";
  repair.reset();  // the engine ends what is left of the word processor
  EXPECT_FALSE(server.AnyWindowOpen());
  EXPECT_EQ(server.Calls().back(), "Process ended");
}

TEST_F(SaveDocThroughWord, NothingToSaveIsNotAFailureAndKeepsTheCount) {
  // An open that gives no document, and a missing Documents collection, each return true with
  // nothing saved; savedCount is untouched, so the next good save still takes report.doc rather
  // than a numbered name.
  server.Script().open = Outcome::kNoDocument;
  EXPECT_TRUE(repair->SaveDocThroughWord(input));
  server.Script().hasDocuments = false;
  EXPECT_TRUE(repair->SaveDocThroughWord(input));
  EXPECT_EQ(repair->savedCount, 0);
  EXPECT_TRUE(platform::ListFolder(output.Path()).empty());

  // Puts every scripted outcome back to its default before the save that must succeed.
  server.Script() = WordScript{};
  EXPECT_TRUE(repair->SaveDocThroughWord(input));
  EXPECT_TRUE(platform::PathExists(Output("report.doc"))) << "the next save still takes the name";
}

TEST_F(SaveDocThroughWord, ACallThatRaisesGivesFalse) {
  struct Case {
    const char* what;
    bool saveRaises, closeRaises, quitRaises;
    int savedCount;
  };
  // Quit comes after the count, so a raising Quit leaves savedCount at 1, while a raising SaveAs
  // or Close leaves it at 0; every case returns false.
  const Case cases[] = {
      {"save raises", true, false, false, 0},
      {"close raises", false, true, false, 0},
      {"quit raises", false, false, true, 1},
  };
  for (const Case& c : cases) {
    // The script is not reset between cases; each case sets all three raise flags itself, and the
    // count is reset so each expectation holds for that case alone.
    repair->savedCount = 0;
    server.Script().saveRaises = c.saveRaises;
    server.Script().closeRaises = c.closeRaises;
    server.Script().quitRaises = c.quitRaises;
    EXPECT_FALSE(repair->SaveDocThroughWord(input)) << c.what;
    EXPECT_EQ(repair->savedCount, c.savedCount) << c.what;
    EXPECT_TRUE(server.AllObjectsReleased()) << c.what;
  }
}

// What the word processor reads from a saved document must be the input's text, or the document
// goes and the save counts as failed.
TEST_F(SaveDocThroughWord, KeepsOnlyDocumentsWhoseTextIsTheInputs) {
  OpenSourceWithText();
  const std::string garbled = inputs / "garbled.doc";
  test_support::WriteFileBytes(garbled, "\xD0\xCF garbled");
  // The text depends on the opened path: the garbled file yields letters interleaved with '1',
  // which fails the comparison, and the input yields a prefix of the source sentence, which
  // passes.
  server.Script().documentText = [&](const std::string& openedPath) {
    return openedPath == garbled ? std::string("T1h1e1 1l1i1g1h1t1h1o1u1s1e1 1k1e1e1p1e1r1")
                                 : std::string("The lighthouse keeper wrote about the harbour");
  };

  EXPECT_FALSE(repair->SaveDocThroughWord(garbled));
  EXPECT_EQ(repair->savedCount, 0);
  // The rejected document is deleted after saving, so the output folder is empty and savedCount
  // stays 0.
  EXPECT_TRUE(platform::ListFolder(output.Path()).empty()) << "the garbled document is deleted";

  // When reading the text raises, the save counts as failed and no document is kept.
  server.Script().contentRaises = true;
  EXPECT_FALSE(repair->SaveDocThroughWord(input)) << "a text that cannot be read shows nothing";
  EXPECT_TRUE(platform::ListFolder(output.Path()).empty());
  server.Script().contentRaises = false;

  EXPECT_TRUE(repair->SaveDocThroughWord(input));
  EXPECT_EQ(repair->savedCount, 1);
  EXPECT_EQ(test_support::ReadFileBytes(Output("report.doc")), server.Script().savedBytes)
      << "the first document kept takes the input's name";
  EXPECT_TRUE(server.AllObjectsReleased());
}

// The saved text is read a window at a time, and no further than the check needs.
TEST_F(SaveDocThroughWord, ReadsTheSavedTextWindowByWindowAsFarAsTheCheckNeeds) {
  OpenSourceWithText();
  // The blank window fills the whole first window of 262144 characters; "harbour " is 8 bytes and
  // 262144 is 32768 times 8, so fullSample ends exactly at the window's edge.
  const std::string blankWindow(262144, ' ');
  std::string fullSample;
  while (fullSample.size() < 262144) {
    fullSample += "harbour ";
  }
  const std::string firstWindow = "Document.Range 1=I4:0 2=I4:262144";
  const std::string secondWindow = "Document.Range 1=I4:262144 2=I4:524288";
  // A blank first window makes the engine read the second window [262144, 524288); a first window
  // full of the source's word "harbour" settles the check with no second read, even though
  // different text follows. In the last case 'd' sits at offset 262142 and the two bytes of the
  // next letter sit at 262143 and 262144, straddling the edge, and that text is not kept.
  const struct {
    const char* what;
    std::string text;
    bool kept;
    std::vector<std::string> ranges;
  } cases[] = {
      {"the input's words behind a blank window", blankWindow + "The lighthouse keeper", true,
       {firstWindow, secondWindow}},
      {"other words behind a blank window", blankWindow + "Completely different sentences", false,
       {firstWindow, secondWindow}},
      {"a window whose words fill the sample", fullSample + "Completely different sentences",
       true, {firstWindow}},
      {"a letter of two bytes across the windows' edge",
       std::string(262142, ' ') + "d\xC3\xA9j\xC3\xA0 d\xC3\xA9j\xC3\xA0 d\xC3\xA9j\xC3\xA0 "
                                    "d\xC3\xA9j\xC3\xA0 harbour",
       false,
       {firstWindow, secondWindow}},
  };
  for (const auto& c : cases) {
    // Clears the log so only this case's Range calls are compared.
    server.ClearCalls();
    server.Script().documentText = [&](const std::string&) { return c.text; };
    repair->savedCount = 0;
    EXPECT_EQ(repair->SaveDocThroughWord(input), c.kept) << c.what;
    EXPECT_EQ(repair->savedCount, c.kept ? 1 : 0) << c.what;
    std::vector<std::string> ranges;
    for (const std::string& call : server.Calls()) {
      if (call.starts_with("Document.Range")) ranges.push_back(call);
    }
    EXPECT_EQ(ranges, c.ranges) << c.what;
    // Removing the kept file, together with resetting savedCount, lets every case save under
    // report.doc again.
    platform::RemoveFile(Output("report.doc"));
  }
}

// The package engine's save, with a word processor played by the recording server.
class SaveThroughWord : public testing::Test {
 protected:
  void SetUp() override {
    // The package engine is given the ".docx" extension along with the word processor.
    repair.emplace(".docx", SystemWordProcessor());
    test_support::WriteFileBytes(package, "PK\x03\x04 damaged");
  }
  void TearDown() override { repair.reset(); }

  test_support::PrivateTempScope temp;
  test_support::ScratchFolder folder;
  const std::string package = folder / "temp12swe1.docx";
  const std::string saved = folder / "report.docx";
  RecordingWord server;
  std::optional<CDocxRepair> repair;
};

TEST_F(SaveThroughWord, WithoutWordWritesNothingButStillEndsWord) {
  // As with the binary engine, a word processor that does not start leaves only the ending of the
  // stray instance and writes no file.
  server.Script().starts = false;
  server.StartStrayInstance();
  EXPECT_FALSE(repair->SaveThroughWord(package, saved));
  EXPECT_EQ(server.Calls(), Calls{"Process ended"});
  EXPECT_FALSE(platform::PathExists(saved));
}

TEST_F(SaveThroughWord, OpensWithRepairSavesAndAsksForTheVersion) {
  EXPECT_TRUE(repair->SaveThroughWord(package, saved));
  // There is no Visible call on this path; after Close and Quit the word processor is started
  // again just to ask for Application.Version and then quit, hence Starts() is 2.
  EXPECT_EQ(server.Calls(),
            (Calls{"Application.Documents", OpenCall(package, ""),
                   "Document.SaveAs 1=BSTR:" + saved, "Document.Close 1=I2:0",
                   "Application.Quit", "Application.Version", "Application.Quit"}));
  EXPECT_EQ(test_support::ReadFileBytes(saved), server.Script().savedBytes);
  EXPECT_EQ(server.Starts(), 2);
  EXPECT_TRUE(server.AllObjectsReleased());
}

TEST_F(SaveThroughWord, FailuresAndEmptyAnswers) {
  struct Case {
    const char* what;
    void (*play)(WordScript&);
    bool result;
  };
  // Open, SaveAs, Close or Quit raising gives false, while no document or no collection is an
  // empty answer that gives true; the script is rebuilt for each case so one case's flag does not
  // carry into the next.
  const Case cases[] = {
      {"open raises", [](WordScript& s) { s.open = Outcome::kRaises; }, false},
      {"save raises", [](WordScript& s) { s.saveRaises = true; }, false},
      {"close raises", [](WordScript& s) { s.closeRaises = true; }, false},
      {"quit raises", [](WordScript& s) { s.quitRaises = true; }, false},
      {"no document", [](WordScript& s) { s.open = Outcome::kNoDocument; }, true},
      {"no collection", [](WordScript& s) { s.hasDocuments = false; }, true},
  };
  for (const Case& c : cases) {
    server.Script() = WordScript();
    c.play(server.Script());
    EXPECT_EQ(repair->SaveThroughWord(package, saved), c.result) << c.what;
    EXPECT_TRUE(server.AllObjectsReleased()) << c.what;
    platform::RemoveFile(saved);
  }
}

TEST_F(SaveThroughWord, AnOlderWordKeepsOnlyAZipPackage) {
  struct Case {
    const char* what;
    std::string savedBytes;
    bool kept;
  };
  // With version "11.0" the saved file is kept only when it starts like a zip package; a binary
  // document, a single "P" and "xK" are each deleted and give false.
  const Case cases[] = {
      {"zip package", std::string("PK\x03\x04", 4) + "rest", true},
      {"binary document", "\xD0\xCF\x11\xE0", false},
      {"one byte", "P", false},
      {"only the second byte", "xK", false},
  };
  for (const Case& c : cases) {
    server.Script().version = "11.0";
    server.Script().savedBytes = c.savedBytes;
    EXPECT_EQ(repair->SaveThroughWord(package, saved), c.kept) << c.what;
    EXPECT_EQ(platform::PathExists(saved), c.kept) << c.what;
    platform::RemoveFile(saved);
  }
}

}  // namespace
}  // namespace wexolt
