/*
 * Tests the private temporary folder and the scratch-folder maker against what may already stand
 * at their names. GetPrivateTempFolder runs under a TMPDIR set by TmpDirScope inside a fresh
 * ScratchFolder. It is expected to return the folder path with a trailing separator and mode 0700,
 * or an empty string when a link, a file or a foreign owner holds the name. MakeScratchFolder runs
 * against links, files and folders planted beforehand, and must never write through a link.
 */
#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/scratch_folder.h"
#include "support/tmp_dir_scope.h"

namespace wexolt::platform {
namespace {

using test_support::ScratchFolder;
using test_support::TmpDirScope;
using test_support::WriteFileBytes;

// The folder name carries the effective user id, so each user gets a name of their own; every
// expected path below is built from this.
std::string ExpectedName() { return "wexolt-for-word-" + std::to_string(::geteuid()); }

TEST(TempFolder, MadePrivateUnderTmpDirWithATrailingSeparator) {
  ScratchFolder root;
  TmpDirScope tmpdir((root.Path() + "/").c_str());
  const std::string folder = GetPrivateTempFolder();
  EXPECT_EQ(folder, root / ExpectedName() + "/");
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  // lstat reports the entry itself rather than a link target, and the mask keeps only the
  // permission bits.
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // A second call finds the same folder.
  EXPECT_EQ(GetPrivateTempFolder(), folder);
}

TEST(TempFolder, OpenPermissionsAreClosedAgain) {
  ScratchFolder root;
  TmpDirScope tmpdir(root.Path().c_str());
  ASSERT_EQ(::mkdir((root / ExpectedName()).c_str(), 0777), 0);
  // chmod follows mkdir because the umask may strip bits from the 0777 asked of mkdir, and the
  // test needs the folder really open.
  ASSERT_EQ(::chmod((root / ExpectedName()).c_str(), 0777), 0);
  ASSERT_FALSE(GetPrivateTempFolder().empty());
  struct stat status {};
  ASSERT_EQ(::lstat((root / ExpectedName()).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(TempFolder, RefusesALinkOrAFilePlantedAtItsName) {
  ScratchFolder root;
  TmpDirScope tmpdir(root.Path().c_str());
  ASSERT_EQ(::mkdir((root / "elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((root / "elsewhere").c_str(), (root / ExpectedName()).c_str()), 0);
  // An empty string is the refusal. The link is then swapped for a plain file at the same name,
  // which must be refused too.
  EXPECT_EQ(GetPrivateTempFolder(), "");

  ASSERT_EQ(::unlink((root / ExpectedName()).c_str()), 0);
  WriteFileBytes(root / ExpectedName(), "x");
  EXPECT_EQ(GetPrivateTempFolder(), "");
}

TEST(TempFolder, RefusesAFolderOwnedBySomebodyElse) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "handing a folder to another user needs root";
  }
  ScratchFolder root;
  TmpDirScope tmpdir(root.Path().c_str());
  ASSERT_EQ(::mkdir((root / ExpectedName()).c_str(), 0700), 0);
  ASSERT_EQ(::chown((root / ExpectedName()).c_str(), 65534, 65534), 0);
  EXPECT_EQ(GetPrivateTempFolder(), "");
}

TEST(TempFolder, RelativeOrMissingTmpDirFallsBackToTmp) {
  // The cast gives the braced list one element type, const char*, so nullptr can sit beside the
  // literals.
  for (const char* value : {static_cast<const char*>(nullptr), "relative/dir", ""}) {
    TmpDirScope tmpdir(value);
    EXPECT_EQ(GetPrivateTempFolder(), "/tmp/" + ExpectedName() + "/");
  }
}

// What stands at the scratch folder's name before, and what must stand there after.
TEST(ScratchFolder, IsMadeRealWithoutFollowingALinkAtItsName) {
  const struct {
    const char* title;
    // plant sets up the name before the call. It returns the name of a file that must survive
    // inside the folder, or an empty string when there is none; made is the expected result.
    std::string (*plant)(const ScratchFolder& root, const ScratchFolder& outside);
    bool made;
  } cases[] = {
      {"nothing", [](const ScratchFolder&, const ScratchFolder&) { return std::string(); }, true},
      {"a link to a folder",
       [](const ScratchFolder& root, const ScratchFolder& outside) {
         std::filesystem::create_directory_symlink(outside.Path(), root / "scratch");
         return std::string();
       },
       true},
      {"a dangling link",
       [](const ScratchFolder& root, const ScratchFolder& outside) {
         std::filesystem::create_symlink(outside / "gone", root / "scratch");
         return std::string();
       },
       true},
      {"a real folder holding a file",
       [](const ScratchFolder& root, const ScratchFolder&) {
         std::filesystem::create_directory(root / "scratch");
         WriteFileBytes(root / "scratch/kept", "kept");
         return std::string("kept");
       },
       true},
      {"a plain file",
       [](const ScratchFolder& root, const ScratchFolder&) {
         WriteFileBytes(root / "scratch", "in the way");
         return std::string();
       },
       false},
  };
  for (const auto& test : cases) {
    // Each case runs with and without a trailing separator, so both spellings must behave alike.
    for (const char* suffix : {"", "/"}) {
      SCOPED_TRACE(std::string(test.title) + ", path ending \"" + suffix + "\"");
      ScratchFolder root;
      ScratchFolder outside;
      const std::string kept = test.plant(root, outside);

      EXPECT_EQ(MakeScratchFolder(root / "scratch" + suffix), test.made);

      // symlink_status does not follow a link, so a directory here means a real folder now stands
      // in place of any planted link.
      const auto status = std::filesystem::symlink_status(root / "scratch");
      EXPECT_EQ(std::filesystem::is_directory(status), test.made);
      EXPECT_FALSE(std::filesystem::is_symlink(status));
      EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
      if (!kept.empty()) {
        EXPECT_EQ(test_support::ReadFileBytes(root / ("scratch/" + kept)), kept);
      }
    }
  }
}

TEST(ScratchFolder, IsNotMadeWhereTheFolderAboveIsMissingOrALink) {
  ScratchFolder root;
  ScratchFolder outside;
  std::filesystem::create_directory_symlink(outside.Path(), root / "linked");
  EXPECT_FALSE(MakeScratchFolder(root / "missing/scratch"));
  EXPECT_FALSE(MakeScratchFolder(root / "linked/scratch/"));
  EXPECT_FALSE(MakeScratchFolder("scratch"));
  // A missing parent must not be created on the way.
  EXPECT_FALSE(std::filesystem::exists(root / "missing"));
  EXPECT_TRUE(std::filesystem::is_empty(outside.Path()));
}

}  // namespace
}  // namespace wexolt::platform
