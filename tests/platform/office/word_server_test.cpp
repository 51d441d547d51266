// The word-processor server on a real LibreOffice: every test talks to private soffice processes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <filesystem>
#include <optional>
#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "platform/desktop/desktop.h"
#include "platform/file_system.h"
#include "platform/office/office_leftovers.h"
#include "platform/office/office_process.h"
#include "platform/office/office_profile.h"
#include "platform/office/call_limit.h"
#include "platform/office/utf8_check.h"
#include "platform/office/word_server.h"
#include "platform/stream_window.h"
#include "support/bmp_fixture.h"
#include "support/child_process.h"
#include "support/denied_namespaces.h"
#include "support/file_name_bytes.h"
#include "support/independent_ole_reader.h"
#include "support/independent_zip_reader.h"
#include "support/loopback_server.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/python_tool.h"
#include "support/scratch_folder.h"
#include "support/tmpfs_mount.h"
#include "support/zip_fixture.h"
#include "wordout/document_text_windows.h"
#include "wordout/terminate_word.h"
#include "wordout/word_calls.h"
#include "wordout/word_wrappers.h"

namespace wexolt {
namespace {

using platform::AutomationError;
using platform::Variant;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Profiles are kept for the whole program, so that only its first start is a cold one; their
// folder goes once every test has run and ended its offices.
class ProfileFolderEnvironment : public ::testing::Environment {
 public:
  const std::string& Path() {
    if (!folder_) {
      folder_ = std::make_unique<ScratchFolder>();
    }
    return folder_->Path();
  }
  void TearDown() override { folder_.reset(); }

 private:
  std::unique_ptr<ScratchFolder> folder_;
};

ProfileFolderEnvironment* const profileFolders = static_cast<ProfileFolderEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new ProfileFolderEnvironment));

const std::string& ProfileFolder() { return profileFolders->Path(); }

// Every office process any test saw; none may be left running at the end.
std::set<int>& SeenProcesses() {
  static std::set<int> pids;
  return pids;
}

bool ProcessExists(int pid) { return ::kill(pid, 0) == 0 || errno != ESRCH; }

void RegisterServer(std::chrono::milliseconds callLimit = std::chrono::seconds(150)) {
  platform::WordServerSettings settings;
  settings.callLimit = callLimit;
  settings.callLimitBase = callLimit;
  settings.profileFolder = ProfileFolder();
  ASSERT_TRUE(platform::RegisterWordServer(platform::SystemAutomationRegistry(),
                                           platform::SystemDesktop(), settings));
}

class WordServerTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::InitializeAutomationForThread();
    RegisterServer();
  }
  void TearDown() override {
    for (const int pid : platform::WordServerProcessIds()) {
      SeenProcesses().insert(pid);
    }
    platform::UnregisterWordServer(platform::SystemAutomationRegistry());
    for (const int pid : SeenProcesses()) {
      EXPECT_FALSE(ProcessExists(pid)) << "office process " << pid << " outlived its server";
    }
  }

  // One live application object and the office process behind it.
  CWordApplication StartWord() {
    CWordApplication word;
    EXPECT_TRUE(word.CreateDispatch(kWordProgId));
    for (const int pid : platform::WordServerProcessIds()) {
      SeenProcesses().insert(pid);
    }
    return word;
  }

  // The application whose process went is quit; its process is gone, and the next object is
  // served by a new one.
  void ExpectAFreshProcessAfter(CWordApplication& word, int pid) {
    QuitWord(word);
    EXPECT_FALSE(ProcessExists(pid));
    CWordApplication next = StartWord();
    EXPECT_NE(OnlyProcess(), pid);
    EXPECT_TRUE(next.GetDocuments().Add(OmittedArguments<4>()).HasObject());
    QuitWord(next);
  }

  static int OnlyProcess() {
    const std::vector<int> pids = platform::WordServerProcessIds();
    return pids.size() == 1 ? pids[0] : -1;
  }

  ScratchFolder files_;
};

// A package with one paragraph of text, as a word processor writes it.
std::string PackageWith(const std::string& documentXml,
                        const std::string& documentRelationships = "") {
  test_support::ZipFixture package;
  package.AddDeflated(
      "[Content_Types].xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
      "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/></Types>");
  package.AddDeflated(
      "_rels/.rels",
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/officeDocument\" Target=\"word/document.xml\"/></Relationships>");
  package.AddDeflated("word/document.xml", documentXml);
  if (!documentRelationships.empty()) {
    package.AddDeflated("word/_rels/document.xml.rels", documentRelationships);
  }
  return package.Finish(true);
}

std::string DocumentXml(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
         "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
         "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
         "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
         "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\">"
         "<w:body>" + body + "</w:body></w:document>";
}

std::string Paragraph(const std::string& text) {
  return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

// A Word 97-2003 document with one paragraph, built by the blank document's generator.
void WriteBinaryDocument(const std::string& path, const std::string& text) {
  ScratchFolder streams;
  ASSERT_EQ(test_support::RunPythonTool("word_document_with_text.py", {path, text}, streams / "out",
                                        streams / "err"),
            0)
      << ReadFileBytes(streams / "err");
}

std::string DocumentPart(const std::string& packagePath) {
  const test_support::IndependentZipReading reading =
      test_support::ReadZipWithIndependentReader(packagePath);
  EXPECT_TRUE(reading.opened) << reading.diagnostics;
  const test_support::IndependentZipEntry* part = reading.Find("word/document.xml");
  return part == nullptr ? std::string() : part->bytes;
}

// The text of a binary document's WordDocument stream, 8-bit or UTF-16.
bool BinaryDocumentHolds(const std::string& path, const std::string& asciiText) {
  const test_support::IndependentReading reading = test_support::ReadWithIndependentReader(path);
  EXPECT_TRUE(reading.opened) << reading.diagnostics;
  const test_support::IndependentStream* stream = reading.Find("WordDocument");
  if (stream == nullptr) return false;
  std::string wide;
  for (const char each : asciiText) {
    wide += each;
    wide += '\0';
  }
  return stream->bytes.find(asciiText) != std::string::npos ||
         stream->bytes.find(wide) != std::string::npos;
}

void OpenRepairSave(CWordApplication& word, const std::string& openPath,
                    const std::string& savePath) {
  CWordDocuments documents = word.GetDocuments();
  ASSERT_TRUE(documents.HasObject());
  CWordDocument document = documents.Open(OpenAndRepairArguments(openPath));
  ASSERT_TRUE(document.HasObject());
  SaveAndClose(document, savePath);
}

TEST_F(WordServerTest, OpensWithRepairAndSavesBinaryDocumentsAndPackagesInEitherFormat) {
  const std::string doc = files_ / "letter.doc";
  const std::string docx = files_ / "report.docx";
  WriteBinaryDocument(doc, "Words of a byte-built letter");
  WriteFileBytes(docx, PackageWith(DocumentXml(Paragraph("Words of a byte-built report"))));

  CWordApplication word = StartWord();
  ASSERT_TRUE(word.HasObject());
  EXPECT_EQ(word.GetVersion(), "16.0");
  OpenRepairSave(word, doc, files_ / "letter saved.docx");
  OpenRepairSave(word, docx, files_ / "report saved.doc");
  OpenRepairSave(word, doc, files_ / "letter saved.doc");
  QuitWord(word);

  EXPECT_NE(DocumentPart(files_ / "letter saved.docx").find("Words of a byte-built letter"),
            std::string::npos);
  EXPECT_TRUE(BinaryDocumentHolds(files_ / "report saved.doc", "Words of a byte-built report"));
  EXPECT_TRUE(BinaryDocumentHolds(files_ / "letter saved.doc", "Words of a byte-built letter"));
}

// Names the office cannot take as they are (their bytes are not UTF-8) reach it under scratch
// names: it reads those files, and what it saves takes the name it was meant for, though never
// from a file that already has it. No scratch name stays behind. On a file system apart from the
// scratch folder's, the files go there and back as copies.
TEST_F(WordServerTest, ReadsAndSavesFilesWhoseNamesAreNotUtf8AndNeverTakesAnotherFilesName) {
  test_support::PrivateTempScope temp;
  test_support::TmpfsMount otherFileSystem(16 * 1024 * 1024);
  const std::vector<std::string> places = {files_.Path(), otherFileSystem.Path()};
  // Scratch names in the session's folders, and the office's lock files of them: each holds a
  // GUID in braces.
  const auto scratchNames = [&temp] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(temp.PrivateFolder())) {
      if (!entry.path().filename().string().starts_with("office-")) continue;
      for (const auto& inside : std::filesystem::directory_iterator(entry.path())) {
        if (inside.path().filename().string().find('{') != std::string::npos) {
          names.push_back(inside.path());
        }
      }
    }
    return names;
  };
  for (const std::string& place : places) {
    SCOPED_TRACE(place);
    const std::string folder = place + "/\xFF folder/";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The generator is handed a plain name; the file then takes its own.
    WriteBinaryDocument(place + "/made.doc", "Words of a byte-built letter");
    std::filesystem::rename(place + "/made.doc", folder + "\xFE letter.doc");
    WriteFileBytes(folder + "caf\xE9.txt", "Words of a text file");
    WriteFileBytes(folder + "\x80.bmp", test_support::MakeBmp(8, 8));
    WriteFileBytes(folder + "\xFE taken.docx", "another file's bytes");

    CWordApplication word = StartWord();
    OpenRepairSave(word, folder + "\xFE letter.doc", folder + "\xFF saved.docx");
    CWordDocument built = word.GetDocuments().Add(OmittedArguments<4>());
    ASSERT_TRUE(built.HasObject());
    built.GetInlineShapes().AddPicture(folder + "\x80.bmp", OmittedArguments<3>());
    word.GetSelection().InsertFile(folder + "caf\xE9.txt", OmittedArguments<4>());
    SaveDocumentAs(built, folder + "\xFE built.doc");
    EXPECT_THROW(SaveDocumentAs(built, folder + "\xFE taken.docx"), AutomationError);
    CloseWithoutSaving(built);
    EXPECT_EQ(scratchNames(), std::vector<std::string>{});
    QuitWord(word);

    EXPECT_EQ(test_support::EntryNames(folder),
              (std::vector<std::string>{"caf\xE9.txt", "\x80.bmp", "\xFE built.doc",
                                        "\xFE letter.doc", "\xFE taken.docx", "\xFF saved.docx"}));
    EXPECT_NE(DocumentPart(folder + "\xFF saved.docx").find("Words of a byte-built letter"),
              std::string::npos);
    EXPECT_TRUE(BinaryDocumentHolds(folder + "\xFE built.doc", "Words of a text file"));
    EXPECT_NE(test_support::ReadWithIndependentReader(folder + "\xFE built.doc").Find("Data"),
              nullptr);
    EXPECT_EQ(ReadFileBytes(folder + "\xFE taken.docx"), "another file's bytes");
  }
}

