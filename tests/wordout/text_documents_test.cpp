/*
 * Tests ReadTextFileHead and the two text-document writers, CDocRepair::WriteDocTextDocument and
 * CDocxRepair::WriteTextDocument. ReadTextFileHead is checked for UTF-8 decoding with U+FFFD for
 * bad sequences, a cut at the first zero byte and a limit of kTextHeadLimit bytes. Without a word
 * processor the writers copy the raw text to the output name plus ".txt" and return false. With a
 * RecordingWord server the call log shows pictures added from a sub-folder (pictures for the
 * binary path, Media for the package path), the text inserted and given a font, and the document
 * saved. Script flags make single calls raise or return nothing, to show which steps are skipped,
 * which failures leave the text copy and how savedCount moves.
 */
#include "wordout/text_documents.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/docx/docx_repair.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"
#include "wordout/automation_word_processor.h"

namespace wexolt {
namespace {

using test_support::RecordingWord;
using test_support::WordScript;
using Calls = std::vector<std::string>;

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kEuro[] = "\xE2\x82\xAC";         // three bytes

// A text as the engines leave it: line ends, a character beyond ASCII.
const std::string kText = "first line\r\nsecond line caf\xC3\xA9\r\n";

// Bytes of every value, zeros among them, longer than one read window.
std::string EveryByteText(std::size_t length) {
  // Byte i is (7i + i/256) mod 256: i=0 gives 0, i=1 gives 7, i=256 gives 1; since 7 and 256 share
  // no factor, every 256 bytes hold every value, and the first byte is always a zero.
  std::string bytes(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    bytes[i] = static_cast<char>((i * 7 + i / 256) % 256);
  }
  return bytes;
}

// Concatenates call lists in the given order.
Calls Join(std::initializer_list<Calls> parts) {
  Calls calls;
  for (const Calls& part : parts) {
    calls.insert(calls.end(), part.begin(), part.end());
  }
  return calls;
}

// ReadTextFileHead.

class ReadTextFileHeadTest : public testing::Test {
 protected:
  // Writes the bytes to the scratch file and reads them back through the function under test.
  std::string Head(const std::string& bytes) {
    test_support::WriteFileBytes(path, bytes);
    return ReadTextFileHead(path);
  }

  test_support::ScratchFolder folder;
  const std::string path = folder / "text.txt";
};

TEST_F(ReadTextFileHeadTest, DecodesUtf8UpToTheFirstZeroByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // A malformed sequence, whether a stray continuation, an overlong form, a surrogate, a value
  // beyond U+10FFFF or a lead byte without its tail, becomes one U+FFFD and decoding goes on with
  // the next byte; e.g. "a\xE2\x82z" gives "a", U+FFFD, "z".
  const Case cases[] = {
      {"empty file", "", ""},
      {"plain text, line ends kept", "one\r\ntwo", "one\r\ntwo"},
      {"cut at the first zero", std::string("one\0two\0", 8), "one"},
      {"zero first", std::string("\0one", 4), ""},
      {"characters of two to four bytes", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a byte of another code page", "caf\xE9!", std::string("caf") + kReplacement + "!"},
      {"a stray continuation byte", "a\x80z", std::string("a") + kReplacement + "z"},
      {"a lead byte without its tail", "a\xE2\x82z", std::string("a") + kReplacement + "z"},
      {"overlong form", "a\xC0\xAFz", std::string("a") + kReplacement + "z"},
      {"surrogate", "a\xED\xA0\x80z", std::string("a") + kReplacement + "z"},
      {"beyond U+10FFFF", "a\xF4\x90\x80\x80z", std::string("a") + kReplacement + "z"},
      {"a sequence the zero byte cuts", std::string("a\xE2\x82\0z", 5),
       std::string("a") + kReplacement},
      {"a sequence the file's end cuts", "a\xE2\x82", std::string("a") + kReplacement},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Head(c.bytes), c.text) << c.what;
  }
}

TEST_F(ReadTextFileHeadTest, ReadsNoMoreThanTheLimit) {
  const std::size_t limit = kTextHeadLimit;
  // Pins the limit so the lengths of the cases below mean what they say.
  ASSERT_EQ(limit, 65536u);
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  // The euro sign is three bytes: placed at limit-3 it ends exactly at the limit and is kept;
  // placed at limit-1 or limit-2 the limit cuts it and it is dropped without replacement; but when
  // the file itself ends at the limit inside a sequence, that sequence is damage and becomes
  // U+FFFD.
  const Case cases[] = {
      {"longer text", std::string(limit, 'a') + "beyond", std::string(limit, 'a')},
      {"a zero beyond the limit", std::string(limit, 'b') + std::string("\0c", 2),
       std::string(limit, 'b')},
      {"a character ending at the limit", std::string(limit - 3, 'a') + kEuro + "beyond",
       std::string(limit - 3, 'a') + kEuro},
      // The limit cuts a whole character: it is left out, not replaced.
      {"a character across the limit", std::string(limit - 1, 'a') + kEuro + "beyond",
       std::string(limit - 1, 'a')},
      {"two bytes of it before the limit", std::string(limit - 2, 'a') + kEuro,
       std::string(limit - 2, 'a')},
      // The file itself ends in the middle of a character: that one is damaged.
      {"a file that ends cut at the limit", std::string(limit - 2, 'a') + "\xE2\x82",
       std::string(limit - 2, 'a') + kReplacement},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Head(c.bytes), c.text) << c.what;
  }
}

TEST_F(ReadTextFileHeadTest, GivesNothingForWhatCannotBeOpened) {
  // A missing file and a folder both give an empty text.
  EXPECT_EQ(ReadTextFileHead(folder / "missing.txt"), "");
  EXPECT_EQ(ReadTextFileHead(folder.Path()), "");
}

// The two text documents. Without a recording server nothing stands for the word processor.
class TextDocuments : public testing::Test {
 protected:
  // Pairs a name with a writer so the same checks run on both engines.
  struct Twin {
    const char* name;
    std::function<bool()> write;
  };

