#include "run/repair_host.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/free_space.h"
#include "platform/image/image_control.h"
#include "platform/path_text.h"
#include "platform/text_encoding.h"
#include "platform/write_failures.h"
#include "salvage/doc/folder_utils.h"
#include "support/bmp_fixture.h"
#include "support/compound_file_builder.h"
#include "support/planted_files.h"
#include "support/read_fault.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/recording_word.h"
#include "support/scratch_folder.h"
#include "support/sparse_files.h"
#include "support/tmpfs_mount.h"
#include "support/write_fault.h"
#include "support/zip_fixture.h"

namespace wexolt {
namespace {

using test_support::EntryNames;
using test_support::Exists;
using test_support::Plant;
using test_support::ReadFileBytes;
using test_support::RecordingWord;
using test_support::ScratchFolder;
using test_support::WordScript;

constexpr char kTimerSet[] = "timer set";
constexpr char kTimerKilled[] = "timer killed";

// The host's timer calls and the engines' status texts in one log, so that their order shows.
using OrderLog = std::vector<std::string>;

class LoggingStatusWindow final : public platform::StatusWindow {
 public:
  explicit LoggingStatusWindow(OrderLog& log) : log_(log) {}
  void SetText(std::string_view text) override {
    text_ = text;
    log_.push_back("status: " + text_);
    if (onText) onText(text_);
  }
  std::string GetText() const override { return text_; }

  // Run right after each text is logged, to look at the files at that moment.
  std::function<void(const std::string&)> onText;

 private:
  OrderLog& log_;
  std::string text_;
};

class FakeHost final : public CRepairHost {
 public:
  explicit FakeHost(OrderLog& log) : log_(log) {}
  void SetPopupTimer() override {
    log_.push_back(kTimerSet);
    if (onSet) onSet();
  }
  void KillPopupTimer() override {
    log_.push_back(kTimerKilled);
    if (onKill) onKill();
  }

  // Run right after the timer call is logged, to look at the files at that moment.
  std::function<void()> onSet;
  std::function<void()> onKill;

 private:
  OrderLog& log_;
};

// The status texts of each stretch with the timer armed; unbalanced calls leave `balanced` false.
struct TimerStretches {
  std::vector<std::vector<std::string>> armed;
  std::vector<std::string> unarmed;
  bool balanced = true;
};

TimerStretches SplitByTimer(const OrderLog& log) {
  TimerStretches stretches;
  bool on = false;
  for (const std::string& entry : log) {
    if (entry == kTimerSet || entry == kTimerKilled) {
      const bool arming = entry == kTimerSet;
      stretches.balanced = stretches.balanced && arming != on;
      on = arming;
      if (arming) {
        stretches.armed.emplace_back();
      }
    } else if (on) {
      stretches.armed.back().push_back(entry);
    } else {
      stretches.unarmed.push_back(entry);
    }
  }
  stretches.balanced = stretches.balanced && !on;
  return stretches;
}

// Text blocks the raw-text reading keeps, with no byte that starts a picture signature.
std::string Words() {
  std::string bytes;
  while (bytes.size() < 1024) {
    bytes += "the quick brown fox jumps over the lazy dog ";
  }
  bytes.resize(1024);
  return bytes;
}

// A package whose central directory is lost and whose only salvage is its picture.
std::string PackageWithOnlyAPicture() {
  test_support::ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/media/image1.png", "\x89PNG\r\n\x1A\n picture bytes");
  return package.Finish(false);
}

class RepairHostTest : public testing::Test {
 protected:
  RepairHostTest() { host_.m_pImageControl = &image_; }

  // The worker loop makes the folder, ending in the separator, before it calls the driver.
  std::string MakeOutputFolder(const std::string& path) {
    const std::string folder = path + "/";
    CPathMaker().CreatePath(folder);
    return folder;
  }

  bool Repair(const std::string& name, const std::string& bytes) {
    source_ = inputs_ / name;
    test_support::WriteFileBytes(source_, bytes);
    output_ = MakeOutputFolder(runs_ / name);
    return host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_);
  }

  // No raw text can be written once the binary engine's scratch folder cannot be made.
  void BlockRawText() { Plant(temp_.PrivateFolder() + "qiltemp", "in the way"); }