TEST_F(WordServerTest, AQuitProcessWaitsWithoutAWindowAndServesTheNextObject) {
  platform::ServerDesktop& desktop = platform::SystemDesktop();
  CWordApplication word = StartWord();
  ASSERT_TRUE(word.HasObject());
  const int pid = OnlyProcess();
  const platform::WindowHandle window = desktop.FindTopLevelWindow(kWordWindowClass, {});
  ASSERT_NE(window, platform::kNoWindow);
  EXPECT_EQ(desktop.GetWindowProcess(window), static_cast<platform::ProcessId>(pid));

  QuitWord(word);
  EXPECT_EQ(desktop.FindTopLevelWindow(kWordWindowClass, {}), platform::kNoWindow);
  EXPECT_TRUE(ProcessExists(pid));

  CWordApplication next = StartWord();
  EXPECT_EQ(OnlyProcess(), pid);
  QuitWord(next);
}

struct TextFileCase {
  std::string bytes;
  std::vector<std::string> expected;  // as UTF-8 in the saved document
  std::size_t paragraphs;             // of the saved document, the pictures' included
};

// The paragraphs of a document part, each from its opening tag to its closing one.
std::vector<std::string> ParagraphsOf(const std::string& part) {
  std::vector<std::string> paragraphs;
  for (std::size_t at = part.find("<w:p>"), next = part.find("<w:p "); ;) {
    at = std::min(at, next);
    if (at == std::string::npos) break;
    const std::size_t end = part.find("</w:p>", at);
    if (end == std::string::npos) break;
    paragraphs.push_back(part.substr(at, end - at));
    at = part.find("<w:p>", end);
    next = part.find("<w:p ", end);
  }
  return paragraphs;
}

TEST_F(WordServerTest, BuildsATextDocumentWithTwoPicturesAndTheInsertedTextInTimesNewRoman) {
  const std::vector<TextFileCase> cases = {
      {"Caf\xC3\xA9 cr\xC3\xA8me \xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xA8\xE5\xA4\xA7\xE9\x98\xAA\r\n"
       "second line",
       {"Caf\xC3\xA9 cr\xC3\xA8me", "\xE6\x9D\xB1\xE4\xBA\xAC\xE3\x81\xA8\xE5\xA4\xA7\xE9\x98\xAA",
        "second line"},
       3},
      // Not UTF-8: read as Windows-1252.
      {"Caf\xE9 cr\xE8me \x80 5", {"Caf\xC3\xA9 cr\xC3\xA8me \xE2\x82\xAC 5"}, 2},
  };
  WriteFileBytes(files_ / "wide.bmp", test_support::MakeBmp(40, 20));
  WriteFileBytes(files_ / "small.bmp", test_support::MakeBmp(8, 8));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string textPath = files_ / ("text" + std::to_string(i) + ".txt");
    const std::string savePath = files_ / ("document" + std::to_string(i) + ".docx");
    WriteFileBytes(textPath, cases[i].bytes);

    CWordApplication word = StartWord();
    CWordDocument document = word.GetDocuments().Add(OmittedArguments<4>());
    ASSERT_TRUE(document.HasObject());
    CWordInlineShapes pictures = document.GetInlineShapes();
    pictures.AddPicture(files_ / "wide.bmp", OmittedArguments<3>());
    pictures.AddPicture(files_ / "small.bmp", OmittedArguments<3>());
    CWordSelection selection = word.GetSelection();
    selection.InsertFile(textPath, OmittedArguments<4>());
    selection.SetStart(1);
    selection.GetRange().GetFont().SetName("Times New Roman");
    SaveAndClose(document, savePath);
    QuitWord(word);

    const test_support::IndependentZipReading reading =
        test_support::ReadZipWithIndependentReader(savePath);
    ASSERT_TRUE(reading.opened) << reading.diagnostics;
    int media = 0;
    for (const std::string& name : reading.Names()) {
      media += name.starts_with("word/media/") ? 1 : 0;
    }
    EXPECT_EQ(media, 2);
    const std::string part = DocumentPart(savePath);
    for (const std::string& text : cases[i].expected) {
      EXPECT_NE(part.find(text), std::string::npos) << text;
    }
    EXPECT_NE(part.find("w:ascii=\"Times New Roman\""), std::string::npos);
    EXPECT_NE(part.find("w:eastAsia=\"Times New Roman\""), std::string::npos);
    // Each picture at its own size: 40 by 20 and 8 by 8 pixels at the bitmaps' 72 per inch.
    EXPECT_NE(part.find("cx=\"508000\" cy=\"254000\""), std::string::npos);
    EXPECT_NE(part.find("cx=\"101600\" cy=\"101600\""), std::string::npos);
    // The pictures come first, each in a paragraph of its own; the text's first line joins the
    // last picture's paragraph, and its lines are plain paragraphs, not preformatted ones.
    const std::vector<std::string> paragraphs = ParagraphsOf(part);
    ASSERT_EQ(paragraphs.size(), cases[i].paragraphs);
    EXPECT_NE(paragraphs[0].find("cx=\"508000\""), std::string::npos);
    EXPECT_EQ(paragraphs[0].find("<w:t"), std::string::npos);
    EXPECT_NE(paragraphs[1].find("cx=\"101600\""), std::string::npos);
    EXPECT_NE(paragraphs[1].find(cases[i].expected.front()), std::string::npos);
    EXPECT_EQ(part.find("Preformatted"), std::string::npos);
  }
}