  void SetUp() override {
    // Both output folders end in "/"; only the binary engine gets the recording status window, so
    // the status texts come from its runs.
    doc.emplace(SystemWordProcessor());
    doc->outputFolder = output.Path() + "/";
    doc->statusWnd = &status;
    docx.emplace(".docx", SystemWordProcessor());
    docx->outputFolder = output.Path() + "/";
    // The raw text both writers read, with CRLF line ends and a two-byte letter.
    test_support::WriteFileBytes(textPath, kText);
  }
  void TearDown() override {
    doc.reset();
    docx.reset();
  }

  bool WriteDoc() { return doc->WriteDocTextDocument(outputName, textPath); }
  bool WritePackage() { return docx->WriteTextDocument(outputName, textPath); }
  std::vector<Twin> Twins() {
    return {{"binary", [this] { return WriteDoc(); }},
            {"package", [this] { return WritePackage(); }}};
  }

  // Writes a file into a sub-folder of the output folder.
  void AddOutputFile(const std::string& folder, const std::string& name) {
    platform::CreateFolder(output / folder);
    test_support::WriteFileBytes(output / (folder + "/" + name), "picture " + name);
  }

  // The names of the plain files directly in the output folder.
  std::vector<std::string> OutputFiles() const {
    std::vector<std::string> names;
    for (const platform::FolderEntry& entry : platform::ListFolder(output.Path())) {
      if (entry.kind == platform::EntryKind::kFile) {
        names.push_back(entry.name);
      }
    }
    return names;
  }

  void RemoveOutputFiles() {
    for (const std::string& name : OutputFiles()) {
      platform::RemoveFile(output / name);
    }
  }