  test_support::PrivateTempScope temp_;
  ScratchFolder inputs_;
  ScratchFolder runs_;
  OrderLog log_;
  LoggingStatusWindow status_{log_};
  test_support::RecordingProgressBar progress_;
  CAxImage image_{std::make_shared<platform::ImageControl>()};
  FakeHost host_{log_};
  std::vector<std::string> packageFiles_;
  std::string source_;
  std::string output_;
};

TEST_F(RepairHostTest, TheBinaryPathRunsUnderTheTimerUntilItsEngineIsGoneAndEndsWithDone) {
  std::optional<bool> scratchLeftAtKill;
  host_.onKill = [&] { scratchLeftAtKill = Exists(temp_.PrivateFolder() + "qiltemp"); };

  EXPECT_TRUE(Repair("report.doc", Words()));

  // Without the word processor each raw-text document is a copy of its text.
  EXPECT_EQ(EntryNames(output_),
            (std::vector<std::string>{"report.doc_RAW(2).doc.txt", "report.doc_RAW.doc.txt"}));
  EXPECT_NE(ReadFileBytes(output_ + "report.doc_RAW.doc.txt").find("quick brown fox"),
            std::string::npos);
  const TimerStretches stretches = SplitByTimer(log_);
  EXPECT_TRUE(stretches.balanced);
  ASSERT_EQ(stretches.armed.size(), 1u);
  EXPECT_TRUE(stretches.unarmed.empty());
  EXPECT_EQ(stretches.armed[0].front(), "status: Extracting images...\r\n");
  EXPECT_EQ(stretches.armed[0].back(), "status: Done");
  // The engine was destroyed, its scratch folder with it, before the timer was killed.
  EXPECT_EQ(scratchLeftAtKill, false);
  EXPECT_TRUE(packageFiles_.empty());
}

// Every file below the folder, at any depth.
std::vector<std::string> FilesBelow(const std::string& folder) {
  std::vector<std::string> files;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    if (!entry.is_directory()) {
      files.push_back(entry.path().string());
    }
  }
  return files;
}

// A compound file without header: a directory block whose "WordDocument", starting at the given
// sector, is rebuilt, and blocks of text for the raw-text documents.
std::string HeaderlessCompoundFile(std::int32_t wordDocumentSector = 3) {
  test_support::CompoundFileBuilder file(test_support::CompoundFileBuilder::OffsetOf(8));
  file.ZeroHeader();
  const std::size_t block = test_support::CompoundFileBuilder::OffsetOf(0);
  file.SetDirectoryEntry(block, "Root Entry", 5, -2);
  file.SetDirectoryEntry(block + 128, "WordDocument", 2, wordDocumentSector);
  std::string bytes = file.Bytes();
  bytes.replace(test_support::CompoundFileBuilder::OffsetOf(4), 2048, Words() + Words());
  return bytes;
}

TEST_F(RepairHostTest, TheBinaryPathLeavesNothingOfTheFileInTheScratchArea) {
  const std::string bytes = HeaderlessCompoundFile();

  WordScript refusing;
  refusing.opens = [](const std::string&) { return false; };
  WordScript failingSaves;
  failingSaves.saveRaises = true;
  const struct {
    const char* name;
    std::optional<WordScript> word;
  } cases[] = {
      {"no word processor", std::nullopt},
      {"every file refused", refusing},
      {"every save failing part way", failingSaves},
      {"every file saved", WordScript{}},
  };
  for (const auto& run : cases) {
    SCOPED_TRACE(run.name);
    std::optional<RecordingWord> server;
    if (run.word) {
      server.emplace(*run.word);
    }
    // When the binary path is done, before its engine goes, the consumers have deleted what
    // they were handed: no raw text, no rebuilt document; at most the blank document's copy
    // (made once the input itself was not saved), whose name has no extension.
    std::optional<std::vector<std::string>> scratchAtDone;
    status_.onText = [&](const std::string& text) {
      if (text == "Done") {
        scratchAtDone = EntryNames(temp_.PrivateFolder() + "qiltemp");
      }
    };

    EXPECT_TRUE(Repair(std::string(run.name) + ".doc", bytes));

    ASSERT_TRUE(scratchAtDone.has_value());
    EXPECT_LE(scratchAtDone->size(), 1u);
    for (const std::string& name : *scratchAtDone) {
      EXPECT_EQ(name.find('.'), std::string::npos) << name;
    }
    EXPECT_EQ(FilesBelow(temp_.PrivateFolder()), std::vector<std::string>{});
    // Text was written all the same: the raw-text documents, or their text-file stand-ins.
    EXPECT_GE(EntryNames(output_).size(), 2u);
  }
}

// A scratch folder name planted as a link to another folder is replaced by a real folder: no
// scratch file goes through it, and the link does not outlive the file.
TEST_F(RepairHostTest, AScratchFolderPlantedAsALinkIsReplacedNotFollowed) {
  const struct {
    const char* scratchName;
    const char* input;
    std::string bytes;
  } cases[] = {
      {"qiltemp", "letter.doc", HeaderlessCompoundFile()},
      {"TempDirPemby", "media.docx", PackageWithOnlyAPicture()},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(file.scratchName);
    ScratchFolder outside;
    const std::string planted = temp_.PrivateFolder() + file.scratchName;
    std::filesystem::create_directory_symlink(outside.Path(), planted);
    bool realFolderSeen = false;
    bool outsideWritten = false;
    status_.onText = [&](const std::string&) {
      const auto kind = std::filesystem::symlink_status(planted);
      realFolderSeen = realFolderSeen || std::filesystem::is_directory(kind);
      outsideWritten = outsideWritten || !std::filesystem::is_empty(outside.Path());
    };

    EXPECT_TRUE(Repair(file.input, file.bytes));

    EXPECT_TRUE(realFolderSeen) << "the engine worked in a folder of its own";
    EXPECT_FALSE(outsideWritten);
    EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
    EXPECT_FALSE(Exists(planted)) << "the link stayed";
    status_.onText = nullptr;
  }
}

