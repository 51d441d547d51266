#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/pinned_length.h"
#include "support/scratch_folder.h"
#include "support/sparse_files.h"
#include "support/tmpfs_mount.h"

namespace wexolt::platform {
namespace {

using test_support::ReadFileBytes;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

std::string ReadAll(File& file, std::size_t window) {
  std::string all;
  std::string buffer(window, '\0');
  while (std::size_t got = file.Read(buffer.data(), buffer.size())) {
    all.append(buffer, 0, got);
  }
  return all;
}

TEST(FileOpen, ModesDecideWhetherTheFileMustExistAndIsEmptied) {
  ScratchFolder folder;
  const std::string path = folder / "a.bin";
  File file;
  EXPECT_FALSE(file.Open(path, OpenMode::kRead));
  EXPECT_FALSE(file.Open(path, OpenMode::kReadWrite));
  EXPECT_FALSE(file.IsOpen());

  WriteFileBytes(path, "hello");
  ASSERT_TRUE(file.Open(path, OpenMode::kReadWrite));
  EXPECT_EQ(file.Length(), 5u);
  ASSERT_TRUE(file.Write("J", 1));
  file.Close();
  EXPECT_EQ(ReadFileBytes(path), "Jello");

  ASSERT_TRUE(file.Open(path, OpenMode::kCreateReadWrite));
  EXPECT_EQ(file.Length(), 0u);
  ASSERT_TRUE(file.Write("new"));
  ASSERT_TRUE(file.Seek(0));
  EXPECT_EQ(ReadAll(file, 16), "new");
}

TEST(FileOpen, RefusesWhatIsNotARegularFile) {
  ScratchFolder folder;
  ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
  File file;
  // A pipe with no writer would block a plain open for ever.
  EXPECT_FALSE(file.Open(folder / "pipe", OpenMode::kRead));
  EXPECT_FALSE(file.Open(folder.Path(), OpenMode::kRead));
  EXPECT_FALSE(file.Open("/dev/zero", OpenMode::kRead));
  EXPECT_FALSE(file.IsOpen());
}

TEST(FileReadWrite, ClosedFileFailsEveryCall) {
  File file;
  char byte = 0;
  EXPECT_EQ(file.Read(&byte, 1), 0u);
  EXPECT_FALSE(file.Write("x"));
  EXPECT_FALSE(file.Seek(0));
  EXPECT_EQ(file.Length(), 0u);
  EXPECT_EQ(file.Position(), 0u);
}

TEST(FileReadWrite, SeekPositionAndShortReadAtTheEnd) {
  ScratchFolder folder;
  WriteFileBytes(folder / "a.bin", std::string("0123456789"));
  File file;
  ASSERT_TRUE(file.Open(folder / "a.bin", OpenMode::kRead));
  ASSERT_TRUE(file.Seek(7));
  EXPECT_EQ(file.Position(), 7u);
  char buffer[8] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(buffer, 3), "789");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
  // Past the end reads nothing and does not fail the seek, as with any regular file.
  EXPECT_TRUE(file.Seek(100));
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST(FileReadWrite, ReadAtZeroesWhatItCannotRead) {
  ScratchFolder folder;
  WriteFileBytes(folder / "a.bin", std::string("0123456789"));
  File file;
  ASSERT_TRUE(file.Open(folder / "a.bin", OpenMode::kRead));
  std::string buffer(6, 'x');
  EXPECT_EQ(file.ReadAt(2, buffer.data(), buffer.size()), 6u);
  EXPECT_EQ(buffer, "234567");
  // Cut by the end: the rest is zero, not what an earlier read left there.
  EXPECT_EQ(file.ReadAt(7, buffer.data(), buffer.size()), 3u);
  EXPECT_EQ(buffer, std::string("789\0\0\0", 6));
  buffer.assign(6, 'x');
  EXPECT_EQ(file.ReadAt(100, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(buffer, std::string(6, '\0'));
  File closed;
  buffer.assign(6, 'x');
  EXPECT_EQ(closed.ReadAt(0, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(buffer, std::string(6, '\0'));
}

// A sparse file: a hole of 1 MiB, four bytes, then a hole to the end; the scratch folder's file
// system keeps holes.
TEST(FileReadWrite, DataFromSkipsHolesAndKeepsThePosition) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  ScratchFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "sparse.bin", OpenMode::kCreateReadWrite));
  ASSERT_TRUE(file.Seek(kMiB));
  ASSERT_TRUE(file.Write("data"));
  ASSERT_EQ(::truncate((folder / "sparse.bin").c_str(), 3 * kMiB), 0);
  ASSERT_TRUE(file.Seek(7));
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> cases = {
      {0, kMiB}, {kMiB - 1, kMiB}, {kMiB, kMiB}, {kMiB + 2, kMiB + 2},
      {2 * kMiB, 3 * kMiB}, {5 * kMiB, 5 * kMiB}};
  for (const auto& [offset, expected] : cases) {
    SCOPED_TRACE(offset);
    EXPECT_EQ(file.DataFrom(offset), expected);
  }
  EXPECT_EQ(file.Position(), 7u);
  File closed;
  EXPECT_EQ(closed.DataFrom(12), 12u);
}

// Another program appends to the file after it was opened as it was: neither the length nor any
// read, the peek behind a carriage return in text mode included, shows the new bytes; a file
// opened plainly sees them.
TEST(FileReadWrite, AFileOpenedAsItWasReadsNothingAddedLater) {
  ScratchFolder folder;
  WriteFileBytes(folder / "growing", "0123456789");
  WriteFileBytes(folder / "growing.txt", "a\r\nb\r");
  File asOpened;
  File plain;
  File text;
  ASSERT_TRUE(asOpened.Open(folder / "growing", OpenMode::kReadAsOpened));
  ASSERT_TRUE(plain.Open(folder / "growing", OpenMode::kRead));
  ASSERT_TRUE(text.Open(folder / "growing.txt", OpenMode::kReadAsOpened, FileType::kText));
  const std::uint64_t heldAtOpen = asOpened.HeldBytes();
  {
    File appender;
    ASSERT_TRUE(appender.Open(folder / "growing", OpenMode::kReadWrite));
    ASSERT_TRUE(appender.Seek(10));
    ASSERT_TRUE(appender.Write(std::string(100000, 'X')));
    File textAppender;
    ASSERT_TRUE(textAppender.Open(folder / "growing.txt", OpenMode::kReadWrite));
    ASSERT_TRUE(textAppender.Seek(5));
    ASSERT_TRUE(textAppender.Write("\nlater"));
  }

  EXPECT_EQ(plain.Length(), 100010u);
  EXPECT_EQ(asOpened.Length(), 10u);
  EXPECT_EQ(asOpened.HeldBytes(), heldAtOpen);
  EXPECT_EQ(ReadAll(asOpened, 4), "0123456789");
  std::string buffer(6, 'x');
  EXPECT_EQ(asOpened.ReadAt(7, buffer.data(), buffer.size()), 3u);
  EXPECT_EQ(buffer, std::string("789\0\0\0", 6));
  EXPECT_EQ(asOpened.ReadAt(12, buffer.data(), buffer.size()), 0u);
  EXPECT_EQ(buffer, std::string(6, '\0'));
  EXPECT_FALSE(asOpened.ReadFailed());
  EXPECT_EQ(asOpened.DataEnd(3), 10u);
  EXPECT_EQ(ReadAll(text, 64), "a\nb\r");
}

// While a file is pinned, every open of it as it was takes the pinned length, whenever it is
// made; a second pin keeps the first, and once the pin goes, opens see the file as it is.
TEST(FileReadWrite, APinnedFileIsReadAsItWasWhenPinned) {
  ScratchFolder folder;
  WriteFileBytes(folder / "input", "0123456789");
  const auto append = [&](const std::string& bytes) {
    File appender;
    ASSERT_TRUE(appender.Open(folder / "input", OpenMode::kReadWrite));
    ASSERT_TRUE(appender.Seek(appender.Length()));
    ASSERT_TRUE(appender.Write(bytes));
  };
  const auto lengthAsOpened = [&] {
    File file;
    EXPECT_TRUE(file.Open(folder / "input", OpenMode::kReadAsOpened));
    return std::pair(file.Length(), ReadAll(file, 7));
  };
  {
    const PinnedLength pin(folder / "input");
    append("abc");
    {
      const PinnedLength again(folder / "input");
      append("def");
      EXPECT_EQ(lengthAsOpened(), std::pair(std::uint64_t{10}, std::string("0123456789")));
    }
    EXPECT_EQ(lengthAsOpened(), std::pair(std::uint64_t{10}, std::string("0123456789")));
    EXPECT_EQ(FileSizeAt(folder / "input"), 16u);
  }
  EXPECT_EQ(lengthAsOpened(), std::pair(std::uint64_t{16}, std::string("0123456789abcdef")));
  // Nothing to pin: no error, and no other file is touched.
  const PinnedLength missing(folder / "missing");
  EXPECT_EQ(lengthAsOpened().first, 16u);
}

// Holes take no room: what a file holds counts its data alone, never more than its length, and
// the end of a run of data is where the next hole starts. On a disk known to keep holes.
TEST(FileReadWrite, HeldBytesAndDataEndGoByTheHoles) {
  constexpr std::uint64_t kMiB = 1024 * 1024;
  test_support::TmpfsMount disk(16 * kMiB);
  ASSERT_TRUE(disk.Mounted());
  WriteFileBytes(disk / "dense", std::string(10000, 'd'));
  WriteFileBytes(disk / "sparse", "");
  {
    File writer;
    ASSERT_TRUE(writer.Open(disk / "sparse", OpenMode::kReadWrite));
    ASSERT_TRUE(writer.Seek(kMiB));
    ASSERT_TRUE(writer.Write("data"));
  }
  test_support::AppendHole(disk / "sparse", 3 * kMiB);

  for (const OpenMode mode : {OpenMode::kRead, OpenMode::kReadAsOpened}) {
    File dense;
    File sparse;
    ASSERT_TRUE(dense.Open(disk / "dense", mode));
    ASSERT_TRUE(sparse.Open(disk / "sparse", mode));
    EXPECT_EQ(dense.HeldBytes(), 10000u);
    EXPECT_GE(sparse.HeldBytes(), 4u);
    EXPECT_LE(sparse.HeldBytes(), 64u * 1024);
    EXPECT_EQ(sparse.Length(), 4 * kMiB + 4);

    ASSERT_TRUE(sparse.Seek(9));
    EXPECT_EQ(sparse.DataEnd(0), 0u);
    EXPECT_GT(sparse.DataEnd(kMiB), kMiB + 3);
    EXPECT_LE(sparse.DataEnd(kMiB), kMiB + 64 * 1024);
    EXPECT_EQ(sparse.DataEnd(2 * kMiB), 2 * kMiB);
    EXPECT_EQ(sparse.DataEnd(9 * kMiB), 9 * kMiB);
    EXPECT_EQ(dense.DataEnd(5), 10000u);
    // A span wholly in the hole before the data, or in the one at the end, may go unread; one
    // that reaches the data, or an empty one, may not.
    EXPECT_TRUE(sparse.WithinHole(0, kMiB));
    EXPECT_FALSE(sparse.WithinHole(0, kMiB + 1));
    EXPECT_FALSE(sparse.WithinHole(0, 0));
    EXPECT_TRUE(sparse.WithinHole(2 * kMiB, 64 * 1024));
    EXPECT_FALSE(dense.WithinHole(0, 100));
    EXPECT_EQ(sparse.Position(), 9u);
  }
  File closed;
  EXPECT_EQ(closed.HeldBytes(), 0u);
}

// The process's own memory through its /proc file stands in for a failing device: a mapped page
// reads, the unmapped page behind it fails with an I/O error.
TEST(FileReadWrite, AFailedReadIsToldApartFromTheEnd) {
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  void* pages =
      ::mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  std::memset(pages, 'm', page);
  ASSERT_EQ(::munmap(static_cast<char*>(pages) + page, page), 0);
  const auto address = reinterpret_cast<std::uintptr_t>(pages);

  File memory;
  ASSERT_TRUE(memory.Open("/proc/self/mem", OpenMode::kRead));
  EXPECT_FALSE(memory.ReadFailed());
  std::string buffer(2 * page, 'x');
  EXPECT_EQ(memory.ReadAt(address, buffer.data(), buffer.size()), page);
  EXPECT_EQ(buffer, std::string(page, 'm') + std::string(page, '\0'));
  EXPECT_TRUE(memory.ReadFailed());
  // Opening anew starts clean.
  ASSERT_TRUE(memory.Open("/proc/self/mem", OpenMode::kRead));
  EXPECT_FALSE(memory.ReadFailed());
  ::munmap(pages, page);

  ScratchFolder folder;
  WriteFileBytes(folder / "a.txt", "a\r\nb\r");
  for (const FileType type : {FileType::kBinary, FileType::kText}) {
    File file;
    ASSERT_TRUE(file.Open(folder / "a.txt", OpenMode::kRead, type));
    ReadAll(file, 2);
    EXPECT_EQ(file.ReadAt(100, buffer.data(), buffer.size()), 0u);
    EXPECT_FALSE(file.ReadFailed());
  }
}

TEST(FileReadWrite, WritingPastTheEndGrowsTheFile) {
  ScratchFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a.bin", OpenMode::kCreateReadWrite));
  ASSERT_TRUE(file.Seek(4));
  ASSERT_TRUE(file.Write("x"));
  EXPECT_EQ(file.Length(), 5u);
  file.Close();
  EXPECT_EQ(ReadFileBytes(folder / "a.bin"), std::string("\0\0\0\0x", 5));
}

TEST(FileTextMode, LineFeedsAreWrittenAsCarriageReturnLineFeed) {
  ScratchFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a.txt", OpenMode::kCreateReadWrite, FileType::kText));
  ASSERT_TRUE(file.Write("one\ntwo\r\n\n"));
  file.Close();
  EXPECT_EQ(ReadFileBytes(folder / "a.txt"), "one\r\ntwo\r\r\n\r\n");
}

TEST(FileTextMode, LongTextCrossesTheTranslationWindowIntact) {
  ScratchFolder folder;
  std::string text;
  for (int i = 0; i < 50000; ++i) {
    text += "ab\n";
  }
  std::string expected;
  for (int i = 0; i < 50000; ++i) {
    expected += "ab\r\n";
  }
  File file;
  ASSERT_TRUE(file.Open(folder / "a.txt", OpenMode::kCreateReadWrite, FileType::kText));
  ASSERT_TRUE(file.Write(text));
  file.Close();
  EXPECT_EQ(ReadFileBytes(folder / "a.txt"), expected);
}

TEST(FileTextMode, LinesCutByTheTranslationWindowAndTextWithoutLineFeedsStayIntact) {
  constexpr std::size_t kWindow = 64 * 1024;
  std::vector<std::string> texts;
  // A line feed just before, at and after the window's last byte, and text without any.
  for (std::size_t length = kWindow - 3; length <= kWindow + 1; ++length) {
    texts.push_back(std::string(length, 'x') + "\ny\n\nz");
  }
  texts.push_back(std::string(3 * kWindow + 5, 'x'));
  ScratchFolder folder;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    File file;
    ASSERT_TRUE(file.Open(folder / "a.txt", OpenMode::kCreateReadWrite, FileType::kText));
    ASSERT_TRUE(file.Write(text));
    file.Close();
    std::string expected;
    for (const char c : text) {
      expected += c == '\n' ? "\r\n" : std::string(1, c);
    }
    EXPECT_EQ(ReadFileBytes(folder / "a.txt"), expected);
  }
}

TEST(FileTextMode, ReadingJoinsCarriageReturnLineFeedEvenAcrossReads) {
  ScratchFolder folder;
  WriteFileBytes(folder / "a.txt", "a\r\nb\rc\r\r\n\r");
  // Windows of every size put the pair on a read boundary somewhere.
  for (std::size_t window = 1; window <= 12; ++window) {
    File file;
    ASSERT_TRUE(file.Open(folder / "a.txt", OpenMode::kRead, FileType::kText));
    EXPECT_EQ(ReadAll(file, window), "a\nb\rc\r\n\r") << "window " << window;
  }
}

TEST(FileReadWrite, AFullDiskIsReportedAsAFailedWrite) {
  ScratchFolder folder;
  File file;
  ASSERT_TRUE(file.Open(folder / "a.bin", OpenMode::kCreateReadWrite));
  // A file size limit stands in for a disk that fills up.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
  rlimit limited = previous;
  limited.rlim_cur = 1000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::string block(4000, 'x');
  const bool written = file.Write(block);
  ::setrlimit(RLIMIT_FSIZE, &previous);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(file.Length(), 1000u);
}

TEST(FileOwnership, MovingHandsTheOpenFileOver) {
  ScratchFolder folder;
  WriteFileBytes(folder / "a.bin", "abc");
  File first;
  ASSERT_TRUE(first.Open(folder / "a.bin", OpenMode::kRead));
  File second(std::move(first));
  EXPECT_FALSE(first.IsOpen());  // NOLINT(bugprone-use-after-move): the moved-from state is defined
  ASSERT_TRUE(second.IsOpen());
  File third;
  third = std::move(second);
  char buffer[3] = {};
  EXPECT_EQ(third.Read(buffer, 3), 3u);
}

}  // namespace
}  // namespace wexolt::platform
