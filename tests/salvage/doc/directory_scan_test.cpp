#include "salvage/doc/directory_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/compound_file_builder.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using test_support::CompoundFileBuilder;

constexpr std::uint8_t kStream = 2;

// What a scan reading the block at offset sees: 64 KiB, zeros past the end of the file.
StreamStarts StartsOfBlockAt(const std::string& bytes, std::size_t offset) {
  std::vector<std::uint8_t> block(kDirectoryBlockSize, 0);
  for (std::size_t i = 0; i < block.size() && offset + i < bytes.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(bytes[offset + i]);
  }
  return FindStreamStarts(block);
}

TEST(DirectoryBlockWindow, GivesWhatEachOverlappingBlockGivesReadAlone) {
  // Entries of the four names, of other names and of other types, with starts that fill their
  // name, leave it open (-1) or are marks, scattered over a file longer than two blocks.
  std::mt19937 random(13);
  const std::size_t length = 3 * kDirectoryBlockSize + 4000;
  CompoundFileBuilder file(length);
  const std::vector<std::string> names = {"Data", "1Table", "0Table", "WordDocument", "1Tabl",
                                          "Root Entry"};
  for (std::size_t offset = 0; offset + 128 <= length; offset += 128) {
    if (random() % 3 != 0) {
      continue;
    }
    const std::string& name = names[random() % names.size()];
    const std::uint8_t type = random() % 5 == 0 ? 1 : kStream;
    const std::int32_t start = random() % 4 == 0 ? -1 : static_cast<std::int32_t>(random() % 90) - 2;
    file.SetDirectoryEntry(offset, name, type, start);
  }
  test_support::ScratchFolder folder;
  test_support::WriteFileBytes(folder / "input", file.Bytes());
  platform::File input;
  ASSERT_TRUE(input.Open(folder / "input", platform::OpenMode::kRead));

  DirectoryBlockWindow window(input);
  // Every 512-byte boundary in order, with gaps, near and past the end; then a step back and an
  // offset off the 128-byte step, which start the window afresh.
  std::vector<std::size_t> offsets;
  for (std::size_t offset = 0; offset < length + 1024; offset += 512 * (1 + random() % 3)) {
    offsets.push_back(offset);
  }
  offsets.push_back(512);
  offsets.push_back(1000);
  offsets.push_back(70000);
  for (const std::size_t offset : offsets) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(window.StartsAt(offset), StartsOfBlockAt(file.Bytes(), offset));
  }
}

}  // namespace
}  // namespace wexolt