  test_support::PrivateTempScope temp;
  test_support::ScratchFolder output;
  test_support::ScratchFolder texts;
  const std::string textPath = texts / "raw.txt";
  const std::string outputName = output / "report.doc";
  // Where a writer leaves the raw text when no document is kept.
  const std::string textCopy = outputName + ".txt";
  test_support::RecordingStatusWindow status;
  std::optional<CDocRepair> doc;
  std::optional<CDocxRepair> docx;
};

TEST_F(TextDocuments, WithoutWordTheTextIsCopiedByteForByte) {
  // 3 * 65536 + 17 bytes of every value, zeros included, so the copy must be byte-exact and cannot
  // stop at a zero or at the head limit.
  const std::string bytes = EveryByteText(3 * 65536 + 17);
  test_support::WriteFileBytes(textPath, bytes);
  for (const Twin& twin : Twins()) {
    // Without a word processor each writer returns false and leaves only the text copy.
    EXPECT_FALSE(twin.write()) << twin.name;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc.txt"}) << twin.name;
    EXPECT_TRUE(test_support::ReadFileBytes(textCopy) == bytes) << twin.name;
    RemoveOutputFiles();
  }
  EXPECT_EQ(doc->savedCount, 0);
  // Nothing counts as saved, and the binary path reports one status text.
  EXPECT_EQ(status.Texts(), std::vector<std::string>{"Writing text to file..."});
}

TEST_F(TextDocuments, WithoutWordAnExistingTextCopyIsKept) {
  for (const Twin& twin : Twins()) {
    // An existing text copy is not overwritten: "kept" survives both writers.
    test_support::WriteFileBytes(textCopy, "kept");
    EXPECT_FALSE(twin.write()) << twin.name;
    EXPECT_EQ(test_support::ReadFileBytes(textCopy), "kept") << twin.name;
  }
}

// With a word processor played by the recording server.
class TextDocumentsThroughWord : public TextDocuments {
 protected:
  // The expected AddPicture record for a file in a sub-folder of the output folder.
  std::string Picture(const std::string& folder, const std::string& name) const {
    return "InlineShapes.AddPicture 1=BSTR:" + output / (folder + "/" + name);
  }
  std::string InsertFile() const { return "Selection.InsertFile 1=BSTR:" + textPath; }
  Calls SaveAndClose() const {
    return {"Document.SaveAs 1=BSTR:" + outputName, "Document.Close 1=I2:0"};
  }
  // Getting the selection, inserting the raw text file, then the four font calls.
  Calls Text() const { return Join({{"Application.Selection", InsertFile()}, kFont}); }

  // Every run that gets a document starts with these three calls.
  const Calls kOpen = {"Application.Documents", "Documents.Add", "Document.InlineShapes"};
  // The font chain: set the selection's start to 1, get its range, get that range's font, set the
  // name.
  const Calls kFont = {"Selection.Start=I4:1", "Selection.Range", "Range.Font",
                       "Font.Name=BSTR:Times New Roman"};

  RecordingWord server;
};

TEST_F(TextDocumentsThroughWord, BinaryPathSavesPicturesAndTextAndCountsTheSave) {
  // The files are added out of order, yet the expected calls list a.jpg, b.png, c, in name order;
  // the sub-folder is skipped, and Media is not used by this path.
  AddOutputFile("pictures", "b.png");
  AddOutputFile("pictures", "a.jpg");
  AddOutputFile("pictures", "c");  // no extension: still offered
  platform::CreateFolder(output / "pictures/sub");
  AddOutputFile("Media", "m.png");  // the package's folder
  server.StartStrayInstance();
  server.Script().savedBytes = "PK\x03\x04 zip package";  // looked at by the package path only
  // Starting from 2 shows the count rising by one for the kept document.
  doc->savedCount = 2;

  EXPECT_TRUE(WriteDoc());

  // The stray instance started above is not ended on this path, before or after; the log ends with
  // Application.Quit.
  EXPECT_EQ(
      server.Calls(),
      Join({kOpen,
            {Picture("pictures", "a.jpg"), Picture("pictures", "b.png"), Picture("pictures", "c")},
            Text(),
            SaveAndClose(),
            {"Application.Quit"}}));
  EXPECT_EQ(doc->savedCount, 3);
  EXPECT_EQ(status.Texts(), std::vector<std::string>{"Writing text to file..."});
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"});
  EXPECT_EQ(test_support::ReadFileBytes(outputName), server.Script().savedBytes);
  EXPECT_TRUE(server.AllObjectsReleased());
  EXPECT_TRUE(server.AnyWindowOpen()) << "the binary path ends no word processor afterwards";
}

TEST_F(TextDocumentsThroughWord, PackagePathSavesPicturesAndTextThenEndsWord) {
  AddOutputFile("Media", "b.png");
  AddOutputFile("Media", "a.jpg");
  AddOutputFile("Media", "c");
  platform::CreateFolder(output / "Media/sub");
  AddOutputFile("pictures", "p.png");  // the binary path's folder
  server.StartStrayInstance();

  EXPECT_TRUE(WritePackage());

  // This path also leaves the stray alone at the start, but ends the word processor after Quit, so
  // "Process ended" comes last and no window stays open.
  EXPECT_EQ(server.Calls(),
            Join({kOpen,
                  {Picture("Media", "a.jpg"), Picture("Media", "b.png"), Picture("Media", "c")},
                  Text(),
                  SaveAndClose(),
                  {"Application.Quit", "Process ended"}}));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"});
  EXPECT_EQ(test_support::ReadFileBytes(outputName), server.Script().savedBytes);
  EXPECT_TRUE(server.AllObjectsReleased());
  EXPECT_FALSE(server.AnyWindowOpen());
}

// The engines keep the output folder as it was handed over, with or without its separator.
TEST_F(TextDocumentsThroughWord, PicturesAreFoundBelowAnOutputFolderWithoutItsSeparator) {
  AddOutputFile("pictures", "p.png");
  AddOutputFile("Media", "m.png");
  // The output folder now lacks the trailing separator, and the expected picture paths still
  // contain one between folder and sub-folder.
  doc->outputFolder = output.Path();
  docx->outputFolder = output.Path();

  EXPECT_TRUE(WriteDoc());
  EXPECT_TRUE(WritePackage());

  const Calls calls = server.Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), Picture("pictures", "p.png")), calls.end());
  EXPECT_NE(std::find(calls.begin(), calls.end(), Picture("Media", "m.png")), calls.end());
}