TEST_F(RepairHostTest, RawTextDocumentsTakeTheExtensionOfTheWordProcessorAskedEachTime) {
  const struct {
    const char* version;
    std::vector<std::string> names;
  } cases[] = {
      {"16.0", {"report.doc", "report.doc_RAW(2).docx", "report.doc_RAW.docx"}},
      {"12.0", {"report.doc", "report.doc_RAW(2).docx", "report.doc_RAW.docx"}},
      {"11.0", {"report.doc", "report.doc_RAW(2).doc", "report.doc_RAW.doc"}},
  };
  for (const auto& word : cases) {
    SCOPED_TRACE(word.version);
    WordScript script;
    script.version = word.version;
    RecordingWord server(script);
    source_ = inputs_ / "report.doc";
    test_support::WriteFileBytes(source_, Words());
    output_ = MakeOutputFolder(runs_ / word.version);

    EXPECT_TRUE(host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_));

    // The input as the word processor saved it, then the two raw-text documents.
    EXPECT_EQ(EntryNames(output_), word.names);
    const std::vector<std::string> calls = server.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Application.Version"), 2);
  }
}

TEST_F(RepairHostTest, ARawTextDocumentPathOverTwoHundredFiftyFiveCharactersTakesTheFallBackName) {
  const struct {
    std::size_t firstNameLength;  // of the folder + "report.doc_RAW.doc", in characters
    const char* padding;
    std::vector<std::string> names;
  } cases[] = {
      // Characters count, not bytes: this path is far longer than 255 bytes.
      {255, "\xC3\xA9", {"SlvFile(2).Doc.txt", "report.doc_RAW.doc.txt"}},
      {256, "a", {"SlvFile(2).Doc.txt", "SlvFile.Doc.txt"}},
  };
  const std::string_view nameAndSuffix = "report.doc_RAW.doc";
  for (const auto& length : cases) {
    SCOPED_TRACE(length.firstNameLength);
    // Folder names are kept well below the file system's limit on one name.
    std::string folder = runs_ / std::to_string(length.firstNameLength);
    const std::size_t used = platform::CountCharacters(folder) + 1 + nameAndSuffix.size();
    ASSERT_LT(used, length.firstNameLength);
    for (std::size_t i = 0; i < length.firstNameLength - used; ++i) {
      folder += i % 50 == 0 ? std::string("/") : std::string(length.padding);
    }
    source_ = inputs_ / "report.doc";
    test_support::WriteFileBytes(source_, Words());
    output_ = MakeOutputFolder(folder);
    ASSERT_EQ(platform::CountCharacters(output_ + std::string(nameAndSuffix)),
              length.firstNameLength);

    EXPECT_TRUE(host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_));

    EXPECT_EQ(EntryNames(output_), length.names);
  }
}

TEST_F(RepairHostTest, TheBinaryVerdictCountsCarvedPicturesAndDeletesAFolderLeftEmpty) {
  BlockRawText();
  const struct {
    const char* name;
    std::string bytes;
    bool done;
  } cases[] = {
      {"picture.doc", Words() + test_support::MakeBmp(4, 4), true},
      {"nothing.doc", Words(), false},
      {"empty.doc", "", false},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(file.name);
    log_.clear();

    EXPECT_EQ(Repair(file.name, file.bytes), file.done);

    if (file.done) {
      EXPECT_EQ(EntryNames(output_), std::vector<std::string>{"pictures"});
      EXPECT_EQ(EntryNames(output_ + "pictures/"), std::vector<std::string>{"Image0.Jpg"});
    } else {
      EXPECT_FALSE(Exists(output_));
    }
    // "Done" even when nothing was salvaged.
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_[log_.size() - 2], "status: Done");
  }
  EXPECT_TRUE(packageFiles_.empty());
}

TEST_F(RepairHostTest, APackageThatLeavesNoFileFallsBackToTheBinaryPath) {
  EXPECT_TRUE(Repair("notes.docx", Words()));

  EXPECT_EQ(EntryNames(output_), (std::vector<std::string>{"notes.docx_RAW(2).doc.txt",
                                                      "notes.docx_RAW.doc.txt"}));
  EXPECT_EQ(packageFiles_, std::vector<std::string>{source_});
  // The timer went off after the package engine and was armed again for the binary path.
  const TimerStretches stretches = SplitByTimer(log_);
  EXPECT_TRUE(stretches.balanced);
  ASSERT_EQ(stretches.armed.size(), 2u);
  EXPECT_EQ(stretches.armed[0].front(), "status: Opening file..");
  EXPECT_EQ(stretches.armed[1].back(), "status: Done");
  EXPECT_TRUE(stretches.unarmed.empty());
}

