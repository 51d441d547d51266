#include "salvage/doc/doc_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/private_temp_scope.h"

namespace wexolt {
namespace {

TEST(DocScratchFolder, IsQiltempInThePrivateTempFolderMadeOnEveryCall) {
  test_support::PrivateTempScope temp;
  const std::string expected = temp.PrivateFolder() + "qiltemp/";

  EXPECT_EQ(GetDocScratchFolder(), expected);
  EXPECT_TRUE(platform::PathExists(expected));
  ASSERT_TRUE(platform::RemoveFolder(expected));
  EXPECT_EQ(GetDocScratchFolder(), expected);
  EXPECT_TRUE(platform::PathExists(expected));
}

TEST(DocScratchFolder, IsEmptyWithoutAPrivateTempFolder) {
  test_support::PrivateTempScope temp;
  const std::string privateFolder = temp.PrivateFolder();
  ASSERT_TRUE(platform::RemoveFolder(privateFolder));
  // Something else stands where the private folder belongs: nothing may be made in its stead.
  test_support::WriteFileBytes(privateFolder.substr(0, privateFolder.size() - 1), "not a folder");
  EXPECT_EQ(GetDocScratchFolder(), "");
}

// The folder is taken when the object is made: a temporary folder that changes later does not
// move it. It is made with the first scratch name, and again with each later one, since another
// engine object removes it when it goes.
TEST(DocScratchFolder, IsTakenOnceWhenTheEngineIsMade) {
  test_support::PrivateTempScope first;
  const std::string folder = first.PrivateFolder() + "qiltemp/";
  CDocRepair repair;
  test_support::PrivateTempScope second;
  ASSERT_NE(GetDocScratchFolder(), folder);
  EXPECT_FALSE(platform::PathExists(folder));

  // Every scratch name lies in the first folder.
  for (int name = 0; name < 2; ++name) {
    const std::string path = repair.NewScratchPath(".txt");
    EXPECT_EQ(path.substr(0, folder.size()), folder);
    EXPECT_EQ(path.substr(path.size() - 4), ".txt");
    EXPECT_TRUE(platform::PathExists(folder));
    ASSERT_TRUE(platform::RemoveFolder(folder));
  }
}

}  // namespace
}  // namespace wexolt