TEST_F(TextDocumentsThroughWord, ARefusedPicture) {
  AddOutputFile("pictures", "a.png");
  AddOutputFile("pictures", "b.png");
  AddOutputFile("pictures", "c.png");
  AddOutputFile("Media", "a.png");
  AddOutputFile("Media", "b.png");
  AddOutputFile("Media", "c.png");
  // The middle picture is refused in both sub-folders.
  server.Script().refusedPictures = {output / "pictures/b.png", output / "Media/b.png"};

  // The binary path gives up the document and leaves the text.
  EXPECT_TRUE(WriteDoc());
  // After the refused picture the binary path makes no more calls, keeps no document and leaves
  // the text copy with savedCount 0, yet still returns true.
  EXPECT_EQ(server.Calls(),
            Join({kOpen, {Picture("pictures", "a.png"), Picture("pictures", "b.png")}}));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc.txt"});
  EXPECT_EQ(test_support::ReadFileBytes(textCopy), kText);
  EXPECT_EQ(doc->savedCount, 0);
  EXPECT_TRUE(server.AllObjectsReleased());
  RemoveOutputFiles();
  server.ClearCalls();

  // The package path goes on with the next picture.
  EXPECT_TRUE(WritePackage());
  // The package path skips the refused picture, adds c.png and saves as usual.
  EXPECT_EQ(server.Calls(),
            Join({kOpen,
                  {Picture("Media", "a.png"), Picture("Media", "b.png"), Picture("Media", "c.png")},
                  Text(),
                  SaveAndClose(),
                  {"Application.Quit", "Process ended"}}));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"});
}

TEST_F(TextDocumentsThroughWord, BinaryPathSetsTheTextHeadWhenTheFileIsRefused) {
  // The first byte of this text is zero, so its head is empty.
  const std::string zeroFirst = EveryByteText(200000);
  // Exactly 65536 letters cycling a to z, so with "beyond" appended the head stops at the limit.
  std::string longHead(65536, '\0');
  for (std::size_t i = 0; i < longHead.size(); ++i) {
    longHead[i] = static_cast<char>('a' + i % 26);
  }
  struct Case {
    const char* what;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"cut at the first zero", std::string("line one\r\nline two\0hidden", 25),
       "line one\r\nline two"},
      {"longer than the limit", longHead + "beyond", longHead},
      {"a zero at the start", zeroFirst, ""},
  };
  // When InsertFile raises, the binary path sets Selection.Text to the file's head, then goes on
  // with the font, save, close and quit, and counts one save.
  server.Script().insertFileRaises = true;
  for (const Case& c : cases) {
    test_support::WriteFileBytes(textPath, c.bytes);
    server.ClearCalls();
    doc->savedCount = 0;

    EXPECT_TRUE(WriteDoc()) << c.what;

    const Calls calls = server.Calls();
    const Calls expected =
        Join({kOpen,
              {"Application.Selection", InsertFile(), "Selection.Text=BSTR:" + c.text},
              kFont,
              SaveAndClose(),
              {"Application.Quit"}});
    EXPECT_TRUE(calls == expected) << c.what;  // long texts: no dump of the calls
    EXPECT_EQ(doc->savedCount, 1) << c.what;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"}) << c.what;
    RemoveOutputFiles();
  }
}

TEST_F(TextDocumentsThroughWord, PackagePathLeavesTheTextWhenTheFileIsRefused) {
  // Here a raising InsertFile ends the attempt: no font, no save, the text copy left and the
  // window left open, yet the writer returns true.
  server.Script().insertFileRaises = true;

  EXPECT_TRUE(WritePackage());

  EXPECT_EQ(server.Calls(), Join({kOpen, {"Application.Selection", InsertFile()}}));
  EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc.txt"});
  EXPECT_EQ(test_support::ReadFileBytes(textCopy), kText);
  EXPECT_TRUE(server.AllObjectsReleased());
  EXPECT_TRUE(server.AnyWindowOpen()) << "left for the next end of the word processor";
}