TEST_F(RepairHostTest, OnTheFallBackOnlyThePackageMediaAndTheFolderItselfCount) {
  BlockRawText();
  const struct {
    const char* name;
    std::string bytes;
    bool done;
  } cases[] = {
      // The binary path carves the picture, but a package is not judged by carved pictures.
      {"picture.docx", test_support::MakeBmp(4, 4), false},
      {"media.docx", PackageWithOnlyAPicture(), true},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(file.name);
    log_.clear();
    std::vector<std::string> carvedAtLastKill;
    host_.onKill = [&] {
      carvedAtLastKill.clear();
      ListFolderFiles(output_ + "pictures/", &carvedAtLastKill);
    };

    EXPECT_EQ(Repair(file.name, file.bytes), file.done);

    EXPECT_EQ(SplitByTimer(log_).armed.size(), 2u) << "the binary path ran as well";
    if (file.done) {
      EXPECT_TRUE(Exists(output_ + "Media/image1.png"));
    } else {
      EXPECT_EQ(carvedAtLastKill, std::vector<std::string>{output_ + "pictures/Image0.Jpg"});
      EXPECT_FALSE(Exists(output_)) << "the folder goes, pictures included";
    }
  }
}

TEST_F(RepairHostTest, EveryFileThatTakesThePackagePathIsListedWhetherDoneOrFailed) {
  BlockRawText();
  packageFiles_ = {"listed before"};
  const struct {
    const char* name;
    std::string bytes;
    bool done;
    bool listed;
  } cases[] = {
      {"media.docx", PackageWithOnlyAPicture(), true, true},
      {"words.doc", Words(), false, false},
      {"picture.DOCM", test_support::MakeBmp(4, 4), false, true},
      {"zip.bin", "PK" + Words(), false, true},
      // Without a "." the whole path stands for the extension.
      {"zipped", "PK" + Words(), false, true},
  };
  std::vector<std::string> listed = packageFiles_;
  for (const auto& file : cases) {
    SCOPED_TRACE(file.name);
    EXPECT_EQ(Repair(file.name, file.bytes), file.done);
    if (file.listed) {
      listed.push_back(source_);
    }
    EXPECT_EQ(packageFiles_, listed);
  }
}

TEST_F(RepairHostTest, ThePackageEngineAloneRunsUnderTheTimer) {
  RecordingWord word;
  // Scratch an earlier run left behind; making the engine clears it.
  const std::string staleScratch = temp_.PrivateFolder() + "TempDirPemby/word/document.xml";
  Plant(staleScratch, "<w:document/>");
  std::optional<bool> staleAtSet;
  host_.onSet = [&] { staleAtSet = Exists(staleScratch); };
  // A word processor that shows up after the timer went off is ended when the engine goes.
  host_.onKill = [&] { word.StartStrayInstance(); };

  // The word processor saves the input as it is, so there is no fall-back.
  EXPECT_TRUE(Repair("notes.docx", Words()));

  EXPECT_EQ(EntryNames(output_), std::vector<std::string>{"notes.docx"});
  const TimerStretches stretches = SplitByTimer(log_);
  EXPECT_TRUE(stretches.balanced);
  ASSERT_EQ(stretches.armed.size(), 1u);
  EXPECT_EQ(stretches.armed[0].front(), "status: Opening file..");
  EXPECT_TRUE(stretches.unarmed.empty());
  EXPECT_EQ(staleAtSet, false);
  EXPECT_FALSE(word.AnyWindowOpen());
}

// An engine that throws (out of memory, say) leaves the driver with the pop-up timer killed.
TEST_F(RepairHostTest, AnEngineThatThrowsLeavesTheTimerKilled) {
  const struct {
    const char* input;
    std::string bytes;
    // The status text at which the engine throws.
    const char* throwingAt;
  } cases[] = {
      {"carver.doc", HeaderlessCompoundFile(), "Extracting images...\r\n"},
      {"raw text.doc", HeaderlessCompoundFile(), "Extracting Text..."},
      {"package.docx", PackageWithOnlyAPicture(), "Opening file.."},
  };
  for (const auto& file : cases) {
    SCOPED_TRACE(file.input);
    log_.clear();
    status_.onText = [&](const std::string& text) {
      if (text == file.throwingAt) {
        throw std::bad_alloc();
      }
    };

    EXPECT_THROW(Repair(file.input, file.bytes), std::bad_alloc);

    status_.onText = nullptr;
    const TimerStretches stretches = SplitByTimer(log_);
    EXPECT_TRUE(stretches.balanced);
    ASSERT_EQ(stretches.armed.size(), 1u);
    ASSERT_FALSE(stretches.armed[0].empty());
    EXPECT_EQ(stretches.armed[0].back(), "status: " + std::string(file.throwingAt));
  }
}

// What an output folder holds: every file by its path below the folder, with its bytes, and every
// folder below it.
struct FolderContents {
  std::map<std::string, std::string> files;
  std::vector<std::string> folders;
};

FolderContents ContentsOf(const std::string& folder) {
  FolderContents contents;
  std::error_code error;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, error)) {
    const std::string relative = std::filesystem::relative(entry.path(), folder).string();
    if (entry.is_directory()) {
      contents.folders.push_back(relative);
    } else {
      contents.files[relative] = ReadFileBytes(entry.path().string());
    }
  }
  return contents;
}

