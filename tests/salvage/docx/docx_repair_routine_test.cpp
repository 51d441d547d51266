#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/write_budget.h"
#include "salvage/docx/docx_repair.h"
#include "support/independent_zip_reader.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/recording_reports.h"
#include "support/recording_word.h"
#include "support/scoped_working_folder.h"
#include "support/scratch_folder.h"
#include "support/sparse_files.h"
#include "support/tmpfs_mount.h"
#include "support/zip_fixture.h"
#include "wordout/automation_word_processor.h"

namespace wexolt {
namespace {

using test_support::EntryNames;
using test_support::IndependentZipReading;
using test_support::ReadFileBytes;
using test_support::ReadZipWithIndependentReader;
using test_support::RecordingWord;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

const std::vector<std::string> kCompleteRun = {
    "Opening file..",
    "Opening file Done..",
    "Extracting file content..",
    "Extracting file content Done..",
    "Making new file..",
    "Making New content file..",
    "Making New content file (Second attempt)..",
    "Extracting Text..",
    "Making new file Done..",
};

const std::string kDocumentPart =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<w:document><w:body><w:p><w:r><w:t>Salvaged words</w:t></w:r></w:p>"
    "<w:drawing><a:blip r:embed=\"rId9\"/></w:drawing>"
    "<w:hyperlink r:id=\"rId7\"><w:t>a link &amp; more</w:t></w:hyperlink></w:body></w:document>";

const std::string kPicture = "\x89PNG\r\n\x1A\n picture bytes";

struct PackageEntry {
  std::string name;
  std::string bytes;
};

std::vector<PackageEntry> DocumentEntries(bool withPicture) {
  std::vector<PackageEntry> entries = {
      {"[Content_Types].xml", "<Types/>"},
      {"_rels/.rels", "<Relationships/>"},
      {"word/document.xml", kDocumentPart},
      {"word/styles.xml", "<w:styles/>"},
  };
  if (withPicture) {
    entries.push_back({"word/media/image1.png", kPicture});
  }
  return entries;
}

// A package whose central directory is lost, so that only carving finds its entries.
std::string DamagedPackage(const std::vector<PackageEntry>& entries) {
  test_support::ZipFixture package;
  for (const PackageEntry& entry : entries) {
    package.AddDeflated(entry.name, entry.bytes);
  }
  return package.Finish(false);
}

// The path each open asked the word processor for, in order.
std::vector<std::string> OpenedPaths(const std::vector<std::string>& calls) {
  const std::string open = "Documents.Open 1=BSTR:";
  std::vector<std::string> paths;
  for (const std::string& call : calls) {
    if (call.starts_with(open)) {
      paths.push_back(call.substr(open.size(), call.find(' ', open.size()) - open.size()));
    }
  }
  return paths;
}

std::vector<std::string> SavedPaths(const std::vector<std::string>& calls) {
  const std::string save = "Document.SaveAs 1=BSTR:";
  std::vector<std::string> paths;
  for (const std::string& call : calls) {
    if (call.starts_with(save)) {
      paths.push_back(call.substr(save.size()));
    }
  }
  return paths;
}

class PackageRepairTest : public testing::Test {
 protected:
  // Repairs a package of the given name into the output folder, as the per-file driver does.
  void Repair(const std::string& fileName, const std::string& bytes, std::string outputFolder = {},
              const std::string& extension = ".docx") {
    input_ = inputs_ / fileName;
    WriteFileBytes(input_, bytes);
    CDocxRepair engine(extension, SystemWordProcessor());
    engine.RepairPackage(input_, outputFolder.empty() ? Output() : outputFolder, &status_,
                         &progress_);
    outputField_ = engine.outputFolder;
  }

  std::string Output() const { return output_.Path() + "/"; }