// Only a new document's first text is loaded on its own; a later one goes in at the selection,
// which then covers the first text.
TEST_F(WordServerTest, ASecondInsertedFileGoesInAtTheStartOfTheSelection) {
  WriteFileBytes(files_ / "first.txt", "first words\r\nmore first words");
  WriteFileBytes(files_ / "second.txt", "second words");
  CWordApplication word = StartWord();
  CWordDocument document = word.GetDocuments().Add(OmittedArguments<4>());
  CWordSelection selection = word.GetSelection();
  selection.InsertFile(files_ / "first.txt", OmittedArguments<4>());
  selection.InsertFile(files_ / "second.txt", OmittedArguments<4>());
  SaveAndClose(document, files_ / "two texts.docx");
  QuitWord(word);

  const std::vector<std::string> paragraphs = ParagraphsOf(DocumentPart(files_ / "two texts.docx"));
  ASSERT_EQ(paragraphs.size(), 2u);
  EXPECT_NE(paragraphs[0].find("second words"), std::string::npos);
  EXPECT_LT(paragraphs[0].find("second words"), paragraphs[0].find("first words"));
  EXPECT_NE(paragraphs[1].find("more first words"), std::string::npos);
}

TEST_F(WordServerTest, RefusesAFileThatGivesNoText) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"not a document.doc", "plain words, no document at all"},
      {"broken package.docx", "PK\x03\x04 and then nothing a package holds"},
  };
  WriteBinaryDocument(files_ / "empty.doc", "");
  CWordApplication word = StartWord();
  CWordDocuments documents = word.GetDocuments();
  EXPECT_THROW(documents.Open(OpenAndRepairArguments(files_ / "empty.doc")), AutomationError);
  for (const auto& [name, bytes] : files) {
    WriteFileBytes(files_ / name, bytes);
    EXPECT_THROW(documents.Open(OpenAndRepairArguments(files_ / name)), AutomationError) << name;
  }
  // The refusals leave the process serving.
  EXPECT_TRUE(documents.Add(OmittedArguments<4>()).HasObject());
  QuitWord(word);
}

// A body is refused only when it holds nothing: a table counts, even an empty one.
TEST_F(WordServerTest, OpensABodyWithAnyTextAndRefusesAnEmptyOne) {
  const std::string table = "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/></w:tblGrid><w:tr><w:tc>";
  const struct {
    std::string name;
    std::string body;
    bool opens;
  } cases[] = {
      {"one empty paragraph", "<w:p/>", false},
      {"no paragraph", "", false},
      {"two empty paragraphs", "<w:p/><w:p/>", true},
      {"an empty table", table + "<w:p/></w:tc></w:tr></w:tbl><w:p/>", true},
      {"a table of words", table + Paragraph("Words in a cell") + "</w:tc></w:tr></w:tbl><w:p/>",
       true},
      {"an empty paragraph before words", "<w:p/>" + Paragraph("Words further down"), true},
      {"a tab only", "<w:p><w:r><w:tab/></w:r></w:p>", true},
      {"a page break only", "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>", false},
  };
  CWordApplication word = StartWord();
  CWordDocuments documents = word.GetDocuments();
  for (const auto& shape : cases) {
    const std::string path = files_ / (shape.name + ".docx");
    WriteFileBytes(path, PackageWith(DocumentXml(shape.body)));
    if (shape.opens) {
      CWordDocument document = documents.Open(OpenAndRepairArguments(path));
      EXPECT_TRUE(document.HasObject()) << shape.name;
      document.Close(OmittedArguments<3>());
    } else {
      EXPECT_THROW(documents.Open(OpenAndRepairArguments(path)), AutomationError) << shape.name;
    }
  }
  QuitWord(word);
}

TEST_F(WordServerTest, ACallPastItsLimitEndsTheProcessAndRaisesAndTheNextObjectStartsAfresh) {
  platform::UnregisterWordServer(platform::SystemAutomationRegistry());
  RegisterServer(std::chrono::seconds(2));
  CWordApplication word = StartWord();
  const int pid = OnlyProcess();
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGSTOP);  // it answers nothing from now on

  CWordDocuments documents = word.GetDocuments();
  // Without the limit this call would wait for ever.
  EXPECT_THROW(documents.Add(OmittedArguments<4>()), AutomationError);
  EXPECT_THROW(documents.Add(OmittedArguments<4>()), AutomationError);
  ExpectAFreshProcessAfter(word, pid);
}

TEST_F(WordServerTest, AProcessKilledDuringACallMakesItRaiseAndTheNextObjectStartsAfresh) {
  CWordApplication word = StartWord();
  const int pid = OnlyProcess();
  ASSERT_GT(pid, 0);
  ::kill(pid, SIGSTOP);  // holds the call until the process is killed
  CWordDocuments documents = word.GetDocuments();
  std::atomic<bool> raised = false;
  std::thread call([&] {
    try {
      documents.Add(OmittedArguments<4>());
    } catch (const AutomationError&) {
      raised = true;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGKILL);
  call.join();
  EXPECT_TRUE(raised);
  ExpectAFreshProcessAfter(word, pid);
}

// A caller whose open raised releases its objects without quitting, as the saves do.
TEST_F(WordServerTest, AHealthyProcessWhoseOpenRaisedServesTheNextObjectOnceReleased) {
  const std::string broken = files_ / "broken package.docx";
  const std::string report = files_ / "report.docx";
  WriteFileBytes(broken, "PK\x03\x04 and then nothing a package holds");
  WriteFileBytes(report, PackageWith(DocumentXml(Paragraph("Words opened after a refusal"))));
  int pid = -1;
  {
    CWordApplication word = StartWord();
    pid = OnlyProcess();
    CWordDocuments documents = word.GetDocuments();
    // A document left open by the caller goes with the objects.
    ASSERT_TRUE(documents.Add(OmittedArguments<4>()).HasObject());
    EXPECT_THROW(documents.Open(OpenAndRepairArguments(broken)), AutomationError);
  }
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform::SystemDesktop().FindTopLevelWindow(kWordWindowClass, {}),
            platform::kNoWindow);
  TerminateWord();  // what the next save does first: nothing is left to end
  EXPECT_TRUE(ProcessExists(pid));

  CWordApplication next = StartWord();
  EXPECT_EQ(OnlyProcess(), pid);
  OpenRepairSave(next, report, files_ / "report saved.docx");
  QuitWord(next);
  EXPECT_NE(DocumentPart(files_ / "report saved.docx").find("Words opened after a refusal"),
            std::string::npos);
}

TEST_F(WordServerTest, AProcessThatDiedOrWentPastItsLimitIsNeverServedAgain) {
  struct Case {
    const char* what;
    std::chrono::milliseconds callLimit;
    int signal;  // SIGSTOP holds every answer until the limit ends the process
  };
  const std::vector<Case> cases = {
      {"killed", std::chrono::seconds(150), SIGKILL},
      {"past its limit", std::chrono::seconds(5), SIGSTOP},
  };
  const std::string report = files_ / "report.docx";
  WriteFileBytes(report, PackageWith(DocumentXml(Paragraph("Words of a report"))));
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    platform::UnregisterWordServer(platform::SystemAutomationRegistry());
    RegisterServer(each.callLimit);
    int pid = -1;
    {
      CWordApplication word = StartWord();
      pid = OnlyProcess();
      ASSERT_GT(pid, 0);
      CWordDocuments documents = word.GetDocuments();
      ::kill(pid, each.signal);
      EXPECT_THROW(documents.Open(OpenAndRepairArguments(report)), AutomationError);
    }
    TerminateWord();
    EXPECT_FALSE(ProcessExists(pid));

    // The next process works under the usual limit, so that a slow machine does not fail it.
    platform::UnregisterWordServer(platform::SystemAutomationRegistry());
    RegisterServer(std::chrono::seconds(150));
    CWordApplication next = StartWord();
    const std::vector<int> pids = platform::WordServerProcessIds();
    EXPECT_EQ(std::count(pids.begin(), pids.end(), pid), 0);
    OpenRepairSave(next, report, files_ / "report saved.docx");
    QuitWord(next);
  }
}

