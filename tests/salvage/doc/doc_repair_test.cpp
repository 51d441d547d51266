#include "salvage/doc/doc_repair.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/file_system.h"
#include "support/private_temp_scope.h"
#include "support/recording_word.h"

namespace wexolt {
namespace {

TEST(DocScratchFolder, IsQiltempInThePrivateTempFolderMadeOnEveryCall) {
  testing::PrivateTempScope temp;
  const std::string expected = temp.PrivateFolder() + "qiltemp/";

  EXPECT_EQ(GetDocScratchFolder(), expected);
  EXPECT_TRUE(platform::PathExists(expected));
  ASSERT_TRUE(platform::RemoveFolder(expected));
  EXPECT_EQ(GetDocScratchFolder(), expected);
  EXPECT_TRUE(platform::PathExists(expected));
}

TEST(DocScratchFolder, IsEmptyWithoutAPrivateTempFolder) {
  testing::PrivateTempScope temp;
  const std::string privateFolder = temp.PrivateFolder();
  ASSERT_TRUE(platform::RemoveFolder(privateFolder));
  // Something else stands where the private folder belongs: nothing may be made in its stead.
  testing::WriteFileBytes(privateFolder.substr(0, privateFolder.size() - 1), "not a folder");
  EXPECT_EQ(GetDocScratchFolder(), "");
}

TEST(DocRepairLifetime, TheEndRemovesTheScratchFolderAndEndsWord) {
  testing::PrivateTempScope temp;
  testing::RecordingWord word;
  std::string scratch;
  {
    CDocRepair repair;
    scratch = GetDocScratchFolder();
    testing::WriteFileBytes(scratch + "{GUID}.doc", "rebuilt");
    ASSERT_TRUE(platform::CreateFolder(scratch + "nested"));
    testing::WriteFileBytes(scratch + "nested/left", "x");
    ::chmod((scratch + "{GUID}.doc").c_str(), 0444);
    ASSERT_TRUE(repair.sourceFile.Open(scratch + "nested/left", platform::OpenMode::kRead));
    word.StartStrayInstance();
  }
  EXPECT_FALSE(platform::PathExists(scratch));
  EXPECT_FALSE(word.AnyWindowOpen());
  EXPECT_EQ(word.Calls(), std::vector<std::string>{"Process ended"});
}

TEST(DocRepairLifetime, AnObjectMadeAndDestroyedAloneStillCleansUp) {
  testing::PrivateTempScope temp;
  testing::RecordingWord word;
  word.StartStrayInstance();
  { CDocRepair repair; }
  EXPECT_FALSE(platform::PathExists(temp.PrivateFolder() + "qiltemp"));
  EXPECT_FALSE(word.AnyWindowOpen());
}

}  // namespace
}  // namespace wexolt