// Nothing kept holds nothing: no zero-byte file, no empty folder.
void ExpectNothingEmpty(const FolderContents& contents) {
  for (const auto& [name, bytes] : contents.files) {
    EXPECT_FALSE(bytes.empty()) << name;
  }
  for (const std::string& folder : contents.folders) {
    const bool holdsSomething = std::any_of(
        contents.files.begin(), contents.files.end(),
        [&](const auto& file) { return file.first.starts_with(folder + "/"); });
    EXPECT_TRUE(holdsSomething) << folder;
  }
}

TEST_F(RepairHostTest, AnInputThatCannotBeReadFailsBeforeAnyEngineRunsAndLeavesNoFolder) {
  const std::string folderInput = inputs_ / "folder.docx";
  CPathMaker().CreatePath(folderInput + "/");
  const std::string pipe = inputs_ / "pipe.doc";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string dangling = inputs_ / "dangling.doc";
  ASSERT_EQ(::symlink((inputs_ / "gone.doc").c_str(), dangling.c_str()), 0);
  const std::string device = inputs_ / "zero.doc";
  ASSERT_EQ(::symlink("/dev/zero", device.c_str()), 0);
  const std::string locked = inputs_ / "locked.doc";
  test_support::WriteFileBytes(locked, Words());
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  const std::string failing = inputs_ / "failing.docx";
  test_support::WriteFileBytes(failing, PackageWithOnlyAPicture());

  const struct {
    std::string path;
    bool readError;
  } cases[] = {
      {inputs_ / "missing.doc", false},
      {folderInput, false},
      {pipe, false},
      {dangling, false},
      {device, false},
      {locked, false},
      {failing, true},
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(input.path);
    // Permissions do not hold back the superuser, who can read the file.
    if (input.path == locked && ::geteuid() == 0) {
      continue;
    }
    log_.clear();
    output_ = MakeOutputFolder(runs_ / platform::GetFileNameFromPath(input.path));
    std::optional<test_support::ReadFault> fault;
    if (input.readError) {
      fault.emplace(0);
    }

    EXPECT_FALSE(host_.RepairFile(input.path, &progress_, &status_, output_, &packageFiles_));

    EXPECT_FALSE(Exists(output_));
    EXPECT_TRUE(log_.empty()) << "no engine ran, no timer was armed";
  }
  EXPECT_TRUE(packageFiles_.empty());
  EXPECT_TRUE(FilesBelow(temp_.PrivateFolder()).empty());
}

TEST_F(RepairHostTest, NoEmptyTextDocumentAndNoZeroBytePictureIsKept) {
  // Nothing in these bytes reads as text, and nothing as a picture.
  EXPECT_FALSE(Repair("blank.doc", std::string(4096, '\0')));
  EXPECT_FALSE(Exists(output_));

  // A word processor that leaves nothing in the files it saves, as on a full disk.
  {
    WordScript emptySaves;
    emptySaves.savedBytes = "";
    RecordingWord word(emptySaves);
    EXPECT_FALSE(Repair("words.doc", Words()));
    EXPECT_FALSE(Exists(output_));
  }

  // A package whose document holds no text, with an empty picture beside a real one.
  BlockRawText();
  test_support::ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/document.xml", "<w:document><w:body></w:body></w:document>");
  package.AddStored("word/media/image0.png", "");
  package.AddDeflated("word/media/image1.png", "\x89PNG\r\n\x1A\n picture bytes");
  EXPECT_TRUE(Repair("empty text.docx", package.Finish(false)));
  EXPECT_EQ(EntryNames(output_), std::vector<std::string>{"Media"});
  EXPECT_EQ(EntryNames(output_ + "Media/"), std::vector<std::string>{"image1.png"});
}

// A binary file with text and a picture, and a package with text and two pictures.
struct FullDiskInput {
  const char* name;
  std::string bytes;
};

std::vector<FullDiskInput> FullDiskInputs() {
  test_support::ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/document.xml",
                      "<w:document><w:t>" + Words() + Words() + "</w:t></w:document>");
  package.AddStored("word/media/image1.bmp", test_support::MakeBmp(40, 30));
  package.AddDeflated("word/media/image2.bmp", test_support::MakeBmp(90, 60));
  return {{"letter.doc", Words() + test_support::MakeBmp(64, 48) + Words()},
          {"report.docx", package.Finish(false)}};
}