  test_support::PrivateTempScope temp_;
  ScratchFolder inputs_;
  ScratchFolder output_;
  std::string input_;
  std::string outputField_;
  test_support::RecordingStatusWindow status_;
  test_support::RecordingProgressBar progress_;
};

TEST_F(PackageRepairTest, WithoutWordThePicturesAndTheTextReachTheOutputFolder) {
  Repair("report.docx", DamagedPackage(DocumentEntries(true)));

  EXPECT_EQ(status_.Texts(), kCompleteRun);
  EXPECT_EQ(EntryNames(output_.Path()),
            (std::vector<std::string>{"Media", "report.docx_RAW.doc.txt"}));
  EXPECT_EQ(ReadFileBytes(output_ / "Media/image1.png"), kPicture);
  // The text comes from the part as the second package has it, its lines joined.
  EXPECT_EQ(ReadFileBytes(output_ / "report.docx_RAW.doc.txt"),
            "\r\nSalvaged words\r\na link &amp; more");
  // Nothing of the document outlives the run in the scratch area, its text included.
  EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());
}

TEST_F(PackageRepairTest, APackageWithoutPicturesLeavesNoPictureFolder) {
  Repair("report.docx", DamagedPackage(DocumentEntries(false)));

  EXPECT_EQ(status_.Texts(), kCompleteRun);
  EXPECT_FALSE(platform::PathExists(output_ / "Media"));
  EXPECT_TRUE(platform::PathExists(output_ / "report.docx_RAW.doc.txt"));
}

// A file already at a picture's name in the output folder is kept; the other pictures still
// arrive, and the one kept out leaves nothing in the scratch area.
TEST_F(PackageRepairTest, APictureNeverReplacesAFileAlreadyInThePictureFolder) {
  test_support::Plant(output_ / "Media/image1.png", "kept");
  std::vector<PackageEntry> entries = DocumentEntries(true);
  entries.push_back({"word/media/image2.png", "second picture"});
  Repair("report.docx", DamagedPackage(entries));

  EXPECT_EQ(status_.Texts(), kCompleteRun);
  EXPECT_EQ(ReadFileBytes(output_ / "Media/image1.png"), "kept");
  EXPECT_EQ(ReadFileBytes(output_ / "Media/image2.png"), "second picture");
  EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());
}

TEST_F(PackageRepairTest, ASourceThatCannotBeOpenedEndsAfterTheFirstAttempt) {
  RecordingWord word;
  CDocxRepair engine(".docx", SystemWordProcessor());
  EXPECT_TRUE(engine.RepairPackage(inputs_ / "missing.docx", Output(), &status_, &progress_));

  EXPECT_EQ(status_.Texts(), (std::vector<std::string>{"Opening file..", "Opening file Fail.."}));
  EXPECT_TRUE(OpenedPaths(word.Calls()).empty());
  EXPECT_TRUE(EntryNames(output_.Path()).empty());
  EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());
}

// Without a private temporary folder every scratch name is empty: nothing is carved or zipped,
// and nothing lands in the working folder under the scratch names.
TEST_F(PackageRepairTest, WithoutATemporaryFolderNothingIsWrittenAnywhere) {
  const char* root = std::getenv("TMPDIR");
  ASSERT_NE(root, nullptr);
  // A plain file where the private folder belongs makes it unusable.
  WriteFileBytes(std::string(root) + "/wexolt-for-word-" + std::to_string(::geteuid()), "x");
  ASSERT_EQ(GetTempFolderPath(), "");
  ScratchFolder work;
  test_support::ScopedWorkingFolder inWork(work.Path());

  Repair("report.docx", DamagedPackage(DocumentEntries(true)));

  EXPECT_EQ(status_.Texts(), kCompleteRun);
  EXPECT_TRUE(EntryNames(output_.Path()).empty());
  EXPECT_TRUE(EntryNames(work.Path()).empty());
}

TEST_F(PackageRepairTest, NoDocumentPartGivesNoTextDocument) {
  std::vector<PackageEntry> entries = DocumentEntries(true);
  entries.erase(entries.begin() + 2);
  Repair("report.docx", DamagedPackage(entries));

  EXPECT_EQ(EntryNames(output_.Path()), std::vector<std::string>{"Media"});
  // The blanking met no part and left an empty rewrite behind, gone with the engine.
  EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());
}

