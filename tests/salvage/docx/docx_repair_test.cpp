/*
 * Checks the file side of CDocxRepair and the free file helpers beside it. The constructor and
 * destructor are expected to clear a fixed set of scratch names in the private temporary folder,
 * read-only ones included, and those names are fixed when the object is made and come out empty
 * when no usable folder exists. ClearAttributesAndRemove, WriteTextFile and WriteBinaryFile are
 * checked against read-only files, links, missing folders and a folder standing in a file's place.
 * Each test makes its own temporary folder with PrivateTempScope or ScratchFolder, plants files
 * with the support helpers and then inspects the disk.
 */
#include "salvage/docx/docx_repair.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "support/planted_files.h"
#include "support/private_temp_scope.h"
#include "support/scoped_working_folder.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::ScopedWorkingFolder;
namespace fs = std::filesystem;

using test_support::Exists;
using test_support::IsWritable;
using test_support::MakeReadOnly;
using test_support::Plant;
using test_support::PrivateTempScope;
using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// The scratch a crashed earlier run of a ".docm" package could leave behind, read-only files in it.
void PlantDocmScratch(const std::string& temp) {
  // The folder holds nested parts and a media file, so only removing a whole tree makes it
  // disappear.
  Plant(temp + "TempDirPemby/[Content_Types].xml", "<Types/>");
  Plant(temp + "TempDirPemby/word/document.xml", "<w:document/>");
  Plant(temp + "TempDirPemby/word/media/image1.png", "\x89PNG");
  // A read-only file inside the folder and a read-only package check that read-only entries are
  // removed too.
  MakeReadOnly(temp + "TempDirPemby/word/document.xml");
  Plant(temp + "temp12swe1.docm", "PK");
  Plant(temp + "temp12swe2.docm", "PK");
  // The zip name keeps its own extension whatever extension the object was made for.
  Plant(temp + "temp12temp.zip", "PK");
  MakeReadOnly(temp + "temp12swe2.docm");
}

// Covers the four names PlantDocmScratch leaves; the streamed name says which one survived.
void ExpectDocmScratchGone(const std::string& temp) {
  for (const char* name : {"TempDirPemby", "temp12swe1.docm", "temp12swe2.docm", "temp12temp.zip"}) {
    EXPECT_FALSE(Exists(temp + name)) << name;
  }
}

TEST(DocxRepairLifecycle, ConstructionAndDestructionClearTheScratchArea) {
  PrivateTempScope scope;
  const std::string temp = scope.PrivateFolder();
  ASSERT_FALSE(temp.empty());
  PlantDocmScratch(temp);
  // Names of another extension are not the object's to delete; the document's text always is.
  Plant(temp + "temp12swe1.docx", "PK");
  Plant(temp + "Pe0121test.txt", "text");
  Plant(temp + "Pe0121testTemp.txt", "rewritten");
  {
    // Construction alone must clear the earlier run's scratch as well as both text files.
    CDocxRepair repair(".docm");
    ExpectDocmScratchGone(temp);
    EXPECT_FALSE(Exists(temp + "Pe0121test.txt"));
    EXPECT_FALSE(Exists(temp + "Pe0121testTemp.txt"));
    // A fresh object has no output folder, no windows and no open source.
    EXPECT_EQ(repair.extension, ".docm");
    EXPECT_TRUE(repair.outputFolder.empty());
    EXPECT_EQ(repair.statusWnd, nullptr);
    EXPECT_EQ(repair.progressWnd, nullptr);
    EXPECT_FALSE(repair.sourceHandle.handle.IsOpen());

    // Planting again inside the scope tests the destructor apart from the constructor, with a
    // read-only text file this time.
    PlantDocmScratch(temp);
    Plant(temp + "Pe0121test.txt", "text");
    Plant(temp + "Pe0121testTemp.txt", "rewritten");
    MakeReadOnly(temp + "Pe0121test.txt");
  }
  ExpectDocmScratchGone(temp);
  // Only the .docx leftover survives, because this object was made for .docm.
  EXPECT_TRUE(Exists(temp + "temp12swe1.docx"));
  EXPECT_FALSE(Exists(temp + "Pe0121test.txt"));
  EXPECT_FALSE(Exists(temp + "Pe0121testTemp.txt"));
}

TEST(DocxRepairLifecycle, ReadiesItsThreadForAutomation) {
  PrivateTempScope scope;
  bool before = true;
  bool after = false;
  // A new thread starts without automation set up, so the change from before to after can come
  // only from the constructor.
  std::thread worker([&] {
    before = platform::IsAutomationInitializedForThread();
    CDocxRepair repair(".docx");
    after = platform::IsAutomationInitializedForThread();
  });
  worker.join();
  EXPECT_FALSE(before);
  EXPECT_TRUE(after);
}