TEST_F(RepairHostTest, ADiskThatFillsLeavesOnlyWholeFilesAndIsNoted) {
  for (const FullDiskInput& input : FullDiskInputs()) {
    SCOPED_TRACE(input.name);
    // Each run has the input under the same name, so that its outputs are named alike.
    const auto repairIn = [&](const std::string& label) {
      source_ = inputs_ / (label + "/" + input.name);
      Plant(source_, input.bytes);
      output_ = MakeOutputFolder(runs_ / (label + "/" + input.name));
      return host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_);
    };
    // What the file writes in all, and into the scratch area alone, on disks that do not fill.
    std::size_t written = 0;
    std::size_t scratchWritten = 0;
    {
      test_support::WriteFault roomy(SIZE_MAX);
      ASSERT_TRUE(repairIn("reference"));
      written = roomy.Taken();
    }
    {
      test_support::WriteFault roomy(SIZE_MAX, 0, temp_.PrivateFolder());
      ASSERT_TRUE(repairIn("reference in scratch"));
      scratchWritten = roomy.Taken();
    }
    const FolderContents reference = ContentsOf(output_);
    ASSERT_GE(reference.files.size(), 2u);

    // Disks that fill at once, a third and two thirds of the way, and at the very last write;
    // first the one disk of everything, then a scratch area that fills while the output folder
    // keeps room.
    for (const bool scratchOnly : {false, true}) {
      const std::size_t all = scratchOnly ? scratchWritten : written;
      for (const std::size_t room : {std::size_t{0}, all / 3, all * 2 / 3, all - 1}) {
        const std::string label =
            std::to_string(room) + (scratchOnly ? " in scratch" : " everywhere");
        SCOPED_TRACE(label);
        const platform::WriteFailureWatch watch;
        bool done = false;
        {
          test_support::WriteFault fault(room, 0, scratchOnly ? temp_.PrivateFolder() : "");
          done = repairIn(label);
        }
        EXPECT_TRUE(watch.DiskFilled());
        if (!done) {
          EXPECT_FALSE(Exists(output_));
          continue;
        }
        const FolderContents kept = ContentsOf(output_);
        EXPECT_FALSE(kept.files.empty());
        for (const auto& [name, bytes] : kept.files) {
          const auto whole = reference.files.find(name);
          ASSERT_NE(whole, reference.files.end()) << name;
          EXPECT_EQ(bytes, whole->second) << name << " was cut short";
        }
        ExpectNothingEmpty(kept);
      }
    }
    EXPECT_TRUE(FilesBelow(temp_.PrivateFolder()).empty());
  }
}

// The package with a share of its bytes changed at places a seed picks.
std::string WithFlippedBytes(std::string bytes, double share, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> place(0, bytes.size() - 1);
  const auto flips = static_cast<std::size_t>(static_cast<double>(bytes.size()) * share);
  for (std::size_t i = 0; i < flips; ++i) {
    bytes[place(random)] ^= static_cast<char>(1 + random() % 255);
  }
  return bytes;
}

TEST_F(RepairHostTest, APackageDamagedThroughoutFailsOrKeepsOnlyFilesThatHoldSomething) {
  const std::string package = FullDiskInputs()[1].bytes;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    for (const double share : {0.005, 0.01}) {
      SCOPED_TRACE(std::to_string(seed) + " " + std::to_string(share));
      if (!Repair("damaged " + std::to_string(seed) + " " + std::to_string(share) + ".docx",
                  WithFlippedBytes(package, share, seed))) {
        EXPECT_FALSE(Exists(output_));
        continue;
      }
      const FolderContents kept = ContentsOf(output_);
      EXPECT_FALSE(kept.files.empty());
      ExpectNothingEmpty(kept);
    }
  }
}

constexpr std::uint64_t kMiB = 1024 * 1024;

// A package that lost its central directory: its text and a picture.
std::string PackageWithTextAndAPicture() {
  test_support::ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/document.xml", "<w:document><w:t>" + Words() + "</w:t></w:document>");
  package.AddStored("word/media/image1.bmp", test_support::MakeBmp(40, 30));
  return package.Finish(false);
}

// Inputs on a disk of their own, and the program's scratch area on a small one, both mounted
// for the test; the file system of each keeps holes.
class ScratchDiskTest : public RepairHostTest {
 protected:
  explicit ScratchDiskTest(std::uint64_t scratchBytes = platform::kFreeSpaceMargin + 32 * kMiB)
      : scratchDisk_(scratchBytes), scratchScope_(scratchDisk_.Path()) {}

  void SetUp() override {
    ASSERT_TRUE(inputDisk_.Mounted());
    ASSERT_TRUE(scratchDisk_.Mounted());
  }

  bool RepairOnDisks(const std::string& name, const std::string& bytes,
                     std::uint64_t holeBytes) {
    source_ = inputDisk_ / name;
    test_support::WriteFileBytes(source_, bytes);
    test_support::AppendHole(source_, holeBytes);
    output_ = MakeOutputFolder(runs_ / name);
    return host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_);
  }

  // Everything the run left in its scratch area.
  std::vector<std::string> ScratchLeft() const { return FilesBelow(scratchDisk_.Path()); }

  test_support::TmpfsMount inputDisk_{64 * kMiB};
  test_support::TmpfsMount scratchDisk_;
  test_support::PrivateTempScope scratchScope_;
};

// What the word processor was handed: every file, and, as they were then, the copies of the
// input among them, the files that start with the input's bytes.
struct HandedFiles {
  struct Copy {
    std::uint64_t length = 0;
    std::uint64_t diskBytes = 0;
  };
  std::set<std::string> files;
  std::vector<Copy> copies;
};