TEST_F(TextDocumentsThroughWord, FontFailuresAreIgnored) {
  struct Case {
    const char* what;
    void (*play)(WordScript&);
    std::size_t fontCalls;  // how many of the font calls are made
  };
  // A failure in the font chain stops it at that step: a raising Start records one font call, a
  // missing range two and a missing font three; the document is saved in every case, and the
  // binary path counts one save per case, 3 in all.
  const Case cases[] = {
      {"start refused", [](WordScript& s) { s.setStartRaises = true; }, 1},
      {"no range", [](WordScript& s) { s.hasRange = false; }, 2},
      {"no font", [](WordScript& s) { s.hasFont = false; }, 3},
  };
  for (const Case& c : cases) {
    for (const Twin& twin : Twins()) {
      server.Script() = WordScript();
      c.play(server.Script());
      server.ClearCalls();

      EXPECT_TRUE(twin.write()) << c.what << ", " << twin.name;

      // The first fontCalls entries of kFont.
      const Calls font(kFont.begin(), kFont.begin() + static_cast<std::ptrdiff_t>(c.fontCalls));
      EXPECT_EQ(server.Calls(), Join({kOpen,
                                      {"Application.Selection", InsertFile()},
                                      font,
                                      SaveAndClose(),
                                      {"Application.Quit"}}))
          << c.what << ", " << twin.name;
      EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"})
          << c.what << ", " << twin.name;
      RemoveOutputFiles();
    }
  }
  EXPECT_EQ(doc->savedCount, 3);
}

TEST_F(TextDocumentsThroughWord, MissingObjectsAreStepsLeftOut) {
  AddOutputFile("pictures", "a.png");
  AddOutputFile("Media", "a.png");
  struct Case {
    const char* what;
    void (*play)(WordScript&);
    Calls binary;
    Calls package;
  };
  // Without inline shapes the pictures are skipped and the rest goes on; without a selection the
  // text and font steps are skipped after Application.Selection, and the document is still saved;
  // each case counts one save on the binary path, 2 in all.
  const Case cases[] = {
      {"no inline shapes", [](WordScript& s) { s.hasInlineShapes = false; },
       Join({kOpen, Text(), SaveAndClose()}), Join({kOpen, Text(), SaveAndClose()})},
      {"no selection", [](WordScript& s) { s.hasSelection = false; },
       Join({kOpen, {Picture("pictures", "a.png"), "Application.Selection"}, SaveAndClose()}),
       Join({kOpen, {Picture("Media", "a.png"), "Application.Selection"}, SaveAndClose()})},
  };
  for (const Case& c : cases) {
    server.Script() = WordScript();
    c.play(server.Script());
    server.ClearCalls();
    EXPECT_TRUE(WriteDoc()) << c.what;
    EXPECT_EQ(server.Calls(), Join({c.binary, {"Application.Quit"}})) << c.what;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"}) << c.what;
    RemoveOutputFiles();

    server.ClearCalls();
    EXPECT_TRUE(WritePackage()) << c.what;
    EXPECT_EQ(server.Calls(), Join({c.package, {"Application.Quit"}})) << c.what;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{"report.doc"}) << c.what;
    RemoveOutputFiles();
  }
  EXPECT_EQ(doc->savedCount, 2);
}

TEST_F(TextDocumentsThroughWord, NoDocumentFromWord) {
  struct Case {
    const char* what;
    void (*play)(WordScript&);
    Calls binary;
    Calls package;
  };
  const Case cases[] = {
      // The binary path skips to quitting; the package path still fills the selection, then
      // has no saved document to look at.
      {"Add gives none",
       [](WordScript& s) { s.addGivesDocument = false; },
       {"Application.Documents", "Documents.Add", "Application.Quit"},
       Join({{"Application.Documents", "Documents.Add"}, Text(), {"Application.Quit"}})},
      {"no collection",
       [](WordScript& s) { s.hasDocuments = false; },
       {"Application.Documents", "Application.Quit"},
       {"Application.Documents", "Application.Quit"}},
  };
  // Each case resets the script and the log, so the expected lists hold for that case alone.
  for (const Case& c : cases) {
    server.Script() = WordScript();
    c.play(server.Script());
    server.ClearCalls();
    EXPECT_TRUE(WriteDoc()) << c.what;
    EXPECT_EQ(server.Calls(), c.binary) << c.what;

    server.ClearCalls();
    // For the same script the package path returns false where the binary path returned true, and
    // neither leaves a document or a text copy.
    EXPECT_FALSE(WritePackage()) << c.what;
    EXPECT_EQ(server.Calls(), c.package) << c.what;

    EXPECT_TRUE(OutputFiles().empty()) << c.what << ": no document and no text copy";
    EXPECT_TRUE(server.AllObjectsReleased()) << c.what;
  }
  EXPECT_EQ(doc->savedCount, 0);
}

