#include "salvage/doc/doc_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/file_system.h"
#include "support/private_temp_scope.h"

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

}  // namespace
}  // namespace wexolt