// A word processor that refuses every file, so that every attempt of the engines runs, and notes
// what it is handed; before it looks at the first file it runs beforeFirst.
WordScript NotingHandedFiles(const std::string& input, HandedFiles& handed,
                             std::function<void()> beforeFirst = {}) {
  WordScript script;
  script.opens = [&input, &handed, beforeFirst](const std::string& path) {
    if (handed.files.empty() && beforeFirst) {
      beforeFirst();
    }
    if (handed.files.insert(path).second && ReadFileBytes(path).starts_with(input)) {
      handed.copies.push_back({platform::FileSizeAt(path), test_support::DiskBytesOf(path)});
    }
    return false;
  };
  return script;
}

const struct {
  const char* name;
  std::string (*bytes)();
  // Whether the word processor is handed the copy of the input made sparse by a large hole.
  bool copyHanded;
} kEngineInputs[] = {
    {"sparse.doc", [] { return HeaderlessCompoundFile(); }, true},
    {"sparse.docx", PackageWithTextAndAPicture, false},
};

// A small file with a hole of 256 MiB behind it takes a few KiB of disk, and so does its copy:
// the run fits a scratch disk of a third of the input's length, where a dense copy would fill it.
// The word processor fills in the holes of a package it opens, so a package that is mostly holes
// is not given to it; the packages of its carved entries are.
TEST_F(ScratchDiskTest, ASparseInputIsCopiedWithItsHolesAndFitsASmallScratchDisk) {
  for (const auto& input : kEngineInputs) {
    SCOPED_TRACE(input.name);
    const std::string bytes = input.bytes();
    HandedFiles handed;
    RecordingWord word(NotingHandedFiles(bytes, handed));
    const platform::WriteFailureWatch watch;

    EXPECT_TRUE(RepairOnDisks(input.name, bytes, 256 * kMiB));

    EXPECT_FALSE(watch.DiskFilled());
    if (input.copyHanded) {
      ASSERT_EQ(handed.copies.size(), 1u);
      EXPECT_EQ(handed.copies[0].length, bytes.size() + 256 * kMiB);
      EXPECT_LE(handed.copies[0].diskBytes, bytes.size() + 64 * 1024);
    } else {
      EXPECT_TRUE(handed.copies.empty());
      EXPECT_FALSE(handed.files.empty());
    }
    EXPECT_FALSE(EntryNames(output_).empty());
    EXPECT_EQ(ScratchLeft(), std::vector<std::string>{});
  }
}

// The scans pass over the holes of a sparse input unread: with reads cut off long before the
// hole's end, the picture and the package entry that lie past it are still found.
TEST_F(ScratchDiskTest, WhatLiesPastAHoleIsFoundWithoutReadingTheHole) {
  // A stored entry would run on into the hole, to the next signature; a deflated one ends.
  test_support::ZipFixture textOnly;
  textOnly.AddDeflated("[Content_Types].xml", "<Types/>");
  textOnly.AddDeflated("word/document.xml", "<w:document><w:t>" + Words() + "</w:t></w:document>");
  test_support::ZipFixture lateEntry;
  lateEntry.AddStored("word/media/late.bmp", test_support::MakeBmp(20, 10));
  const struct {
    const char* name;
    std::string bytes;
    std::string tail;
    const char* pictureFolder;
  } cases[] = {
      {"holed.doc", HeaderlessCompoundFile(), test_support::MakeBmp(40, 30), "pictures"},
      {"holed.docx", textOnly.Finish(false), lateEntry.Finish(false), "Media"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    source_ = inputDisk_ / test.name;
    test_support::WriteFileBytes(source_, test.bytes);
    test_support::AppendHole(source_, 256 * kMiB);
    {
      std::ofstream append(source_, std::ios::binary | std::ios::app);
      append << test.tail;
    }
    output_ = MakeOutputFolder(runs_ / test.name);
    bool done = false;
    {
      const test_support::ReadFault cut(16 * kMiB);
      done = host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_);
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(EntryNames(output_ + test.pictureFolder).size(), 1u);
  }
}

// The input grows once the word processor has its first copy: that copy, every later reading of
// the engine that made it, and the copy the binary path makes when a package falls back to it,
// stop at the length the input had when the run took it up. Grown, the package would hold one
// more picture, the binary file one more directory block to rebuild.
TEST_F(ScratchDiskTest, AnInputThatGrowsWhileItIsReadIsReadAsItWasWhenTheRunTookItUp) {
  test_support::ZipFixture latePicture;
  latePicture.AddStored("word/media/late.bmp", test_support::MakeBmp(20, 10));
  const struct {
    const char* name;
    std::string bytes;
    std::string growth;
    // The files handed to the word processor, and how many of them are copies of the input.
    std::size_t files;
    std::size_t copies;
  } cases[] = {
      // The copy, then the one rebuild of the one directory block.
      {"growing.doc", HeaderlessCompoundFile(), HeaderlessCompoundFile(4), 2, 1},
      // The copy, then the two packages of the carved entries.
      {"growing.docx", PackageWithTextAndAPicture(), latePicture.Finish(false), 3, 1},
      // Nothing of a package in it: the package path's copy and its two empty packages, then
      // the binary path's copy.
      {"growing words.docx", Words() + Words(), latePicture.Finish(false), 4, 2},
  };
  for (const auto& input : cases) {
    SCOPED_TRACE(input.name);
    HandedFiles handed;
    RecordingWord word(NotingHandedFiles(input.bytes, handed, [&] {
      platform::File appender;
      EXPECT_TRUE(appender.Open(source_, platform::OpenMode::kReadWrite) &&
                  appender.Seek(input.bytes.size()));
      for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(appender.Write(input.growth));
      }
    }));

    EXPECT_TRUE(RepairOnDisks(input.name, input.bytes, 0));

    EXPECT_GT(platform::FileSizeAt(source_), input.bytes.size());
    EXPECT_EQ(handed.copies.size(), input.copies);
    for (const HandedFiles::Copy& copy : handed.copies) {
      EXPECT_EQ(copy.length, input.bytes.size());
    }
    EXPECT_EQ(handed.files.size(), input.files);
    EXPECT_FALSE(Exists(output_ + "Media/late.bmp"));
    EXPECT_EQ(ScratchLeft(), std::vector<std::string>{});
  }
}