TEST(CallLimit, GrowsWithTheBytesACallReadsUpToTheUpperBound) {
  using std::chrono::seconds;
  constexpr std::uint64_t kMebibyte = 1024 * 1024;
  const platform::office::CallLimit limit{seconds(30), seconds(4), seconds(150)};
  const std::vector<std::pair<std::uint64_t, std::chrono::milliseconds>> cases = {
      {0, seconds(30)},
      {kMebibyte / 2, seconds(32)},
      // Parts of a millisecond round down.
      {kMebibyte / 3, std::chrono::milliseconds(31'333)},
      {10 * kMebibyte, seconds(70)},
      {30 * kMebibyte, seconds(150)},
      {31 * kMebibyte, seconds(150)},
      {~std::uint64_t{0}, seconds(150)},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(limit.For(bytes), expected) << bytes;
  }
  // An upper bound below the base is the limit of every call.
  EXPECT_EQ((platform::office::CallLimit{seconds(30), seconds(4), seconds(2)}.For(0)), seconds(2));
}

// A LibreOffice that the user runs, on a profile of its own, with its temporary files in a
// folder beside the profile, so that the test's end removes them too.
platform::office::OfficeProcess StartStrayOffice(const ScratchFolder& folder) {
  const std::string temporary = folder / "tmp";
  std::filesystem::create_directory(temporary);
  const std::vector<std::string> words = {
      WEXOLT_OFFICE_PROGRAM_DIR "/soffice.bin",
      "-env:UserInstallation=file://" + folder / "profile",
      "--headless",
      "--norestore",
      "--nologo",
      "--nodefault"};
  for (int start = 0;; ++start) {
    std::optional<platform::office::OfficeProcess> stray =
        platform::office::OfficeProcess::Start(words, {"TMPDIR=" + temporary});
    EXPECT_TRUE(stray.has_value());
    // A new profile's first start exits within seconds, to be started again.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < settled && !stray->ExitStatus()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!stray->ExitStatus() || start == 2) {
      return std::move(*stray);
    }
  }
}

TEST_F(WordServerTest, TerminateWordEndsTheLiveInstanceAndSparesAnotherLibreOffice) {
  ScratchFolder strayFolder;
  platform::office::OfficeProcess stray = StartStrayOffice(strayFolder);
  ASSERT_FALSE(stray.ExitStatus().has_value());

  CWordApplication word = StartWord();
  const int pid = OnlyProcess();
  ASSERT_GT(pid, 0);
  TerminateWord();
  EXPECT_EQ(platform::SystemDesktop().FindTopLevelWindow(kWordWindowClass, {}),
            platform::kNoWindow);
  EXPECT_FALSE(ProcessExists(pid));
  EXPECT_THROW(word.GetDocuments().Add(OmittedArguments<4>()), AutomationError);
  word.ReleaseDispatch();

  EXPECT_FALSE(stray.ExitStatus().has_value()) << "the user's LibreOffice was ended";
  stray.End(std::chrono::seconds(5));
  // Ended by a signal, it leaves the socket of the pipe by which it finds another start.
  std::error_code error;
  std::filesystem::remove(
      platform::office::OfficePipeSocketPath(
          platform::office::SingleInstancePipeName(strayFolder / "profile")),
      error);
}

// Whether the process runs in this process's network namespace.
bool SharesOurNetwork(int pid) {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/net", error) ==
         std::filesystem::read_symlink("/proc/self/ns/net", error);
}

// Every way a document may ask for something from elsewhere, each pointing at the server: in a
// package a linked picture and fields that include a picture and a text; the same package saved
// by the office as a binary document, which keeps them as a linked picture; and the fields in an
// RTF file that calls itself a binary document. The office opens and saves each.
void OpenAndSaveLinkingProbes(CWordApplication& word, const ScratchFolder& files,
                              const std::string& base) {
  const std::string linkedPicture =
      "<w:p><w:r><w:drawing><wp:inline><wp:extent cx=\"952500\" cy=\"952500\"/>"
      "<wp:docPr id=\"1\" name=\"Picture 1\"/><a:graphic><a:graphicData "
      "uri=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"><pic:pic><pic:nvPicPr>"
      "<pic:cNvPr id=\"0\" name=\"linked.png\"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>"
      "<a:blip r:link=\"rId5\"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill><pic:spPr>"
      "<a:xfrm><a:off x=\"0\" y=\"0\"/><a:ext cx=\"952500\" cy=\"952500\"/></a:xfrm>"
      "<a:prstGeom prst=\"rect\"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>"
      "</w:drawing></w:r></w:p>";
  const auto field = [](const std::string& instruction, const std::string& shown) {
    return "<w:p><w:fldSimple w:instr=\" " + instruction + " \"><w:r><w:t>" + shown +
           "</w:t></w:r></w:fldSimple></w:p>";
  };
  const std::string relationships =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
      "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
      "relationships/image\" Target=\"" + base + "linked.png\" TargetMode=\"External\"/>"
      "</Relationships>";
  const std::string docx = files / "linked.docx";
  WriteFileBytes(docx, PackageWith(
      DocumentXml(Paragraph("Words beside a linked picture") + linkedPicture +
                  field("INCLUDEPICTURE &quot;" + base + "field.png&quot; \\d", "a picture") +
                  field("INCLUDETEXT &quot;" + base + "field.txt&quot;", "an included text")),
      relationships));
  const std::string rtf = files / "rtf.doc";
  WriteFileBytes(rtf, "{\\rtf1\\ansi{\\fonttbl{\\f0 Times;}}\\f0 Words of an RTF file\\par\n"
                      "{\\field{\\*\\fldinst INCLUDEPICTURE \"" + base + "rtf.png\" \\\\d}"
                      "{\\fldrslt a picture}}\\par\n"
                      "{\\field{\\*\\fldinst INCLUDETEXT \"" + base + "rtf.txt\"}"
                      "{\\fldrslt an included text}}\\par\n}");

  OpenRepairSave(word, docx, files / "linked saved.docx");
  OpenRepairSave(word, docx, files / "linked saved.doc");
  // The binary form links the picture by its address.
  EXPECT_TRUE(BinaryDocumentHolds(files / "linked saved.doc", base + "linked.png"));
  OpenRepairSave(word, files / "linked saved.doc", files / "binary resaved.docx");
  OpenRepairSave(word, rtf, files / "rtf saved.docx");

  EXPECT_NE(DocumentPart(files / "linked saved.docx").find("Words beside a linked picture"),
            std::string::npos);
  EXPECT_NE(DocumentPart(files / "binary resaved.docx").find("Words beside a linked picture"),
            std::string::npos);
  EXPECT_NE(DocumentPart(files / "rtf saved.docx").find("Words of an RTF file"), std::string::npos);
}

// Each barrier holds alone: the office's own network namespace, and its settings where the
// system allows no namespace.
TEST_F(WordServerTest, FetchesNothingThatADocumentLinksToWithEitherBarrier) {
  test_support::LoopbackServer server;
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";

  const auto openAndSaveProbes = [&](const ScratchFolder& files, bool sharesOurNetwork) {
    CWordApplication word = StartWord();
    ASSERT_GT(OnlyProcess(), 0);
    EXPECT_EQ(SharesOurNetwork(OnlyProcess()), sharesOurNetwork);
    OpenAndSaveLinkingProbes(word, files, base);
    QuitWord(word);
  };
  openAndSaveProbes(files_, false);
  // A fresh server, whose processes start where no namespace may be made.
  platform::UnregisterWordServer(platform::SystemAutomationRegistry());
  RegisterServer();
  ScratchFolder settingsOnly;
  test_support::RunWhereNamespacesAreDenied([&] {
    platform::InitializeAutomationForThread();
    openAndSaveProbes(settingsOnly, true);
    // Its process ends with this thread; it is ended first.
    platform::UnregisterWordServer(platform::SystemAutomationRegistry());
  });
  // The server counts an accepted connection within its next poll.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(server.Connections(), 0);
}

TEST(Utf8Check, AFileThatFailsToReadIsNeitherUtf8NorNot) {
  ScratchFolder folder;
  WriteFileBytes(folder / "a.txt", "caf\xC3\xA9");
  EXPECT_EQ(platform::office::IsUtf8File(folder / "a.txt"), std::optional<bool>(true));
  // The process's memory through its /proc file fails to read at offset 0, where nothing is mapped.
  EXPECT_EQ(platform::office::IsUtf8File("/proc/self/mem"), std::nullopt);
}

// The file is read a window at a time: a character that straddles two windows is still UTF-8.
TEST(Utf8Check, JudgesTheWholeFileAcrossItsReadWindows) {
  ScratchFolder folder;
  const std::string filler(platform::kStreamWindow - 1, 'a');
  const struct {
    const char* name;
    std::string bytes;
    bool utf8;
  } cases[] = {
      {"a character across two windows", filler + "\xC3\xA9" + "b", true},
      {"a four-byte character across two windows", filler + "\xF0\x9F\x98\x80", true},
      {"Windows-1252 in the second window", filler + "a caf\xE9", false},
      {"a character cut off by the end", filler + "\xE2\x82", false},
      {"an encoded surrogate", "\xED\xA0\x80", false},
      {"an overlong form", "\xC0\xAF", false},
      {"no bytes", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(folder / "text.txt", c.bytes);
    EXPECT_EQ(platform::office::IsUtf8File(folder / "text.txt"), std::optional<bool>(c.utf8));
  }
}

TEST(WordServerRegistration, WithoutTheWriterInstalledNothingIsRegisteredAndWordCannotBeStarted) {
  platform::InitializeAutomationForThread();
  ScratchFolder noOffice;
  platform::WordServerSettings settings;
  settings.officeFolder = noOffice.Path();
  EXPECT_FALSE(platform::IsWordServerInstalled(settings));
  EXPECT_FALSE(platform::RegisterWordServer(platform::SystemAutomationRegistry(),
                                            platform::SystemDesktop(), settings));
  CWordApplication word;
  EXPECT_FALSE(word.CreateDispatch(kWordProgId));
  EXPECT_TRUE(platform::IsWordServerInstalled());
}

// The whole program through its console harness: the word processor saves the documents.
TEST(WordServerHarness, ADamagedPackageAndAnIntactBinaryDocumentLeaveDocumentsSavedByTheWordProcessor) {
  // The scratch names and the profiles of this run are its own.
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  const std::string letter = inputs / "letter.doc";
  const std::string report = inputs / "report.docx";
  WriteBinaryDocument(letter, "Words of an intact letter");
  // The central directory is lost: only carving finds the entries.
  test_support::ZipFixture package;
  package.AddDeflated("word/document.xml", DocumentXml(Paragraph("Salvaged words of a report")));
  package.AddDeflated("word/media/image1.bmp", test_support::MakeBmp(8, 8));
  WriteFileBytes(report, package.Finish(false));
  const std::string run = runs / "run";

  const int exitCode = test_support::RunChildProcess({WEXOLT_REPAIR_HARNESS, run, letter, report},
                                                     streams / "out", streams / "err");

  ASSERT_EQ(exitCode, 0) << ReadFileBytes(streams / "err");
  EXPECT_EQ(ReadFileBytes(streams / "out"), letter + "\tDone\n" + report +
                                                "\tDone\nRepairing process has been done.\n");
  // The copy of the intact letter, opened and saved by the word processor.
  EXPECT_TRUE(BinaryDocumentHolds(run + "/letter.doc/letter.doc", "Words of an intact letter"));
  // A package the word processor saved from one of the re-zipped ones.
  EXPECT_NE(DocumentPart(run + "/report.docx/Rep_report.docx").find("Salvaged words of a report"),
            std::string::npos);
  // The raw texts became documents, the report's with its picture.
  const std::vector<std::string> letterFiles = test_support::EntryNames(run + "/letter.doc");
  EXPECT_NE(std::find(letterFiles.begin(), letterFiles.end(), "letter.doc_RAW.docx"),
            letterFiles.end());
  const std::vector<std::string> reportFiles = test_support::EntryNames(run + "/report.docx");
  for (const std::string& name : reportFiles) {
    EXPECT_FALSE(name.ends_with(".txt")) << name;
  }
}

// Whatever the bytes of a file's name, the word processor's documents go to the file's own folder
// and take its name, just as a plainly named file's do; no two files share a folder.
TEST(WordServerHarness, EveryFileKeepsItsOwnFolderAndSavedDocumentsWhateverTheBytesOfItsName) {
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  const std::string run = runs / "run";
  std::vector<test_support::FileNameBytes> names = test_support::FileNameBytesCases();
  names.insert(names.begin(), {"plain", "plain"});
  const auto wordsOf = [](std::size_t i) {
    return "Own words of file " + std::to_string(i) + " end";
  };
  std::vector<std::string> arguments = {WEXOLT_REPAIR_HARNESS, run};
  std::string expectedOutput;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The generator is handed a plain name; the file then takes its own.
    WriteBinaryDocument(inputs / "made.doc", wordsOf(i));
    std::filesystem::rename(inputs / "made.doc", inputs / (names[i].stem + ".doc"));
    // A package without its central directory, with a picture for the text document.
    test_support::ZipFixture package;
    package.AddDeflated("word/document.xml", DocumentXml(Paragraph(wordsOf(i))));
    package.AddDeflated("word/media/image1.bmp", test_support::MakeBmp(8, 8));
    WriteFileBytes(inputs / (names[i].stem + ".docx"), package.Finish(false));
    for (const char* extension : {".doc", ".docx"}) {
      arguments.push_back(inputs / (names[i].stem + extension));
      expectedOutput += arguments.back() + "\tDone\n";
    }
  }

  const int exitCode = test_support::RunChildProcess(arguments, streams / "out", streams / "err");

  ASSERT_EQ(exitCode, 0) << ReadFileBytes(streams / "err");
  EXPECT_EQ(ReadFileBytes(streams / "out"),
            expectedOutput + "Repairing process has been done.\n");
  EXPECT_EQ(test_support::EntryNames(run), test_support::EntryNames(inputs.Path()));
  // The plain files' documents: the binary one saved under its name, the package's under
  // "Rep_", and the raw texts with the package's picture.
  const std::vector<std::string> plainDoc = test_support::PathsBelow(run + "/plain.doc");
  const std::vector<std::string> plainDocx = test_support::PathsBelow(run + "/plain.docx");
  EXPECT_EQ(plainDoc, (std::vector<std::string>{"plain.doc", "plain.doc_RAW(2).docx",
                                                "plain.doc_RAW.docx"}));
  EXPECT_EQ(plainDocx, (std::vector<std::string>{"Media/", "Media/image1.bmp", "Rep_plain.docx",
                                                 "plain.docx_RAW.doc"}));
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const char* extension : {".doc", ".docx"}) {
      const std::string name = names[i].stem + extension;
      SCOPED_TRACE(std::string(names[i].kind) + extension);
      std::vector<std::string> expected;
      for (const std::string& path : extension == std::string(".doc") ? plainDoc : plainDocx) {
        expected.push_back(test_support::ReplaceAll(path, "plain", names[i].stem));
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(test_support::PathsBelow(run + "/" + name), expected);
    }
    const std::string doc = run + "/" + names[i].stem + ".doc/" + names[i].stem;
    const std::string docx = run + "/" + names[i].stem + ".docx/";
    EXPECT_TRUE(BinaryDocumentHolds(doc + ".doc", wordsOf(i)));
    EXPECT_NE(DocumentPart(docx + "Rep_" + names[i].stem + ".docx").find(wordsOf(i)),
              std::string::npos);
    const std::string rawText = docx + names[i].stem + ".docx_RAW.doc";
    EXPECT_TRUE(BinaryDocumentHolds(rawText, wordsOf(i)));
    // The picture of the package's folder went in: a binary document keeps it in its data stream.
    EXPECT_NE(test_support::ReadWithIndependentReader(rawText).Find("Data"), nullptr);
  }
}

