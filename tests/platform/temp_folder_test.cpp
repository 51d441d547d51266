#include "platform/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/scratch_folder.h"

namespace wexolt::platform {
namespace {

using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Points TMPDIR elsewhere for one test and puts it back afterwards.
class ScopedTmpDir {
 public:
  explicit ScopedTmpDir(const char* value) {
    if (const char* old = std::getenv("TMPDIR")) {
      previous_ = old;
    }
    if (value == nullptr) {
      ::unsetenv("TMPDIR");
    } else {
      ::setenv("TMPDIR", value, 1);
    }
  }
  ~ScopedTmpDir() {
    if (previous_) {
      ::setenv("TMPDIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
  }

 private:
  std::optional<std::string> previous_;
};

std::string ExpectedName() { return "wexolt-for-word-" + std::to_string(::geteuid()); }

TEST(TempFolder, MadePrivateUnderTmpDirWithATrailingSeparator) {
  ScratchFolder root;
  ScopedTmpDir tmpdir((root.Path() + "/").c_str());
  const std::string folder = GetPrivateTempFolder();
  EXPECT_EQ(folder, root / ExpectedName() + "/");
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_mode & 0777, 0700u);
  // A second call finds the same folder.
  EXPECT_EQ(GetPrivateTempFolder(), folder);
}

TEST(TempFolder, OpenPermissionsAreClosedAgain) {
  ScratchFolder root;
  ScopedTmpDir tmpdir(root.Path().c_str());
  ASSERT_EQ(::mkdir((root / ExpectedName()).c_str(), 0777), 0);
  ASSERT_EQ(::chmod((root / ExpectedName()).c_str(), 0777), 0);
  ASSERT_FALSE(GetPrivateTempFolder().empty());
  struct stat status {};
  ASSERT_EQ(::lstat((root / ExpectedName()).c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST(TempFolder, RefusesALinkOrAFilePlantedAtItsName) {
  ScratchFolder root;
  ScopedTmpDir tmpdir(root.Path().c_str());
  ASSERT_EQ(::mkdir((root / "elsewhere").c_str(), 0700), 0);
  ASSERT_EQ(::symlink((root / "elsewhere").c_str(), (root / ExpectedName()).c_str()), 0);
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
  ScopedTmpDir tmpdir(root.Path().c_str());
  ASSERT_EQ(::mkdir((root / ExpectedName()).c_str(), 0700), 0);
  ASSERT_EQ(::chown((root / ExpectedName()).c_str(), 65534, 65534), 0);
  EXPECT_EQ(GetPrivateTempFolder(), "");
}

TEST(TempFolder, RelativeOrMissingTmpDirFallsBackToTmp) {
  for (const char* value : {static_cast<const char*>(nullptr), "relative/dir", ""}) {
    ScopedTmpDir tmpdir(value);
    EXPECT_EQ(GetPrivateTempFolder(), "/tmp/" + ExpectedName() + "/");
  }
}

}  // namespace
}  // namespace wexolt::platform