// A scratch disk with less free than the margin: the copy of each input is not made, which
// counts as the disk found full, and the run goes on to the steps after it, whose text reaches
// the output folder.
class FullScratchDiskTest : public ScratchDiskTest {
 protected:
  FullScratchDiskTest() : ScratchDiskTest(platform::kFreeSpaceMargin / 2) {}
};

TEST_F(FullScratchDiskTest, ACopyThatWouldLeaveTooLittleRoomIsSkippedAndTheRunGoesOn) {
  for (const auto& input : kEngineInputs) {
    SCOPED_TRACE(input.name);
    const std::string bytes = input.bytes();
    bool copyOpened = false;
    WordScript refusing;
    refusing.opens = [&](const std::string& path) {
      copyOpened = copyOpened || ReadFileBytes(path) == bytes;
      return false;
    };
    RecordingWord word(refusing);
    const platform::WriteFailureWatch watch;

    EXPECT_TRUE(RepairOnDisks(input.name, bytes, 0));

    EXPECT_TRUE(watch.DiskFilled());
    EXPECT_FALSE(copyOpened);
    EXPECT_FALSE(EntryNames(output_).empty());
    EXPECT_EQ(ScratchLeft(), std::vector<std::string>{});
  }
}

// A package whose document holds 32 KB of words, deflated: its compressed bytes fill dozens of
// blocks, and no byte of it is text as it stands.
std::string LetterPackage() {
  static constexpr std::string_view kWords[] = {
      "harbour", "council", "quarterly", "report", "meadow", "lantern", "ribbon", "walnut",
      "anchor", "blanket", "candle", "dolphin", "engine", "falcon", "garden", "island",
      "kettle", "ladder", "marble", "orchard", "pepper", "silver", "tunnel", "village"};
  std::mt19937 random(7);
  std::string text;
  while (text.size() < 32 * 1024) {
    text += kWords[random() % std::size(kWords)];
    text += random() % 9 == 0 ? ". " : " ";
  }
  test_support::ZipFixture package;
  package.AddDeflated("[Content_Types].xml", "<Types/>");
  package.AddDeflated("word/document.xml",
                      "<w:document><w:body><w:p><w:r><w:t>" + text +
                          "</w:t></w:r></w:p></w:body></w:document>");
  return package.Finish(true);
}

bool HoldsRawTextDocument(const FolderContents& contents) {
  return std::any_of(contents.files.begin(), contents.files.end(), [](const auto& file) {
    return file.first.find("_RAW") != std::string::npos;
  });
}

TEST_F(RepairHostTest, TheCompressedBytesOfADamagedPackageGiveNoRawTextDocument) {
  const std::string package = LetterPackage();
  std::size_t fellBack = 0;
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    log_.clear();
    const bool done = Repair("flipped " + std::to_string(seed) + ".docx",
                             WithFlippedBytes(package, 0.005, seed));
    fellBack += SplitByTimer(log_).armed.size() == 2 ? 1 : 0;
    if (!done) {
      EXPECT_FALSE(Exists(output_));
      continue;
    }
    EXPECT_FALSE(HoldsRawTextDocument(ContentsOf(output_)));
  }
  EXPECT_GT(fellBack, 0u) << "no damage made the package path give up";
}

// The run folder on a small disk of its own: the document's text finds no room there and is
// removed, and what the fall-back then scans is compressed bytes.
TEST_F(RepairHostTest, APackageWhoseTextFindsNoRoomFailsRatherThanEndOnNoise) {
  const test_support::TmpfsMount disk(16 * 1024);

  source_ = inputs_ / "report.docx";
  test_support::WriteFileBytes(source_, LetterPackage());
  output_ = MakeOutputFolder(disk / "report.docx");
  const platform::WriteFailureWatch watch;
  EXPECT_FALSE(host_.RepairFile(source_, &progress_, &status_, output_, &packageFiles_));
  EXPECT_TRUE(watch.DiskFilled());
  EXPECT_FALSE(Exists(output_));
}

}  // namespace
}  // namespace wexolt