// The int32 at a byte offset of the file's bytes.
std::int32_t Int32At(const std::string& bytes, std::size_t offset) {
  std::int32_t value = 0;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

// Where a sector of 512 bytes starts in the file.
std::size_t SectorOffset(std::int32_t sector) {
  return (static_cast<std::size_t>(sector) + 1) * 512;
}

// Every FAT sector the header lists, zeroed (the fixtures need no DIFAT sector).
void ZeroFatSectors(std::string& bytes) {
  for (std::size_t i = 0; i < 109; ++i) {
    const std::int32_t sector = Int32At(bytes, 76 + 4 * i);
    const std::size_t offset = SectorOffset(sector);
    if (sector >= 0 && offset < bytes.size()) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  std::min<std::size_t>(512, bytes.size() - offset), '\0');
    }
  }
}

// One byte in 200 replaced, at offsets and with values drawn from a seeded xorshift generator.
void ScrambleBytes(std::string& bytes, std::uint32_t seed) {
  std::uint32_t x = seed;
  const auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (std::size_t n = 0; n < bytes.size() * 5 / 1000; ++n) {
    const std::size_t offset = next() % bytes.size();
    bytes[offset] = static_cast<char>(next() & 0xFF);
  }
}

// Documents made by LibreOffice and then damaged: the document saved under the input's name holds
// the original's words, or no such document is saved; the raw text is kept either way.
TEST(WordServerHarness, DamagedOfficeMadeDocumentsGiveTheirOwnTextOrNoSavedDocument) {
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  struct Damaged {
    std::string name;
    bool saved;  // whether a document must be saved
  };
  std::vector<Damaged> damaged;
  std::vector<std::string> arguments = {WEXOLT_REPAIR_HARNESS, runs / "run"};
  const auto add = [&](const std::string& fixture, const std::string& damage, bool saved,
                       const std::function<void(std::string&)>& apply) {
    std::string bytes = ReadFileBytes(std::string(WEXOLT_TEST_FIXTURES_DIR) + "/" + fixture);
    ASSERT_FALSE(bytes.empty()) << fixture;
    apply(bytes);
    const std::string name = damage + "_" + fixture;
    WriteFileBytes(inputs / name, bytes);
    damaged.push_back({name, saved});
    arguments.push_back(inputs / name);
  };
  for (const std::string fixture : {"office_letters.doc", "office_letters.dot"}) {
    // The streams are whole and in order: the rebuild recovers them.
    add(fixture, "fat", true, ZeroFatSectors);
    add(fixture, "header", true, [](std::string& bytes) {
      std::fill_n(bytes.begin(), 512, '\0');
    });
  }
  // The word processor reads these as the input opened as it is, some of them as garbage.
  for (const std::uint32_t seed : {16u, 68u, 107u, 228u}) {
    add("office_letters.doc", "scrambled" + std::to_string(seed), false,
        [seed](std::string& bytes) { ScrambleBytes(bytes, seed); });
  }

  const int exitCode = test_support::RunChildProcess(arguments, streams / "out", streams / "err");
  ASSERT_EQ(exitCode, 0) << ReadFileBytes(streams / "err");

  for (const Damaged& input : damaged) {
    SCOPED_TRACE(input.name);
    const std::string folder = runs / ("run/" + input.name);
    EXPECT_TRUE(platform::PathExists(folder + "/" + input.name + "_RAW.docx"));
    const std::string saved = folder + "/" + input.name;
    if (!input.saved && !platform::PathExists(saved)) {
      continue;
    }
    for (const char* word : {"lighthouse", "harbour", "orchard", "glacier"}) {
      EXPECT_TRUE(BinaryDocumentHolds(saved, word)) << word;
    }
  }
}

