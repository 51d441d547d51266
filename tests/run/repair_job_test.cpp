#include "run/repair_job.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/temp_folder.h"
#include "platform/text_encoding.h"
#include "run/repair_host.h"
#include "run/status_colours.h"
#include "salvage/output_naming.h"
#include "support/bmp_fixture.h"
#include "support/child_process.h"
#include "support/file_name_bytes.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"
#include "support/tmp_dir_scope.h"
#include "support/tmpfs_mount.h"
#include "support/write_fault.h"
#include "support/zip_fixture.h"

namespace wexolt {
namespace {

using test_support::EntryNames;
using test_support::Plant;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

constexpr char kSkipText[] = "Select diffrent save location  as destination path length is too big";
constexpr char kFinished[] = "Repairing process has been done.";
constexpr char kStopped[] = "Process stopped by user.";

// A status list and the texts around it that keep every call in one log, in order:
//   "hide", "file:<text>", "status <row>:<text>", "path <row>:<text>", "image <row>:<n>",
//   "play", "stop", "result:<run folder>", "notice:<file>|<file>...", "message:<text>".
class RecordingRunView final : public RepairRunView {
 public:
  struct Row {
    std::string path;
    std::string status;
    int image = kRowImagePending;
  };

  void AddRow(std::string path) { rows.push_back({std::move(path), "", kRowImagePending}); }

  int RowCount() const override { return static_cast<int>(rows.size()); }
  std::string RowPath(int row) const override { return rows.at(Index(row)).path; }
  void SetRowPath(int row, std::string_view text) override {
    rows.at(Index(row)).path = text;
    Log("path " + std::to_string(row) + ":" + std::string(text));
  }
  void SetRowStatus(int row, std::string_view text) override {
    rows.at(Index(row)).status = text;
    Log("status " + std::to_string(row) + ":" + std::string(text));
  }
  void SetRowImage(int row, int image) override {
    rows.at(Index(row)).image = image;
    Log("image " + std::to_string(row) + ":" + std::to_string(image));
  }
  void SetFileText(std::string_view text) override { Log("file:" + std::string(text)); }
  void PlayAnimation() override { Log("play"); }
  void StopAnimation() override { Log("stop"); }
  void HideSavedLocation() override { Log("hide"); }
  void ShowResult(std::string_view runFolder) override { Log("result:" + std::string(runFolder)); }
  void ShowPackageNotice(const std::vector<std::string>& packageFiles) override {
    std::string joined;
    for (const std::string& file : packageFiles) {
      joined += (joined.empty() ? "" : "|") + file;
    }
    Log("notice:" + joined);
  }
  void ShowMessage(std::string_view text) override { Log("message:" + std::string(text)); }
  platform::StatusWindow* StatusText() override { return &status; }
  platform::ProgressBar* ProgressBar() override { return &progress; }

  std::vector<Row> rows;
  std::vector<std::string> events;
  // Called after each call is logged, on the worker's own thread: the test acts mid-run here.
  std::function<void(const std::string& event)> onEvent;
  test_support::RecordingStatusWindow status;
  test_support::RecordingProgressBar progress;

 private:
  static std::size_t Index(int row) { return static_cast<std::size_t>(row); }

  void Log(std::string event) {
    events.push_back(event);
    if (onEvent) {
      onEvent(events.back());
    }
  }
};

// Counts the driver's timer arms: every file the driver runs arms it at least once.
class CountingHost final : public CRepairHost {
 public:
  void SetPopupTimer() override { ++arms; }
  void KillPopupTimer() override {}
  int arms = 0;
};

std::string Status(int row, std::string_view text) {
  return "status " + std::to_string(row) + ":" + std::string(text);
}

using Events = std::vector<std::string>;

Events Processing(int row, const std::string& path) {
  return {"file:Processing File:" + path, Status(row, "Processing..."), "play"};
}

Events DoneRow(int row, const std::string& path, const std::string& folder) {
  Events events = Processing(row, path);
  events.insert(events.end(), {"image " + std::to_string(row) + ":1", Status(row, "Done"),
                               "file:" + folder, "stop"});
  return events;
}

Events FailedRow(int row, const std::string& path) {
  Events events = Processing(row, path);
  events.insert(events.end(),
                {"image " + std::to_string(row) + ":2", Status(row, "Failed"), "stop"});
  return events;
}

Events SkippedRow(int row, const std::string& path) {
  Events events = Processing(row, path);
  events.insert(events.end(),
                {"path " + std::to_string(row) + ":" + kSkipText, Status(row, ""), "stop"});
  return events;
}

Events RunEvents(const std::string& runFolder, const std::vector<Events>& rows,
                 const std::vector<std::string>& closing) {
  Events events = {"hide"};
  for (const Events& row : rows) {
    events.insert(events.end(), row.begin(), row.end());
  }
  events.push_back("result:" + runFolder);
  events.insert(events.end(), closing.begin(), closing.end());
  return events;
}

std::string Message(std::string_view text) { return "message:" + std::string(text); }

// One 512-byte block of text, as the raw-text reading takes it whole.
std::string TextBlock(std::string text) {
  text.resize(512, '\0');
  return text;
}

// Runs the loop through the real per-file driver with the word processor missing: a binary input
// always yields its raw-text copies, so it is done unless the raw text is blocked.
class RepairLoopTest : public testing::Test {
 protected:
  RepairLoopTest() {
    job_.m_strRunFolder = runs_.Path() + "/Rec_5 March 2011/";
    platform::CreateFolder(job_.m_strRunFolder);
    g_pRepairHost = &host_;
    g_strCurrentOutputFolder = "left from an earlier run";
  }
  ~RepairLoopTest() override { g_pRepairHost = nullptr; }