TEST(DocxRepairScratchNames, LieDirectlyInThePrivateTemporaryFolder) {
  PrivateTempScope scope;
  const std::string temp = scope.PrivateFolder();
  ASSERT_FALSE(temp.empty());
  // The private folder of the scope is the temporary folder the code reports.
  EXPECT_EQ(GetTempFolderPath(), temp);
  // Each name is the folder followed directly by a fixed name; the folder name ends with a slash,
  // and the two package names take the extension passed in.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {ScratchFolderPath(), "TempDirPemby/"},
      {ScratchZipPath(), "temp12temp.zip"},
      {FirstScratchPackagePath(".dotm"), "temp12swe1.dotm"},
      {SecondScratchPackagePath(".dotm"), "temp12swe2.dotm"},
      {XmlTextPath(), "Pe0121test.txt"},
      {RewrittenPartPath(), "Pe0121testTemp.txt"},
  };
  for (const auto& [actual, name] : cases) {
    EXPECT_EQ(actual, temp + name);
  }
}

TEST(DocxRepairScratchNames, EmptyAndHarmlessWithoutATemporaryFolder) {
  PrivateTempScope scope;
  const char* root = std::getenv("TMPDIR");
  ASSERT_NE(root, nullptr);
  // A plain file where the private folder belongs makes it unusable.
  WriteFileBytes(std::string(root) + "/wexolt-for-word-" + std::to_string(::geteuid()), "x");
  // With no usable folder every name is empty, not a relative path.
  ASSERT_EQ(GetTempFolderPath(), "");
  for (const std::string& name :
       {ScratchFolderPath(), ScratchZipPath(), FirstScratchPackagePath(".docx"),
        SecondScratchPackagePath(".docx"), XmlTextPath(), RewrittenPartPath()}) {
    EXPECT_EQ(name, "");
  }

  // The rest runs in a working folder that holds the bare scratch names, showing that empty names
  // never resolve against the current folder: the constructor, the destructor and WriteTextFile
  // leave them alone.
  ScratchFolder work;
  ScopedWorkingFolder inWork(work.Path());
  Plant("TempDirPemby/word/document.xml", "<w:document/>");
  for (const char* name : {"temp12swe1.docx", "temp12swe2.docx", "temp12temp.zip"}) {
    Plant(name, "PK");
  }
  { CDocxRepair repair(".docx"); }
  WriteTextFile(XmlTextPath(), "text");

  EXPECT_EQ(ReadFileBytes("TempDirPemby/word/document.xml"), "<w:document/>");
  for (const char* name : {"temp12swe1.docx", "temp12swe2.docx", "temp12temp.zip"}) {
    EXPECT_EQ(ReadFileBytes(name), "PK") << name;
  }
  // Writing to an empty path creates nothing.
  EXPECT_FALSE(Exists("Pe0121test.txt"));
}

// The names are taken when the object is made: a temporary folder that changes later does not
// move them, and what the engine writes stays in its own.
TEST(DocxRepairScratchNames, AreTakenOnceWhenTheObjectIsMade) {
  PrivateTempScope first;
  const std::string temp = first.PrivateFolder();
  // The object is made under the first scope; the second scope then changes the reported temporary
  // folder while it lives.
  std::optional<CDocxRepair> repair(std::in_place, ".dotm");
  PrivateTempScope second;
  const std::string later = second.PrivateFolder();
  ASSERT_NE(GetTempFolderPath(), temp);

  ScratchFolder parts;
  WriteFileBytes(parts / "document.xml", "<w:t>kept</w:t>");
  // The text lands under the name taken at construction, and nothing appears under the current
  // name.
  EXPECT_EQ(repair->ExtractXmlText(parts / "document.xml"), temp + "Pe0121test.txt");
  EXPECT_FALSE(Exists(XmlTextPath()));

  // Every scratch name, found in both folders, is cleared from the first when the object goes.
  const std::vector<std::string> names = {
      "TempDirPemby/word/document.xml", "temp12temp.zip", "temp12swe1.dotm",
      "temp12swe2.dotm", "Pe0121test.txt", "Pe0121testTemp.txt",
  };
  for (const std::string& name : names) {
    Plant(temp + name, "x");
    Plant(later + name, "x");
  }
  // Destroying the object clears the whole TempDirPemby tree and the other names in the first
  // folder, and leaves the second folder alone.
  repair.reset();
  EXPECT_FALSE(Exists(temp + "TempDirPemby"));
  for (const std::string& name : names) {
    EXPECT_FALSE(Exists(temp + name)) << name;
    EXPECT_TRUE(Exists(later + name)) << name;
  }
}