// Every sector of the directory chain the header names, zeroed; the FAT is the header's own array
// (the fixtures need no DIFAT sector).
void ZeroDirectorySectors(std::string& bytes) {
  const auto next = [&bytes](std::int32_t sector) {
    const std::int32_t fatSector = Int32At(bytes, 76 + 4 * static_cast<std::size_t>(sector / 128));
    return Int32At(bytes, SectorOffset(fatSector) + 4 * static_cast<std::size_t>(sector % 128));
  };
  std::set<std::int32_t> zeroed;
  for (std::int32_t sector = Int32At(bytes, 48);
       sector >= 0 && SectorOffset(sector) < bytes.size() && zeroed.insert(sector).second;) {
    const std::int32_t following = next(sector);
    std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(SectorOffset(sector)), 512, '\0');
    sector = following;
  }
}

// The first piece of 64 characters of the text that the original's text does not hold; empty
// when there is none. Characters are UTF-8 sequences.
std::string FirstForeignPiece(const std::string& text, const std::string& original) {
  constexpr std::size_t kPiece = 64;
  const auto starts = [](const std::string& bytes) {
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) {
        at.push_back(i);
      }
    }
    at.push_back(bytes.size());
    return at;
  };
  const auto pieces = [&starts](const std::string& bytes) {
    const std::vector<std::size_t> at = starts(bytes);
    std::vector<std::string_view> all;
    for (std::size_t i = 0; i + kPiece < at.size(); ++i) {
      all.push_back(std::string_view(bytes).substr(at[i], at[i + kPiece] - at[i]));
    }
    return all;
  };
  const std::vector<std::string_view> originalPieces = pieces(original);
  const std::set<std::string_view> held(originalPieces.begin(), originalPieces.end());
  for (const std::string_view piece : pieces(text)) {
    if (held.count(piece) == 0) {
      return std::string(piece);
    }
  }
  return {};
}

// Office-written documents above 64 KiB, with a FAT sector among the sectors of "WordDocument",
// damaged three ways: each document the word processor saves as the repaired one holds only text
// of the original.
TEST_F(WordServerTest, DamagedLargeOfficeDocumentsSaveNoTextTheOriginalLacks) {
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  const struct {
    const char* name;
    void (*damage)(std::string&);
    bool saved;  // whether a repaired document must be saved
  } damages[] = {
      {"header", [](std::string& bytes) { std::fill_n(bytes.begin(), 512, '\0'); }, true},
      {"fat", ZeroFatSectors, true},
      {"directory", ZeroDirectorySectors, false},
  };
  const std::vector<std::string> fixtures = {"large_letters_8bit.doc", "large_letters_utf16.doc",
                                             "large_letters_picture.doc"};
  std::vector<std::string> arguments = {WEXOLT_REPAIR_HARNESS, runs / "run"};
  for (const std::string& fixture : fixtures) {
    const std::string bytes = ReadFileBytes(std::string(WEXOLT_TEST_FIXTURES_DIR) + "/" + fixture);
    ASSERT_GT(bytes.size(), 64u * 1024) << fixture;
    for (const auto& damage : damages) {
      std::string damaged = bytes;
      damage.damage(damaged);
      ASSERT_NE(damaged, bytes);
      WriteFileBytes(inputs / (std::string(damage.name) + "_" + fixture), damaged);
      arguments.push_back(inputs / (std::string(damage.name) + "_" + fixture));
    }
  }
  const int exitCode = test_support::RunChildProcess(arguments, streams / "out", streams / "err");
  ASSERT_EQ(exitCode, 0) << ReadFileBytes(streams / "err");

  CWordApplication word = StartWord();
  CWordDocuments documents = word.GetDocuments();
  const auto textOf = [&documents](const std::string& path) {
    CWordDocument document = documents.Open(OpenAndRepairArguments(path));
    const std::string text = document.GetContent().GetText();
    document.Close(OmittedArguments<3>());
    return text;
  };
  for (const std::string& fixture : fixtures) {
    const std::string original = textOf(std::string(WEXOLT_TEST_FIXTURES_DIR) + "/" + fixture);
    ASSERT_GT(original.size(), 20000u) << fixture;
    for (const auto& damage : damages) {
      const std::string name = std::string(damage.name) + "_" + fixture;
      SCOPED_TRACE(name);
      const std::string saved = runs / ("run/" + name + "/" + name);
      EXPECT_EQ(platform::PathExists(saved), damage.saved);
      if (platform::PathExists(saved)) {
        EXPECT_EQ(FirstForeignPiece(textOf(saved), original), "");
      }
    }
  }
  QuitWord(word);
}