  // Writes an input under its own folder of the inputs and lists it as the view's next row.
  std::string AddInput(const std::string& relativePath,
                       const std::string& bytes = TextBlock("plain words of a damaged file")) {
    const std::string path = inputs_ / relativePath;
    Plant(path, bytes);
    view_.AddRow(path);
    return path;
  }

  std::string RunFolder() const { return job_.m_strRunFolder; }

  // The binary engine cannot make its scratch folder, so a binary input gives no raw text.
  void BlockRawText() { Plant(temp_.PrivateFolder() + "qiltemp", "in the way"); }
  void UnblockRawText() { platform::RemoveFile(temp_.PrivateFolder() + "qiltemp"); }

  void RunLoop() {
    job_.RunRepairLoop(view_);
    EXPECT_FALSE(job_.m_bBusy);
  }

  test_support::PrivateTempScope temp_;
  ScratchFolder inputs_;
  ScratchFolder runs_;
  RecordingRunView view_;
  CountingHost host_;
  CRepairJob job_;
};

TEST_F(RepairLoopTest, EachRowGoesThroughTheDriverAndShowsHowItEnded) {
  const std::string first = AddInput("first.doc", TextBlock("the first file's words"));
  const std::string second = AddInput("second.doc");
  const std::string third = AddInput("third.doc", TextBlock("the third file's words"));
  std::vector<bool> busyAtMessage;
  view_.onEvent = [&](const std::string& event) {
    if (event == Status(1, "Processing...")) {
      BlockRawText();
    } else if (event == Status(2, "Processing...")) {
      UnblockRawText();
    } else if (event.starts_with("message:")) {
      busyAtMessage.push_back(job_.m_bBusy);
    }
  };

  RunLoop();

  EXPECT_EQ(view_.events,
            RunEvents(RunFolder(),
                      {DoneRow(0, first, RunFolder() + "first.doc/"), FailedRow(1, second),
                       DoneRow(2, third, RunFolder() + "third.doc/")},
                      {Message(kFinished)}));
  // The dialog may not close before the closing message has been shown.
  EXPECT_EQ(busyAtMessage, std::vector<bool>{true});
  EXPECT_EQ(host_.arms, 3);
  // A failed file leaves no folder; the others hold what the driver wrote for them.
  EXPECT_EQ(EntryNames(RunFolder()), (std::vector<std::string>{"first.doc", "third.doc"}));
  EXPECT_EQ(ReadFileBytes(RunFolder() + "third.doc/third.doc_RAW.doc.txt"),
            "the third file's words");
  EXPECT_EQ(g_strCurrentOutputFolder, RunFolder() + "third.doc/");
  // The engines reported through the view's own status text.
  ASSERT_FALSE(view_.status.Texts().empty());
  EXPECT_EQ(view_.status.Texts().back(), "Done");
}

TEST_F(RepairLoopTest, ADiskThatFillsFailsTheFilesItCutSaysSoAndTheRunGoesOn) {
  const std::string first = AddInput("first.doc", TextBlock("the first file's words"));
  const std::string second = AddInput("second.doc");
  const std::string third = AddInput("third.doc");
  std::optional<test_support::WriteFault> fullDisk;
  std::vector<std::string> statusAfterFile;
  view_.onEvent = [&](const std::string& event) {
    if (event == Status(1, "Processing...")) {
      fullDisk.emplace(0);
    } else if (event == "stop") {
      statusAfterFile.push_back(view_.status.GetText());
    }
  };

  RunLoop();
  fullDisk.reset();

  const std::string closing = std::string(kFinished) + "\nNot enough space on the disk.";
  EXPECT_EQ(view_.events,
            RunEvents(RunFolder(),
                      {DoneRow(0, first, RunFolder() + "first.doc/"), FailedRow(1, second),
                       FailedRow(2, third)},
                      {Message(closing)}));
  EXPECT_EQ(statusAfterFile, (std::vector<std::string>{"Done", "Not enough space on the disk.",
                                                       "Not enough space on the disk."}));
  EXPECT_EQ(EntryNames(RunFolder()), std::vector<std::string>{"first.doc"});
}

// A run folder or a temporary folder that takes no files fails every file, each of which then
// says why in the status line; the closing message says it once.
TEST_F(RepairLoopTest, FoldersThatTakeNoFilesFailEveryFileAndSaySo) {
  constexpr char kDestination[] = "Cannot write to the destination folder.";
  constexpr char kTemporary[] = "Cannot write to the temporary folder.";
  enum class Fault { kRunFolder, kTmpDir };
  const struct {
    const char* title;
    Fault fault;
    // Puts the fault in place: the run folder or TMPDIR to use, on a file system of its own.
    std::string (*place)(const ScratchFolder& root, test_support::TmpfsMount& disk);
  } cases[] = {
      {"read-only run folder", Fault::kRunFolder,
       [](const ScratchFolder&, test_support::TmpfsMount& disk) {
         disk.MakeReadOnly();
         return disk.Path() + "/";
       }},
      {"run folder that is a file", Fault::kRunFolder,
       [](const ScratchFolder& root, test_support::TmpfsMount&) {
         WriteFileBytes(root / "run", "a file");
         return root / "run/";
       }},
      {"run folder below a file", Fault::kRunFolder,
       [](const ScratchFolder& root, test_support::TmpfsMount&) {
         WriteFileBytes(root / "run", "a file");
         return root / "run/Rec_5 March 2011/";
       }},
      {"missing TMPDIR", Fault::kTmpDir,
       [](const ScratchFolder& root, test_support::TmpfsMount&) { return root / "missing"; }},
      {"TMPDIR that is a file", Fault::kTmpDir,
       [](const ScratchFolder& root, test_support::TmpfsMount&) {
         WriteFileBytes(root / "tmp", "a file");
         return root / "tmp";
       }},
      {"read-only TMPDIR", Fault::kTmpDir,
       [](const ScratchFolder&, test_support::TmpfsMount& disk) {
         disk.MakeReadOnly();
         return disk.Path();
       }},
      {"read-only TMPDIR that holds the private folder", Fault::kTmpDir,
       [](const ScratchFolder&, test_support::TmpfsMount& disk) {
         const test_support::TmpDirScope tmpDir(disk.Path().c_str());
         EXPECT_FALSE(platform::GetPrivateTempFolder().empty());
         disk.MakeReadOnly();
         return disk.Path();
       }},
  };
  const std::string first = AddInput("first.doc");
  const std::string second = AddInput("second.doc");
  for (const auto& test : cases) {
    SCOPED_TRACE(test.title);
    ScratchFolder root;
    test_support::TmpfsMount disk;
    const std::string placed = test.place(root, disk);
    RecordingRunView view;
    view.rows = view_.rows;
    CRepairJob job;
    job.m_strRunFolder = test.fault == Fault::kRunFolder ? placed : RunFolder() + test.title + "/";
    platform::CreateFolder(job.m_strRunFolder);
    std::vector<std::string> statusAfterFile;
    view.onEvent = [&](const std::string& event) {
      if (event == "stop") {
        statusAfterFile.push_back(view.status.GetText());
      }
    };
    std::optional<test_support::TmpDirScope> tmpDir;
    if (test.fault == Fault::kTmpDir) {
      tmpDir.emplace(placed.c_str());
    }

    job.RunRepairLoop(view);
    tmpDir.reset();

    const std::string reason = test.fault == Fault::kRunFolder ? kDestination : kTemporary;
    EXPECT_EQ(view.events,
              RunEvents(job.m_strRunFolder, {FailedRow(0, first), FailedRow(1, second)},
                        {Message(std::string(kFinished) + "\n" + reason)}));
    EXPECT_EQ(statusAfterFile, (std::vector<std::string>{reason, reason}));
    // Nothing is made in a run folder that cannot take the files either.
    EXPECT_EQ(EntryNames(job.m_strRunFolder), std::vector<std::string>{});
  }
}

TEST_F(RepairLoopTest, FilesOfOneNameGetNumberedFoldersInTheOrderOfTheRows) {
  const std::string paths[] = {
      AddInput("one/report.doc", TextBlock("words of the first report")),
      AddInput("two/report.doc", TextBlock("words of the second report")),
      AddInput("three/report.doc", TextBlock("words of the third report"))};

  RunLoop();

  const std::string folders[] = {RunFolder() + "report.doc/", RunFolder() + "report.doc(0)/",
                                 RunFolder() + "report.doc(1)/"};
  EXPECT_EQ(view_.events,
            RunEvents(RunFolder(),
                      {DoneRow(0, paths[0], folders[0]), DoneRow(1, paths[1], folders[1]),
                       DoneRow(2, paths[2], folders[2])},
                      {Message(kFinished)}));
  // Each file's salvage went into its own folder.
  EXPECT_EQ(ReadFileBytes(folders[0] + "report.doc_RAW.doc.txt"), "words of the first report");
  EXPECT_EQ(ReadFileBytes(folders[1] + "report.doc_RAW.doc.txt"), "words of the second report");
  EXPECT_EQ(ReadFileBytes(folders[2] + "report.doc_RAW.doc.txt"), "words of the third report");
}

// A folder whose every number is taken does not hold the worker: the file fails and the run
// goes on with the next one.
TEST_F(RepairLoopTest, AFileWithoutAFreeFolderNameFailsWithoutTheDriver) {
  WriteFileBytes(RunFolder() + "a.doc", "taken");
  for (int n = 0; n < 10000; ++n) {
    WriteFileBytes(RunFolder() + "a.doc(" + std::to_string(n) + ")", "");
  }
  EXPECT_EQ(MakeFileOutputFolder(RunFolder(), "a.doc"), "");
  const std::string a = AddInput("a.doc");
  const std::string b = AddInput("b.doc");
  std::optional<int> armsAfterFirst;
  view_.onEvent = [&](const std::string& event) {
    if (event == Status(1, "Processing...")) {
      armsAfterFirst = host_.arms;
    }
  };

  RunLoop();

  EXPECT_EQ(view_.events,
            RunEvents(RunFolder(), {FailedRow(0, a), DoneRow(1, b, RunFolder() + "b.doc/")},
                      {Message(kFinished)}));
  EXPECT_EQ(armsAfterFirst, 0);
  EXPECT_EQ(EntryNames(RunFolder()).size(), 10002u);
  // The last number is still tried.
  platform::RemoveFile(RunFolder() + "a.doc(9999)");
  EXPECT_EQ(MakeFileOutputFolder(RunFolder(), "a.doc"), RunFolder() + "a.doc(9999)/");
}

// The limit counts characters, not bytes, of the folder path: 245 are processed, 246 skipped.
// A skipped file makes no folder, is not run and does not count as a package.
TEST_F(RepairLoopTest, AFolderPathOverTheLimitSkipsTheFileAndTheRunGoesOn) {
  job_.m_strRunFolder = runs_.Path() + "/" + std::string(120, 'r') + "/";
  const std::size_t runCharacters = platform::CountCharacters(RunFolder());
  // A name of repeated letters with the given ending whose folder path has `total` characters.
  const auto nameFor = [&](std::size_t total, const std::string& letter, const std::string& end) {
    std::string name;
    for (std::size_t i = 0; i < total - runCharacters - 1 - end.size(); ++i) {
      name += letter;
    }
    return name + end;
  };
  const std::string atLimit = nameFor(245, "a", ".doc");
  const std::string wideAtLimit = nameFor(245, "\xC3\xA9", ".doc");  // "é", two bytes each
  const std::string overLimit = nameFor(246, "b", ".doc");
  const std::string packageOverLimit = nameFor(246, "c", ".docx");
  ASSERT_EQ(platform::CountCharacters(RunFolder() + wideAtLimit + "/"), 245u);
  ASSERT_GT((RunFolder() + wideAtLimit + "/").size(), 245u);

  const std::string paths[] = {AddInput(overLimit), AddInput(atLimit), AddInput(wideAtLimit),
                               AddInput(packageOverLimit, "PK\x03\x04 broken")};
  std::vector<int> armsAtEachRow;
  view_.onEvent = [&](const std::string& event) {
    if (event.ends_with(":Processing...")) {
      armsAtEachRow.push_back(host_.arms);
    }
  };

  RunLoop();

  // The word processor is missing, so a counted package would bring up the notice.
  EXPECT_EQ(
      view_.events,
      RunEvents(RunFolder(),
                {SkippedRow(0, paths[0]), DoneRow(1, paths[1], RunFolder() + atLimit + "/"),
                 DoneRow(2, paths[2], RunFolder() + wideAtLimit + "/"), SkippedRow(3, paths[3])},
                {Message(kFinished)}));
  EXPECT_EQ(armsAtEachRow, (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(host_.arms, 2);
  EXPECT_EQ(EntryNames(RunFolder()), (std::vector<std::string>{atLimit, wideAtLimit}));
  for (const std::size_t skipped : {0u, 3u}) {
    EXPECT_EQ(view_.rows[skipped].path, kSkipText);
    EXPECT_EQ(view_.rows[skipped].status, "");
    EXPECT_EQ(view_.rows[skipped].image, kRowImagePending);
  }
  // The folder of the file in hand is known before its length is judged.
  EXPECT_EQ(g_strCurrentOutputFolder, RunFolder() + packageOverLimit + "/");
}

// A stop confirmed while a file runs lets that file finish; later rows stay as they were.
TEST_F(RepairLoopTest, AStopRequestLetsTheFileInHandFinishAndLeavesTheRestPending) {
  for (const int stopDuring : {0, 2}) {
    SCOPED_TRACE(stopDuring);
    RecordingRunView view;
    CRepairJob job;
    job.m_strRunFolder = RunFolder() + std::to_string(stopDuring) + "/";
    const std::string names[] = {"a.doc", "b.doc", "c.doc"};
    std::vector<std::string> paths;
    for (const std::string& name : names) {
      paths.push_back(inputs_ / name);
      WriteFileBytes(paths.back(), TextBlock("words"));
      view.AddRow(paths.back());
    }
    view.onEvent = [&](const std::string& event) {
      if (event == Status(stopDuring, "Processing...")) {
        job.m_bStopRequested = true;
      }
    };

    job.RunRepairLoop(view);

    std::vector<Events> rows;
    for (int row = 0; row <= stopDuring; ++row) {
      const auto at = static_cast<std::size_t>(row);
      rows.push_back(DoneRow(row, paths[at], job.m_strRunFolder + names[at] + "/"));
    }
    EXPECT_EQ(view.events, RunEvents(job.m_strRunFolder, rows, {Message(kStopped)}));
    for (std::size_t row = static_cast<std::size_t>(stopDuring) + 1; row < 3; ++row) {
      EXPECT_EQ(view.rows[row].path, paths[row]);
      EXPECT_EQ(view.rows[row].status, "");
      EXPECT_EQ(view.rows[row].image, kRowImagePending);
    }
    EXPECT_FALSE(job.m_bBusy);
  }
}

TEST_F(RepairLoopTest, ARowAddedDuringTheRunIsProcessedToo) {
  const std::string first = AddInput("first.doc");
  const std::string later = inputs_ / "later.doc";
  WriteFileBytes(later, TextBlock("words"));
  view_.onEvent = [&](const std::string& event) {
    if (event == Status(0, "Processing...")) {
      view_.AddRow(later);
    }
  };

  RunLoop();

  EXPECT_EQ(view_.events, RunEvents(RunFolder(),
                                    {DoneRow(0, first, RunFolder() + "first.doc/"),
                                     DoneRow(1, later, RunFolder() + "later.doc/")},
                                    {Message(kFinished)}));
}

TEST_F(RepairLoopTest, AnEmptyRunShowsTheResultAndTheClosingMessageAtOnce) {
  RunLoop();

  EXPECT_EQ(view_.events, RunEvents(RunFolder(), {}, {Message(kFinished)}));
  EXPECT_EQ(g_strCurrentOutputFolder, "left from an earlier run");
  EXPECT_TRUE(EntryNames(RunFolder()).empty());
}

TEST_F(RepairLoopTest, WithoutAHostEveryFileFailsAndNoFolderIsMade) {
  g_pRepairHost = nullptr;
  const std::string a = AddInput("a.doc");
  const std::string b = AddInput("b.docx", "PK\x03\x04 broken");

  RunLoop();

  EXPECT_EQ(view_.events,
            RunEvents(RunFolder(), {FailedRow(0, a), FailedRow(1, b)}, {Message(kFinished)}));
  EXPECT_TRUE(EntryNames(RunFolder()).empty());
}

// The notice lists the files that took the package path, done or failed, when the word processor
// is older than 12.0 or cannot be started; it comes between the result view and the message.
TEST_F(RepairLoopTest, ThePackageNoticeFollowsThePackagesAndTheWordProcessorsVersion) {
  const struct {
    const char* title;
    std::optional<std::string> wordVersion;  // none: the word processor cannot be started
    std::vector<std::string> inputs;
    std::vector<std::string> notice;  // empty: no notice
    bool failing = false;             // no raw text, so every file here fails
  } cases[] = {
      {"no word processor, packages among the files",
       std::nullopt,
       {"a.doc", "b.docx", "c.docm"},
       {"b.docx", "c.docm"}},
      {"no word processor, a package that failed", std::nullopt, {"b.docx"}, {"b.docx"}, true},
      {"no word processor, no package", std::nullopt, {"a.doc"}, {}},
      {"version 11.0", "11.0", {"b.docx"}, {"b.docx"}},
      {"version 12.0", "12.0", {"b.docx"}, {}},
      {"version 16.0", "16.0", {"a.doc", "b.docx"}, {}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.title);
    std::optional<test_support::RecordingWord> word;
    if (test.wordVersion) {
      word.emplace();
      word->Script().version = *test.wordVersion;
    }
    if (test.failing) {
      BlockRawText();
    }
    RecordingRunView view;
    CRepairJob job;
    job.m_strRunFolder = RunFolder() + test.title + "/";
    for (const std::string& name : test.inputs) {
      const std::string path = inputs_ / name;
      WriteFileBytes(path, TextBlock(name.ends_with(".doc") ? "words" : "PK\x03\x04 broken"));
      view.AddRow(path);
    }

    job.RunRepairLoop(view);

    Events closing = {"result:" + job.m_strRunFolder};
    if (!test.notice.empty()) {
      std::string listed;
      for (const std::string& name : test.notice) {
        listed += (listed.empty() ? "" : "|") + (inputs_ / name);
      }
      closing.push_back("notice:" + listed);
    }
    closing.push_back(Message(kFinished));
    ASSERT_GE(view.events.size(), closing.size());
    EXPECT_EQ(
        Events(view.events.end() - static_cast<std::ptrdiff_t>(closing.size()), view.events.end()),
        closing);
    // The files did run to their end, so a missing notice is the version's doing.
    EXPECT_EQ(std::count(view.events.begin(), view.events.end(),
                         Status(0, test.failing ? "Failed" : "Done")),
              1);
    UnblockRawText();
  }
}

TEST(StatusTextColours, OnlyTheWholeStatusWordsHaveColoursOfTheirOwn) {
  const struct {
    const char* text;
    std::optional<RgbColour> colour;
  } cases[] = {
      {"Done", RgbColour{78, 0, 240}},
      {"Processing...", RgbColour{0, 180, 0}},
      {"Failed", RgbColour{255, 0, 0}},
      {"", std::nullopt},
      {"done", std::nullopt},
      {"FAILED", std::nullopt},
      {"Done ", std::nullopt},
      {"Processing..", std::nullopt},
      {"/home/user/Failed", std::nullopt},
      {kSkipText, std::nullopt},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(StatusTextColour(test.text), test.colour) << '"' << test.text << '"';
  }
}

// The end-to-end runs: the harness program over real damaged files, the word processor missing.

struct HarnessResult {
  int exitCode = -1;
  std::string output;
  std::string errors;
};

HarnessResult RunHarness(const std::vector<std::string>& arguments) {
  ScratchFolder streams;
  const std::string outputPath = streams / "stdout";
  const std::string errorPath = streams / "stderr";
  std::vector<std::string> words = {WEXOLT_REPAIR_HARNESS};
  words.insert(words.end(), arguments.begin(), arguments.end());
  HarnessResult result;
  result.exitCode = test_support::RunChildProcess(std::move(words), outputPath, errorPath);
  result.output = ReadFileBytes(outputPath);
  result.errors = ReadFileBytes(errorPath);
  return result;
}

const std::string kPicture = "\x89PNG\r\n\x1A\n picture bytes";

// A package whose central directory is lost: only carving finds its document and picture.
std::string DamagedPackage(const std::string& words = "Salvaged words") {
  test_support::ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/document.xml", "<w:document><w:body><w:p><w:r><w:t>" + words +
                                               "</w:t></w:r></w:p></w:body></w:document>");
  package.AddDeflated("word/media/image1.png", kPicture);
  return package.Finish(false);
}

// Pixels whose encodings hold no picture signature.
test_support::Rgb PlainPixelAt(int x, int y) {
  return {0x64, static_cast<std::uint8_t>(30 * y), static_cast<std::uint8_t>(20 * x)};
}

constexpr char kLetterText[] = "Salvaged words of a damaged letter";

// A binary document with its header wiped: a block of text, then a picture.
std::string DamagedDocument(const std::string& words = kLetterText) {
  std::string bytes(512, '\0');
  std::string text = words;
  text.resize(512, '\0');
  bytes += text;
  bytes += test_support::MakeBmp(6, 4, PlainPixelAt);
  bytes.resize(4096, '\0');
  return bytes;
}

TEST(RepairHarness, RepairsDamagedFilesIntoFoldersOfTheRunFolderAndSkipsOverlongOnes) {
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  const std::string letter = inputs / "letter.doc";
  const std::string report = inputs / "report.docx";
  const std::string overlong = inputs / (std::string(240, 'n') + ".doc");
  WriteFileBytes(letter, DamagedDocument());
  WriteFileBytes(report, DamagedPackage());
  WriteFileBytes(overlong, DamagedDocument());
  const std::string run = runs / "not yet there";

  const HarnessResult result =
      RunHarness({"--without-word-processor", run, letter, report, overlong});

  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.output, letter + "\tDone\n" + report + "\tDone\n" + overlong + "\t" + kSkipText +
                               "\n" + kFinished + "\n");
  // The word processor is missing, so the package is named for the notice.
  EXPECT_NE(result.errors.find(report), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find(letter), std::string::npos) << result.errors;

  EXPECT_EQ(EntryNames(run), (std::vector<std::string>{"letter.doc", "report.docx"}));
  const std::string letterFolder = run + "/letter.doc/";
  EXPECT_EQ(EntryNames(letterFolder), (std::vector<std::string>{"letter.doc_RAW(2).doc.txt",
                                                           "letter.doc_RAW.doc.txt", "pictures"}));
  EXPECT_TRUE(ReadFileBytes(letterFolder + "letter.doc_RAW.doc.txt").starts_with(kLetterText));
  EXPECT_TRUE(ReadFileBytes(letterFolder + "letter.doc_RAW(2).doc.txt").starts_with(kLetterText));
  // The picture went through the harness's image control.
  EXPECT_EQ(EntryNames(letterFolder + "pictures"), std::vector<std::string>{"Image0.Jpg"});
  EXPECT_EQ(ReadFileBytes(letterFolder + "pictures/Image0.Jpg").substr(0, 2), "\xFF\xD8");

  const std::string reportFolder = run + "/report.docx/";
  EXPECT_EQ(EntryNames(reportFolder), (std::vector<std::string>{"Media", "report.docx_RAW.doc.txt"}));
  EXPECT_EQ(ReadFileBytes(reportFolder + "Media/image1.png"), kPicture);
  EXPECT_NE(ReadFileBytes(reportFolder + "report.docx_RAW.doc.txt").find("Salvaged words"),
            std::string::npos);
}

// Whatever the bytes of a file's name, its outputs go to its own folder and take its name, just
// as a plainly named file's do.
TEST(RepairHarness, EveryFileKeepsItsOwnFolderWhateverTheBytesOfItsName) {
  test_support::PrivateTempScope temp;
  ScratchFolder inputs;
  ScratchFolder runs;
  const std::string run = runs / "run";
  std::vector<test_support::FileNameBytes> names = test_support::FileNameBytesCases();
  names.insert(names.begin(), {"plain", "plain"});
  const auto wordsOf = [](std::size_t i) {
    return "Own words of file " + std::to_string(i) + " end";
  };
  std::vector<std::string> arguments = {"--without-word-processor", run};
  std::string expectedOutput;
  for (std::size_t i = 0; i < names.size(); ++i) {
    WriteFileBytes(inputs / (names[i].stem + ".doc"), DamagedDocument(wordsOf(i)));
    WriteFileBytes(inputs / (names[i].stem + ".docx"), DamagedPackage(wordsOf(i)));
    for (const char* extension : {".doc", ".docx"}) {
      arguments.push_back(inputs / (names[i].stem + extension));
      expectedOutput += arguments.back() + "\tDone\n";
    }
  }

  const HarnessResult result = RunHarness(arguments);

  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.output, expectedOutput + kFinished + "\n");
  EXPECT_EQ(EntryNames(run), EntryNames(inputs.Path()));
  for (std::size_t i = 0; i < names.size(); ++i) {
    for (const char* extension : {".doc", ".docx"}) {
      const std::string name = names[i].stem + extension;
      SCOPED_TRACE(std::string(names[i].kind) + extension);
      std::vector<std::string> expected;
      for (const std::string& path : test_support::PathsBelow(run + "/plain" + extension)) {
        expected.push_back(test_support::ReplaceAll(path, "plain", names[i].stem));
      }
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(test_support::PathsBelow(run + "/" + name), expected);
      EXPECT_NE(ReadFileBytes(run + "/" + name + "/" + name + "_RAW.doc.txt").find(wordsOf(i)),
                std::string::npos);
    }
  }
}

TEST(RepairHarness, AFileThatYieldsNothingFailsAndLeavesNoFolder) {
  test_support::PrivateTempScope temp;
  // The binary engine cannot make its scratch folder, so no raw text comes out.
  Plant(temp.PrivateFolder() + "qiltemp", "in the way");
  ScratchFolder inputs;
  ScratchFolder run;
  const std::string notes = inputs / "notes.doc";
  WriteFileBytes(notes, std::string(1024, 'w'));

  const HarnessResult result = RunHarness({"--without-word-processor", run.Path() + "/", notes});

  ASSERT_EQ(result.exitCode, 0) << result.errors;
  EXPECT_EQ(result.output, notes + "\tFailed\n" + kFinished + "\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_TRUE(EntryNames(run.Path()).empty());
}

// A package whose main part, stored, holds that many bytes of text: carving it, extracting its
// text and writing that out takes long enough to be caught in the middle.
std::string PackageOfText(std::size_t bytes) {
  std::string text = "<w:document><w:body>";
  while (text.size() < bytes) {
    text += "<w:p><w:r><w:t>Words the user would not want left behind</w:t></w:r></w:p>";
  }
  text += "</w:body></w:document>";
  test_support::ZipFixture package;
  package.AddStored("word/document.xml", text);
  return package.Finish(false);
}

TEST(RepairHarness, ASignalStopsTheRunAfterTheFileInHandAndNoScratchIsLeft) {
  test_support::PrivateTempScope temp;
  const std::string scratch = temp.PrivateFolder();
  // What a run that was killed left behind, and a file of the user's own that is no scratch.
  Plant(scratch + "Pe0121test.txt", "text of an earlier document");
  Plant(scratch + "temp12swe1.docx", "package");
  Plant(scratch + "temp12swe2.DOTM", "package");
  Plant(scratch + "TempDirPemby/word/document.xml", "part");
  Plant(scratch + "qiltemp/stream", "stream");
  Plant(scratch + "{0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}/temppic.Png", "picture");
  Plant(scratch + "keep.txt", "kept");
  ScratchFolder inputs;
  ScratchFolder runs;
  const std::string first = inputs / "first.docx";
  const std::string second = inputs / "second.docx";
  WriteFileBytes(first, PackageOfText(std::size_t{48} << 20));
  WriteFileBytes(second, DamagedPackage());
  const std::string run = runs / "run";
  ScratchFolder streams;

  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove_all(run);
    const pid_t child = test_support::StartChildProcess(
        {WEXOLT_REPAIR_HARNESS, "--without-word-processor", run, first, second}, streams / "out",
        streams / "err");
    ASSERT_GT(child, 0);
    // The first file's folder is made just before its engine starts.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(run + "/first.docx") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(child, signal);
    const int exitCode = test_support::WaitForChildProcess(child);

    ASSERT_EQ(exitCode, 0) << ReadFileBytes(streams / "err");
    EXPECT_EQ(ReadFileBytes(streams / "out"),
              first + "\tDone\n" + second + "\t\n" + std::string(kStoppedMessage) + "\n");
    EXPECT_EQ(EntryNames(run), std::vector<std::string>{"first.docx"});
    EXPECT_EQ(EntryNames(scratch), std::vector<std::string>{"keep.txt"});
  }
}

TEST(RepairHarness, RefusesAMissingRunFolderOrFile) {
  ScratchFolder run;
  const std::vector<std::string> misuses[] = {{}, {run.Path()}, {"", run / "a.doc"}};
  for (const std::vector<std::string>& arguments : misuses) {
    const HarnessResult result = RunHarness(arguments);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(result.errors.starts_with("usage: repair_harness RUN_FOLDER FILE..."))
        << result.errors;
  }
  EXPECT_TRUE(EntryNames(run.Path()).empty());
}

}  // namespace
}  // namespace wexolt