// A run that ends part way, by an error or an exception, still leaves nothing of the document
// in the scratch area once the engine is gone.
TEST_F(PackageRepairTest, TheScratchAreaIsEmptyOnceTheEngineGoesWhereverTheRunStopped) {
  WriteFileBytes(inputs_ / "report.docx", DamagedPackage(DocumentEntries(true)));
  const std::string folder = ScratchFolderPath();
  for (int stage = 0; stage < 4; ++stage) {
    SCOPED_TRACE(stage);
    {
      CDocxRepair engine(".docx", SystemWordProcessor());
      ASSERT_TRUE(engine.OpenSourceFile(inputs_ / "report.docx"));
      engine.SalvageZipEntries();
      if (stage >= 1) {
        engine.ZipFolder(folder, FirstScratchPackagePath(".docx"));
      }
      if (stage >= 2) {
        engine.RebuildFixedParts(folder);
        engine.ZipFolder(folder, SecondScratchPackagePath(".docx"));
      }
      if (stage >= 3) {
        ASSERT_EQ(engine.ExtractXmlText(folder + "word/document.xml"), XmlTextPath());
        ASSERT_NE(ReadFileBytes(XmlTextPath()).find("Salvaged words"), std::string::npos);
      }
      ASSERT_FALSE(EntryNames(temp_.PrivateFolder()).empty());
    }
    EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());
  }
}

std::uint64_t BytesUnder(const std::string& folder) {
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      total += entry.file_size();
    }
  }
  return total;
}

// Eight pictures of zeros, each 1 GiB inflated from about 1 MiB of data: the package is about
// 8 MB, and what its run leaves stays within the write budget of its size.
TEST_F(PackageRepairTest, ADeflateBombIsCutToTheWriteBudgetAndSaysSo) {
  test_support::ZipFixture zip;
  const std::string zeros = test_support::RawDeflateOfZeros(std::uint64_t{1} << 30);
  for (int i = 0; i < 8; ++i) {
    const test_support::ZipEntryPlacement entry =
        zip.AddEntry("word/media/image" + std::to_string(i) + ".png", 8, zeros, "");
    test_support::PutLe32(zip.Bytes(), entry.headerOffset + 22, 1u << 30);
  }
  for (const PackageEntry& entry : DocumentEntries(false)) {
    zip.AddDeflated(entry.name, entry.bytes);
  }
  const std::string package = zip.Finish(false);
  ASSERT_GT(package.size(), 8'000'000u);
  const std::uint64_t budget = (64u << 20) + 16 * package.size();

  Repair("bomb.docx", package);

  std::vector<std::string> texts = kCompleteRun;
  texts.push_back("Output limit reached: package entries were cut.\r\n");
  EXPECT_EQ(status_.Texts(), texts);
  // The first picture takes the whole budget in whole blocks, all but the blocks of its two
  // folders and its own; what is kept of it reaches the output, and no later entry is made.
  constexpr std::uint64_t kBlock = 4096;
  EXPECT_EQ(std::filesystem::file_size(output_ / "Media/image0.png"),
            budget / kBlock * kBlock - 3 * kBlock);
  EXPECT_FALSE(std::filesystem::exists(output_ / "Media/image1.png"));
  EXPECT_LE(BytesUnder(output_.Path()), budget + (1u << 20));
  EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());
}