// The names in a folder.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// The temporary folder the scope gives the program, which holds its private scratch folder.
std::string TemporaryFolderOf(const test_support::PrivateTempScope& temp) {
  return std::filesystem::path(temp.PrivateFolder()).parent_path().parent_path().string();
}

// How the names in /tmp of the sockets of the pipe that the office of the harness with that
// process id listens on begin.
std::string OwnPipeSocketPrefix(pid_t harness) {
  return "OSL_PIPE_" + std::to_string(::getuid()) + "_wexolt-" + std::to_string(harness) + "-";
}

// The socket of the pipe by which an office on the scope's first profile finds another.
std::string FirstProfilePipeSocket(const test_support::PrivateTempScope& temp) {
  return platform::office::OfficePipeSocketPath(
      platform::office::SingleInstancePipeName(temp.PrivateFolder() + "office/slot-0"));
}

TEST(WordServerHarness, ARunLeavesNothingInTmpNorInTheTemporaryFolderOutsideItsScratch) {
  test_support::PrivateTempScope temp;
  const std::string root = TemporaryFolderOf(temp);
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  const std::string report = inputs / "report.docx";
  test_support::ZipFixture package;
  package.AddDeflated("word/document.xml", DocumentXml(Paragraph("Salvaged words of a report")));
  WriteFileBytes(report, package.Finish(false));
  const std::set<std::string> rootBefore = NamesIn(root);

  const pid_t child = test_support::StartChildProcess({WEXOLT_REPAIR_HARNESS, runs / "run", report},
                                                      streams / "out", streams / "err");
  ASSERT_GT(child, 0);
  // The sockets of the office's pipes, looked for while the run goes on: the one it was told to
  // listen on, named after the harness, and the one named after the profile it was given.
  const std::string ownPipe = OwnPipeSocketPrefix(child);
  const std::string profilePipe = FirstProfilePipeSocket(temp);
  bool ownPipeSeen = false;
  bool profilePipeSeen = false;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    for (const std::string& name : NamesIn("/tmp")) {
      ownPipeSeen = ownPipeSeen || name.starts_with(ownPipe);
    }
    profilePipeSeen = profilePipeSeen || std::filesystem::exists(profilePipe);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFileBytes(streams / "err");

  EXPECT_TRUE(ownPipeSeen);
  EXPECT_TRUE(profilePipeSeen);
  for (const std::string& name : NamesIn("/tmp")) {
    EXPECT_FALSE(name.starts_with(ownPipe)) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(profilePipe));
  // Certificate databases and the like went into the scratch folder, and left with the session.
  EXPECT_EQ(NamesIn(root), rootBefore);
  for (const std::string& name : NamesIn(temp.PrivateFolder())) {
    EXPECT_FALSE(name.starts_with("office-")) << name;
  }
}