TEST_F(TextDocumentsThroughWord, FailingCallsLeaveTheTextCopy) {
  struct Case {
    const char* what;
    void (*play)(WordScript&);
    bool documentStays;  // saved before the failure
    int savedCount;      // of the binary path
    bool binaryOnly;
  };
  // A refused save leaves no document; a refused close leaves the saved document but no count,
  // since the count comes after the close; a refused quit leaves the document and counts it; in
  // every case the text copy is left and the writer returns true.
  const Case cases[] = {
      {"save refused", [](WordScript& s) { s.saveRaises = true; }, false, 0, false},
      {"close refused", [](WordScript& s) { s.closeRaises = true; }, true, 0, false},
      {"quit refused", [](WordScript& s) { s.quitRaises = true; }, true, 1, false},
      // The package path never sets the text itself.
      {"text refused after the file",
       [](WordScript& s) {
         s.insertFileRaises = true;
         s.setTextRaises = true;
       },
       false, 0, true},
  };
  for (const Case& c : cases) {
    for (const Twin& twin : Twins()) {
      // The name is a const char*, so it is compared through a std::string.
      if (c.binaryOnly && twin.name != std::string("binary")) {
        continue;
      }
      server.Script() = WordScript();
      c.play(server.Script());
      // Reset for each run so the binary path's count is checked per case.
      doc->savedCount = 0;

      EXPECT_TRUE(twin.write()) << c.what << ", " << twin.name;

      EXPECT_EQ(test_support::ReadFileBytes(textCopy), kText) << c.what << ", " << twin.name;
      EXPECT_EQ(platform::PathExists(outputName), c.documentStays) << c.what << ", " << twin.name;
      if (twin.name == std::string("binary")) {
        EXPECT_EQ(doc->savedCount, c.savedCount) << c.what;
      }
      EXPECT_TRUE(server.AllObjectsReleased()) << c.what << ", " << twin.name;
      RemoveOutputFiles();
    }
  }
}

TEST_F(TextDocumentsThroughWord, PackagePathGivesAZipPackageItsX) {
  struct Case {
    const char* what;
    std::string savedBytes;
    bool renamed;
  };
  // The package path renames report.doc to report.docx only when the saved bytes start with "PK":
  // the two bytes alone are enough, while "P", "xK", "pk" and an empty file stay report.doc; the
  // writer returns true either way.
  const Case cases[] = {
      {"zip package", std::string("PK\x03\x04", 4) + "rest", true},
      {"the signature alone", "PK", true},
      {"binary document", "\xD0\xCF\x11\xE0", false},
      {"one byte", "P", false},
      {"only the second byte", "xK", false},
      {"lower case", "pk", false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    server.Script().savedBytes = c.savedBytes;

    EXPECT_TRUE(WritePackage()) << c.what;

    // Appending "x" to outputName gives report.docx.
    const std::string kept = c.renamed ? outputName + "x" : outputName;
    EXPECT_EQ(OutputFiles(), std::vector<std::string>{platform::GetFileNameFromPath(kept)})
        << c.what;
    EXPECT_EQ(test_support::ReadFileBytes(kept), c.savedBytes) << c.what;
    RemoveOutputFiles();
  }
}

TEST_F(TextDocumentsThroughWord, PackagePathNeverRenamesOverAFile) {
  // An existing report.docx blocks the rename, so the new document stays as report.doc, the
  // earlier package is untouched, and the text copy is left as well.
  test_support::WriteFileBytes(outputName + "x", "an earlier package");
  server.Script().savedBytes = "PK\x03\x04 new";

  EXPECT_TRUE(WritePackage());

  EXPECT_EQ(test_support::ReadFileBytes(outputName + "x"), "an earlier package");
  EXPECT_EQ(test_support::ReadFileBytes(outputName), "PK\x03\x04 new");
  EXPECT_EQ(test_support::ReadFileBytes(textCopy), kText);
}

}  // namespace
}  // namespace wexolt