// A stored picture whose stated size runs 1 GiB into a hole at the package's end: the budget goes
// by the few KiB the package holds, not by its length, and cuts the picture there. Input, output
// and scratch lie on small disks of their own.
TEST_F(PackageRepairTest, TheWriteBudgetGoesByTheBytesThePackageHolds) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  test_support::TmpfsMount inputDisk(16 * kMiB);
  test_support::TmpfsMount outputDisk(256 * kMiB);
  test_support::TmpfsMount scratchDisk(256 * kMiB);
  ASSERT_TRUE(inputDisk.Mounted() && outputDisk.Mounted() && scratchDisk.Mounted());
  const test_support::PrivateTempScope scratch(scratchDisk.Path());
  test_support::ZipFixture zip;
  for (const PackageEntry& entry : DocumentEntries(false)) {
    zip.AddDeflated(entry.name, entry.bytes);
  }
  const test_support::ZipEntryPlacement picture =
      zip.AddStored("word/media/image0.png", std::string(4096, 'p'));
  test_support::PutLe32(zip.Bytes(), picture.headerOffset + 18, 1u << 30);
  test_support::PutLe32(zip.Bytes(), picture.headerOffset + 22, 1u << 30);
  const std::string package = zip.Finish(false);
  const std::string input = inputDisk / "holed.docx";
  WriteFileBytes(input, package);
  test_support::AppendHole(input, 1024 * kMiB);

  {
    CDocxRepair engine(".docx", SystemWordProcessor());
    engine.RepairPackage(input, outputDisk.Path() + "/", &status_, &progress_);
  }

  const std::vector<std::string> texts = status_.Texts();
  EXPECT_NE(std::find(texts.begin(), texts.end(),
                      "Output limit reached: package entries were cut.\r\n"),
            texts.end());
  const std::uint64_t heldBudget = platform::WriteBudgetFor(package.size() + 64 * 1024);
  EXPECT_GT(std::filesystem::file_size(outputDisk / "Media/image0.png"), 4096u);
  EXPECT_LE(BytesUnder(outputDisk.Path()), heldBudget);
  EXPECT_TRUE(EntryNames(scratch.PrivateFolder()).empty());
}

// Which package the word processor can open decides which saves are made: an attempt that
// reports success ends the series, while pictures and text are written in any case.
struct SavedFlagCase {
  const char* opens;  // the one package that opens; every other open raises
  std::vector<std::string> opened;
  const char* savedAs;
};

// Names each case in the test list by the package that opens, not by its raw bytes.
void PrintTo(const SavedFlagCase& rule, std::ostream* out) { *out << rule.opens << " opens"; }

class SavedFlagRules : public PackageRepairTest,
                       public testing::WithParamInterface<SavedFlagCase> {};