TEST(DocxRepairFiles, ClearAttributesAndRemoveRemovesOnlyWhenAsked) {
  ScratchFolder folder;
  const std::string kept = folder / "kept.xml";
  const std::string removed = folder / "removed.xml";
  WriteFileBytes(kept, "k");
  WriteFileBytes(removed, "r");
  MakeReadOnly(kept);
  MakeReadOnly(removed);

  // With false only the read-only mark is cleared and the bytes stay; the path is returned either
  // way.
  EXPECT_EQ(ClearAttributesAndRemove(kept, false), kept);
  EXPECT_EQ(ReadFileBytes(kept), "k");
  EXPECT_TRUE(IsWritable(kept));

  EXPECT_EQ(ClearAttributesAndRemove(removed, true), removed);
  EXPECT_FALSE(Exists(removed));

  // A missing file is no error: the path still comes back.
  const std::string missing = folder / "missing.xml";
  EXPECT_EQ(ClearAttributesAndRemove(missing, true), missing);
}

TEST(DocxRepairFiles, ClearAttributesAndRemoveTakesALinkNotItsTarget) {
  ScratchFolder folder;
  const std::string target = folder / "target.xml";
  const std::string link = folder / "link.xml";
  WriteFileBytes(target, "t");
  MakeReadOnly(target);
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);

  // Removing through a link deletes only the link; the target keeps its bytes and its read-only
  // mark, so nothing was changed through the link.
  ClearAttributesAndRemove(link, true);

  EXPECT_FALSE(Exists(link));
  EXPECT_EQ(ReadFileBytes(target), "t");
  EXPECT_FALSE(IsWritable(target));
}

TEST(WriteTextFile, WritesLineEndsAsPairsAndKeepsTheTextWhole) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  // All cases write over the same file in turn, so a shorter text after a longer one also shows
  // that no tail of the earlier content survives.
  const std::vector<Case> cases = {
      {"a\nb", "a\r\nb"},
      {"\n\nend\n", "\r\n\r\nend\r\n"},
      {"\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},  // "é€": no byte-order mark, nothing cut
      {"", ""},
  };
  ScratchFolder folder;
  const std::string path = folder / "part.xml";
  for (const Case& each : cases) {
    WriteTextFile(path, each.text);
    EXPECT_EQ(ReadFileBytes(path), each.bytes);
  }
  ASSERT_TRUE(Exists(path));  // the empty text still makes the file
}

TEST(WriteTextFile, CreatesMissingFoldersAndReplacesAReadOnlyFile) {
  ScratchFolder folder;
  // Three missing folder levels have to be created.
  const std::string deep = folder / "TempDirPemby/word/_rels/document.xml.rels";
  WriteTextFile(deep, "<Relationships/>");
  EXPECT_EQ(ReadFileBytes(deep), "<Relationships/>");

  const std::string locked = folder / "locked.xml";
  WriteFileBytes(locked, "an older and longer content");
  MakeReadOnly(locked);
  // The older content is longer, so equal bytes afterwards also prove no tail was left.
  WriteTextFile(locked, "new");
  EXPECT_EQ(ReadFileBytes(locked), "new");
  // A new file took its place: the read-only mark went with the old one, also for a superuser.
  EXPECT_TRUE(IsWritable(locked));
}

TEST(WriteTextFile, WritesNothingWhereAFolderStands) {
  ScratchFolder folder;
  const std::string taken = folder / "taken";
  Plant(taken + "/inside.xml", "i");
  // The call gives up quietly: the folder and the file inside it remain.
  WriteTextFile(taken, "text");
  EXPECT_TRUE(fs::is_directory(taken));
  EXPECT_EQ(ReadFileBytes(taken + "/inside.xml"), "i");
}

TEST(WriteBinaryFile, WritesTheGivenBytesUnchanged) {
  ScratchFolder folder;
  const std::string path = folder / "new/image1.png";
  // CR LF, a lone LF, a zero byte and 0x1A are all among the bytes, and none is changed.
  const std::array<std::uint8_t, 8> bytes = {0x89, 'P', '\r', '\n', 0x00, '\n', 0xFF, 0x1A};
  // Only the counted bytes go out.
  WriteBinaryFile(path, bytes.data(), 7);
  EXPECT_EQ(ReadFileBytes(path), std::string("\x89P\r\n\0\n\xFF", 7));
}

TEST(WriteBinaryFile, ReplacesAReadOnlyFile) {
  ScratchFolder folder;
  const std::string path = folder / "theme1.xml";
  WriteFileBytes(path, "an older and longer content");
  MakeReadOnly(path);
  const std::array<std::uint8_t, 2> bytes = {'P', 'K'};
  // The file ends two bytes long and writable, so it was replaced, not written over in place.
  WriteBinaryFile(path, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
  EXPECT_EQ(ReadFileBytes(path), "PK");
  EXPECT_TRUE(IsWritable(path));
}

}  // namespace
}  // namespace wexolt