// The paths a traced call writes, removes or makes, as strace -y shows them: a path relative to
// a descriptor is joined to the descriptor's path. Only calls that may write: an open is one when
// it may create, truncate or write, even when it fails.
std::vector<std::string> PathsWrittenBy(const std::string& line) {
  static const std::regex call(
      R"(^(open|openat|openat2|creat|unlink|unlinkat|rename|renameat|renameat2|mkdir|mkdirat|)"
      R"(link|linkat|symlink|symlinkat|truncate)\((.*)$)");
  static const std::regex pathArgument(R"re((?:[A-Z_0-9]+<([^>]*)>, )?"([^"]*)")re");
  std::smatch match;
  if (!std::regex_search(line, match, call)) {
    return {};
  }
  const std::string name = match[1];
  const std::string arguments = match[2];
  // Making sure that a folder exists makes nothing.
  if (name.starts_with("mkdir") && arguments.find(" = -1 EEXIST") != std::string::npos) {
    return {};
  }
  if (name.starts_with("open") && arguments.find("O_CREAT") == std::string::npos &&
      arguments.find("O_WRONLY") == std::string::npos &&
      arguments.find("O_RDWR") == std::string::npos &&
      arguments.find("O_TRUNC") == std::string::npos) {
    return {};
  }
  std::vector<std::string> paths;
  for (auto each = std::sregex_iterator(arguments.begin(), arguments.end(), pathArgument);
       each != std::sregex_iterator(); ++each) {
    const std::string folder = (*each)[1];
    const std::string path = (*each)[2];
    paths.push_back(path.starts_with('/') || folder.empty() ? path : folder + "/" + path);
  }
  return paths;
}

bool IsUnder(const std::string& path, const std::string& folder) {
  return path.starts_with(folder + "/");
}

// The word processor's whole run, every process of it traced: it writes in the run folder, the
// private scratch folder and its own sockets in /tmp, and nowhere else; no lock file is made.
TEST(WordServerHarness, ARunWritesOnlyInItsRunFolderItsScratchAndItsOwnSockets) {
  test_support::PrivateTempScope temp;
  const std::string scratchRoot = TemporaryFolderOf(temp);
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  ScratchFolder traces;
  const std::string letter = inputs / "letter.doc";
  const std::string report = inputs / "report.docx";
  WriteBinaryDocument(letter, "Words of an intact letter");
  WriteFileBytes(report, PackageWith(DocumentXml(Paragraph("Words of a report"))));
  const std::string run = runs / "run";

  const int exitCode = test_support::RunChildProcess(
      // The leak checker of a sanitized build cannot work under a tracer.
      {"/usr/bin/strace", "-f", "-ff", "-qq", "-y", "-E", "ASAN_OPTIONS=detect_leaks=0", "-o",
       traces / "trace", "-e",
       "trace=execve,open,openat,openat2,creat,unlink,unlinkat,rename,renameat,renameat2,mkdir,"
       "mkdirat,link,linkat,symlink,symlinkat,truncate",
       WEXOLT_REPAIR_HARNESS, run, letter, report},
      streams / "out", streams / "err");

  ASSERT_EQ(exitCode, 0) << ReadFileBytes(streams / "err");
  ASSERT_EQ(ReadFileBytes(streams / "out"), letter + "\tDone\n" + report +
                                                "\tDone\nRepairing process has been done.\n");
  const std::string ownSockets = "/tmp/OSL_PIPE_" + std::to_string(::getuid()) + "_";
  int writes = 0;
  bool officeTraced = false;
  for (const std::string& traceName : test_support::EntryNames(traces.Path())) {
    std::istringstream lines(ReadFileBytes(traces / traceName));
    for (std::string line; std::getline(lines, line);) {
      officeTraced = officeTraced || (line.starts_with("execve(") &&
                                      line.find("/soffice.bin\"") != std::string::npos);
      for (const std::string& path : PathsWrittenBy(line)) {
        ++writes;
        EXPECT_EQ(path.find(".~lock."), std::string::npos) << line;
        if (!IsUnder(path, run) && !IsUnder(path, scratchRoot) && !path.starts_with(ownSockets) &&
            path != "/dev/null" && path != run) {
          ADD_FAILURE() << "written outside its folders: " << line;
        }
      }
    }
  }
  EXPECT_TRUE(officeTraced);
  EXPECT_GT(writes, 0);
}

// Every lock file of a document in the folder or below it.
std::vector<std::string> LockFilesUnder(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(".~lock.")) {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// A program killed outright, its office with it, while the office saves a document: it leaves
// the office's sockets in /tmp, which the next start removes, even one that starts no office;
// no lock file is left anywhere.
TEST(WordServerHarness, TheStartAfterARunKilledDuringASaveRemovesWhatItsOfficeLeftInTmp) {
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  ScratchFolder streams;
  const std::string report = inputs / "report.docx";
  WriteFileBytes(report, PackageWith(DocumentXml(Paragraph("Words of a report"))));
  const std::string profilePipe = FirstProfilePipeSocket(temp);

  const pid_t child = test_support::StartChildProcess({WEXOLT_REPAIR_HARNESS, runs / "run", report},
                                                      streams / "out", streams / "err");
  ASSERT_GT(child, 0);
  const std::string ownPipe = OwnPipeSocketPrefix(child);
  const auto ownPipeSocket = [&ownPipe] {
    for (const std::string& name : NamesIn("/tmp")) {
      if (name.starts_with(ownPipe)) {
        return "/tmp/" + name;
      }
    }
    return std::string();
  };
  // Every document there is one the office saves: killed as the first appears, the office is
  // still saving it.
  const std::string outputs = runs / "run/report.docx";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (test_support::EntryNames(outputs).empty() &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::yield();
  }
  ::kill(child, SIGKILL);
  test_support::WaitForChildProcess(child);
  const std::string leftSocket = ownPipeSocket();
  ASSERT_FALSE(leftSocket.empty());
  ASSERT_TRUE(std::filesystem::exists(profilePipe));

  // A start whose only input is missing: no office of its own, which would remove the profile's
  // socket as it ends.
  EXPECT_EQ(test_support::RunChildProcess(
                {WEXOLT_REPAIR_HARNESS, runs / "next", inputs / "gone.docx"}, streams / "out",
                streams / "err"),
            0)
      << ReadFileBytes(streams / "err");

  EXPECT_FALSE(std::filesystem::exists(leftSocket));
  EXPECT_FALSE(std::filesystem::exists(profilePipe));
  for (const std::string& name : NamesIn(temp.PrivateFolder())) {
    EXPECT_FALSE(name.starts_with("office-")) << name;
  }
  EXPECT_EQ(LockFilesUnder(runs.Path()), std::vector<std::string>{});
  EXPECT_EQ(LockFilesUnder(temp.PrivateFolder()), std::vector<std::string>{});
  std::error_code error;
  std::filesystem::remove(leftSocket, error);
  std::filesystem::remove(profilePipe, error);
}

// Only a socket of a profile that no process holds goes: one whose profile is in use, and a
// file of such a name that is no socket, stay.
TEST(OfficeLeftovers, RemovesTheSingleInstanceSocketsOfUnusedProfilesOnly) {
  ScratchFolder root;
  using platform::office::ProfileSlot;
  std::optional<ProfileSlot> held = ProfileSlot::Acquire(root.Path());
  std::optional<ProfileSlot> released = ProfileSlot::Acquire(root.Path());
  std::optional<ProfileSlot> releasedToo = ProfileSlot::Acquire(root.Path());
  ASSERT_TRUE(held && released && releasedToo);
  const auto socketOf = [](const std::string& profile) {
    return platform::office::OfficePipeSocketPath(
        platform::office::SingleInstancePipeName(profile));
  };
  const std::string heldSocket = socketOf(held->Folder());
  const std::string leftSocket = socketOf(released->Folder());
  const std::string notASocket = socketOf(releasedToo->Folder());
  released.reset();
  releasedToo.reset();
  test_support::PlantSocket(heldSocket);
  test_support::PlantSocket(leftSocket);
  WriteFileBytes(notASocket, "a file");

  platform::office::RemoveLeftSingleInstanceSockets(root.Path());

  EXPECT_TRUE(std::filesystem::exists(heldSocket));
  EXPECT_FALSE(std::filesystem::exists(leftSocket));
  EXPECT_TRUE(std::filesystem::exists(notASocket));
  std::error_code error;
  for (const std::string& path : {heldSocket, leftSocket, notASocket}) {
    std::filesystem::remove(path, error);
  }
}

// A free slot stays locked while it is visited, so that no office of ours can start on it
// meanwhile and make the socket that the visit is about to remove.
TEST(OfficeLeftovers, NoProcessTakesAnUnusedProfileWhileItIsVisited) {
  ScratchFolder root;
  using platform::office::ProfileSlot;
  std::optional<ProfileSlot> released = ProfileSlot::Acquire(root.Path());
  ASSERT_TRUE(released);
  const std::string releasedFolder = released->Folder();
  released.reset();

  // The slot taken during the visit is held until the end, so it is not visited in turn.
  std::vector<std::string> visited;
  std::optional<ProfileSlot> takenMeanwhile;
  ProfileSlot::ForEachUnusedFolder(root.Path(), [&](const std::string& folder) {
    visited.push_back(folder);
    if (std::optional<ProfileSlot> other = ProfileSlot::Acquire(root.Path())) {
      takenMeanwhile.emplace(std::move(*other));
    }
  });

  EXPECT_EQ(visited, std::vector<std::string>{releasedFolder});
  ASSERT_TRUE(takenMeanwhile);
  EXPECT_NE(takenMeanwhile->Folder(), releasedFolder);
}

// A document's text read in windows of the body, cut anywhere (within words, letters of two
// bytes, paragraph breaks and tables), is its whole text.
TEST_F(WordServerTest, ABodyReadWindowByWindowIsItsWholeText) {
  const auto table = [](const std::string& first, const std::string& second) {
    return "<w:tbl><w:tblGrid><w:gridCol w:w=\"2000\"/><w:gridCol w:w=\"2000\"/></w:tblGrid>"
           "<w:tr><w:tc>" + Paragraph(first) + "</w:tc><w:tc>" + Paragraph(second) +
           "</w:tc></w:tr></w:tbl>";
  };
  std::string manyParagraphs;
  for (int i = 0; i < 2000; ++i) {
    manyParagraphs += Paragraph("Paragraph " + std::to_string(i) + " d\xC3\xA9j\xC3\xA0 vu");
  }
  const struct {
    std::string name;
    std::string body;
    std::vector<std::int32_t> windows;
  } cases[] = {
      {"paragraphs and letters of two bytes",
       Paragraph("Alpha b\xC3\xAAta") + "<w:p/>" + Paragraph("Gamma d\xC3\xA9lta \xE3\x81\x82"),
       {1, 2, 3, 7}},
      {"a table between paragraphs",
       Paragraph("Before the table") + table("Cell one", "Cell two") + Paragraph("After it"),
       {1, 5, 16}},
      {"a table first", table("Cell one", "Cell two") + Paragraph("After the table"), {1, 4}},
      {"a table last", Paragraph("Before the table") + table("Cell one", "") + "<w:p/>", {1, 6}},
      // Longer than the office's cursor moves at once.
      {"many paragraphs", manyParagraphs + table("Cell", "Cell") + manyParagraphs,
       {4099, 40000, 1 << 20}},
  };
  CWordApplication word = StartWord();
  CWordDocuments documents = word.GetDocuments();
  for (const auto& shape : cases) {
    const std::string path = files_ / (shape.name + ".docx");
    WriteFileBytes(path, PackageWith(DocumentXml(shape.body)));
    CWordDocument document = documents.Open(OpenAndRepairArguments(path));
    const std::string whole = document.GetContent().GetText();
    ASSERT_FALSE(whole.empty()) << shape.name;
    for (const std::int32_t window : shape.windows) {
      DocumentTextWindows windows(document, window);
      std::string pieces;
      for (std::string piece; windows.Next(&piece);) {
        pieces += piece;
      }
      EXPECT_EQ(pieces, whole) << shape.name << ", windows of " << window;
    }
    // A range that starts before the last one read is counted from the start again.
    VariantArguments<2> head = OmittedArguments<2>();
    SetArgument(head, 1, Variant::I4(0));
    SetArgument(head, 2, Variant::I4(4));
    CWordRange range = document.Range(head);
    EXPECT_EQ(range.GetText(), whole.substr(0, 4)) << shape.name;
    EXPECT_EQ(range.GetEnd(), 4) << shape.name;
    document.Close(OmittedArguments<3>());
  }
  QuitWord(word);
}

}  // namespace
}  // namespace wexolt