TEST_P(SavedFlagRules, OnlyTheFirstSuccessfulAttemptSaves) {
  const SavedFlagCase& rule = GetParam();
  RecordingWord word;
  std::vector<std::string> seen;
  IndependentZipReading asFound;
  IndependentZipReading rebuilt;
  word.Script().opens = [&](const std::string& path) {
    const std::string name = path.substr(path.rfind('/') + 1);
    seen.push_back(name.starts_with("{") ? "copy" : name);
    if (name == "temp12swe1.docx") {
      asFound = ReadZipWithIndependentReader(path);
    } else if (name == "temp12swe2.docx") {
      rebuilt = ReadZipWithIndependentReader(path);
    }
    return seen.back() == rule.opens;
  };

  Repair("report.docx", DamagedPackage(DocumentEntries(true)));

  EXPECT_EQ(seen, rule.opened);
  EXPECT_EQ(status_.Texts(), kCompleteRun);
  const std::vector<std::string> saves = SavedPaths(word.Calls());
  EXPECT_NE(std::find(saves.begin(), saves.end(), Output() + rule.savedAs), saves.end());
  EXPECT_EQ(ReadFileBytes(output_ / rule.savedAs), word.Script().savedBytes);
  // The text document went through the word processor; the pictures were copied.
  EXPECT_TRUE(platform::PathExists(output_ / "report.docx_RAW.doc"));
  EXPECT_EQ(ReadFileBytes(output_ / "Media/image1.png"), kPicture);
  EXPECT_TRUE(EntryNames(temp_.PrivateFolder()).empty());

  if (seen.size() > 1) {
    // The first package holds the entries as they were carved, pictures included.
    ASSERT_TRUE(asFound.opened) << asFound.diagnostics;
    ASSERT_NE(asFound.Find("word/document.xml"), nullptr);
    EXPECT_EQ(asFound.Find("word/document.xml")->bytes, kDocumentPart);
    ASSERT_NE(asFound.Find("word/media/image1.png"), nullptr);
    EXPECT_EQ(asFound.Find("word/media/image1.png")->bytes, kPicture);
    for (const test_support::IndependentZipEntry& entry : asFound.entries) {
      EXPECT_EQ(entry.versionMadeBy, 0x0B17u) << entry.name;
      EXPECT_EQ(entry.flags & 0x08u, 0u) << entry.name;
    }
  }
  if (seen.size() > 2) {
    // The second one has the fixed parts, emptied references and no pictures.
    ASSERT_TRUE(rebuilt.opened) << rebuilt.diagnostics;
    ASSERT_NE(rebuilt.Find("[Content_Types].xml"), nullptr);
    EXPECT_EQ(rebuilt.Find("[Content_Types].xml")->bytes.size(), 1312u);
    ASSERT_NE(rebuilt.Find("word/_rels/document.xml.rels"), nullptr);
    EXPECT_EQ(rebuilt.Find("word/media/image1.png"), nullptr);
    ASSERT_NE(rebuilt.Find("word/document.xml"), nullptr);
    const std::string& part = rebuilt.Find("word/document.xml")->bytes;
    EXPECT_NE(part.find("r:embed=\"\""), std::string::npos) << part;
    EXPECT_NE(part.find("r:id=\"\""), std::string::npos) << part;
    ASSERT_NE(rebuilt.Find("word/styles.xml"), nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Attempts, SavedFlagRules,
    testing::Values(SavedFlagCase{"copy", {"copy"}, "report.docx"},
                    SavedFlagCase{"temp12swe1.docx", {"copy", "temp12swe1.docx"}, "report.docx"},
                    SavedFlagCase{"temp12swe2.docx",
                                  {"copy", "temp12swe1.docx", "temp12swe2.docx"},
                                  "Rep_report.docx"}));

// Output names keep the input's name up to 255 characters of path and take their fall-back
// beyond, except the first attempt's, which keeps it at any length; the extension of the input
// carries over to the scratch packages and fall-backs.
TEST_F(PackageRepairTest, LongOutputPathsTakeTheirFallBackNames) {
  struct Case {
    std::size_t total;       // characters of the kept name's whole path
    std::string prefix;      // what precedes the input's name in it
    const char* opens;       // the scratch package the word processor opens
    std::string fallBack;
  };
  const std::vector<Case> cases = {
      {256, "", "copy", ""},
      {255, "", "temp12swe1.docm", ""},
      {256, "", "temp12swe1.docm", "RepFile1.docm"},
      {255, "Rep_", "temp12swe2.docm", ""},
      {256, "Rep_", "temp12swe2.docm", "RepFile2.docm"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(std::to_string(test.total) + " " + test.opens);
    ScratchFolder output;
    // Passed without its separator: the names come out the same.
    const std::string folder = output.Path();
    const std::size_t nameLength = test.total - folder.size() - 1 - test.prefix.size();
    const std::string fileName = std::string(nameLength - 5, 'n') + ".docm";

    RecordingWord word;
    word.Script().opens = [&](const std::string& path) {
      const std::string name = path.substr(path.rfind('/') + 1);
      return (name.starts_with("{") ? "copy" : name) == test.opens;
    };
    Repair(fileName, DamagedPackage(DocumentEntries(false)), folder, ".docm");

    EXPECT_EQ(outputField_, folder);
    const std::string kept = test.prefix + fileName;
    const std::string expected = test.fallBack.empty() ? kept : test.fallBack;
    EXPECT_EQ(ReadFileBytes(folder + "/" + expected), word.Script().savedBytes);
    if (!test.fallBack.empty()) {
      EXPECT_FALSE(platform::PathExists(folder + "/" + kept));
    }
    const std::vector<std::string> saves = SavedPaths(word.Calls());
    EXPECT_NE(std::find(saves.begin(), saves.end(), folder + "/" + expected), saves.end());
  }
}

TEST_F(PackageRepairTest, TheTextDocumentNameFallsBackBeyond255Characters) {
  for (const std::size_t total : {std::size_t{255}, std::size_t{256}}) {
    ScratchFolder output;
    const std::string folder = output.Path() + "/";
    const std::size_t nameLength = total - folder.size() - std::string("_RAW.doc").size();
    const std::string fileName = std::string(nameLength - 5, 't') + ".docx";

    Repair(fileName, DamagedPackage(DocumentEntries(false)), folder);

    const std::string expected = total == 255 ? fileName + "_RAW.doc.txt" : "textfile.doc.txt";
    EXPECT_EQ(EntryNames(output.Path()), std::vector<std::string>{expected}) << total;
  }
}

}  // namespace
}  // namespace wexolt
