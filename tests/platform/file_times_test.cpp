/*
 * Checks the conversions between Unix seconds and packed DOS date and time fields, which are made
 * in the process's local time zone. It also checks the helpers that read a path's status and set
 * its modification time without following links. ScopedTimeZone switches the zone for each case,
 * so a conversion that cached the zone or ignored summer time would fail. SetTimes and ModifiedOf
 * give the tests their own utimensat and lstat view of a path to compare against.
 */
#include "platform/file_times.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "support/scoped_time_zone.h"
#include "support/scratch_folder.h"

namespace wexolt::platform {
namespace {

using test_support::ScopedTimeZone;
using test_support::ScratchFolder;
using test_support::WriteFileBytes;

// Sets a path's access and modification times apart, without following a link.
void SetTimes(const std::string& path, std::int64_t accessed, std::int64_t modified) {
  // Zeroed, so both nanosecond fields stay 0 and only whole seconds are set. Index 0 is the access
  // time and index 1 the modification time. AT_SYMLINK_NOFOLLOW changes the link itself, which the
  // link checks below rely on.
  struct timespec times[2] = {};
  times[0].tv_sec = static_cast<std::time_t>(accessed);
  times[1].tv_sec = static_cast<std::time_t>(modified);
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

std::int64_t ModifiedOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mtim.tv_sec;
}

// date is (year - 1980) << 9 | month << 5 | day, and time is hour << 11 | minute << 5 | seconds /
// 2. For the first moment, (41 << 9) | (3 << 5) | 4 = 21092, which is 2021-03-04.
struct LocalMoment {
  const char* zone;
  std::int64_t unixSeconds;
  std::uint16_t date;
  std::uint16_t time;
};

// The zones change from case to case inside one process, as a zone read once and kept would
// show; half-hour offsets and summer time would show a conversion made in UTC or without DST.
constexpr LocalMoment kLocalMoments[] = {
    {"UTC0", 1614834368, 21092, (5 << 11) | (6 << 5) | 4},     // 2021-03-04 05:06:08
    {"XST-05:30", 1614834368, 21092, 21636},                   // 10:36:08 local
    {"CET-1CEST,M3.5.0,M10.5.0/3", 1625140800, 21217, 28672},  // 2021-07-01 14:00 summer
    {"CET-1CEST,M3.5.0,M10.5.0/3", 1610712000, 21039, 26624},  // 2021-01-15 13:00 winter
    {"XST-05:30", 315529200, 33, (4 << 11) | (30 << 5)},       // 1980 already, locally
};

TEST(DosDateTime, RoundTripsInLocalTime) {
  for (const LocalMoment& moment : kLocalMoments) {
    SCOPED_TRACE(std::string(moment.zone) + " " + std::to_string(moment.unixSeconds));
    // The zone is set before converting and held for the whole case, so both directions use the
    // same zone.
    ScopedTimeZone zone(moment.zone);
    const DosDateTime dos = ToDosDateTime(moment.unixSeconds);
    EXPECT_EQ(dos.date, moment.date);
    EXPECT_EQ(dos.time, moment.time);
    // The round trip returns the same seconds because every listed moment falls on an even second.
    EXPECT_EQ(FromDosDateTime(dos), moment.unixSeconds);
  }
}

TEST(DosDateTime, OddSecondsRoundDownToTheTwoSecondStep) {
  ScopedTimeZone zone("XST-05:30");
  // At +05:30 the odd second 09 of 10:36:09 halves to 4, giving (10 << 11) | (36 << 5) | 4 =
  // 21636. Converting back yields 1614834368, one second earlier.
  const DosDateTime dos = ToDosDateTime(1614834369);
  EXPECT_EQ(dos.time, 21636);
  EXPECT_EQ(FromDosDateTime(dos), 1614834368);
}

TEST(DosDateTime, MomentsOutsideTheDosYearsArePinnedToTheEnds) {
  ScopedTimeZone zone("UTC0");
  // Year offset 0, month 1, day 1, with time 0.
  constexpr std::uint16_t kFirstDate = (1 << 5) | 1;  // 1980-01-01 00:00:00
  constexpr std::uint16_t kLastDate = (127 << 9) | (12 << 5) | 31;
  // 29 two-second steps make 58 seconds, and year offset 127 is 2107, the largest value the
  // seven-bit year field holds.
  constexpr std::uint16_t kLastTime = (23 << 11) | (59 << 5) | 29;  // 2107-12-31 23:59:58
  // In UTC, 315529200 is an hour before 1980 and is pinned to the first moment. The same instant
  // at +05:30 in the round-trip table is already 1980 locally. The int64 extremes must also land
  // on the ends.
  const struct {
    std::int64_t unixSeconds;
    std::uint16_t date;
    std::uint16_t time;
  } cases[] = {
      {0, kFirstDate, 0},
      {315529200, kFirstDate, 0},  // 1979-12-31 23:00
      {315532800, kFirstDate, 0},  // 1980-01-01 00:00, the first moment itself
      {-1, kFirstDate, 0},
      {std::numeric_limits<std::int64_t>::min(), kFirstDate, 0},
      {7258118400, kLastDate, kLastTime},  // 2200-01-01
      {std::numeric_limits<std::int64_t>::max(), kLastDate, kLastTime},
  };
  for (const auto& moment : cases) {
    SCOPED_TRACE(moment.unixSeconds);
    const DosDateTime dos = ToDosDateTime(moment.unixSeconds);
    EXPECT_EQ(dos.date, moment.date);
    EXPECT_EQ(dos.time, moment.time);
  }
}

// Fields that match no calendar moment give nullopt instead of being rolled over into the next day
// or month. Year offset 41 is 2021, not a leap year, so 29 February is refused. "second 60" is the
// raw value 30, which doubles to 60.
TEST(DosDateTime, FieldsThatNameNoRealMomentGiveNothing) {
  ScopedTimeZone zone("UTC0");
  const struct {
    const char* what;
    std::uint16_t date;
    std::uint16_t time;
  } invalid[] = {
      {"month 0", (41 << 9) | (0 << 5) | 1, 0},
      {"month 13", (41 << 9) | (13 << 5) | 1, 0},
      {"day 0", (41 << 9) | (1 << 5) | 0, 0},
      {"31 April", (41 << 9) | (4 << 5) | 31, 0},
      {"29 February 2021", (41 << 9) | (2 << 5) | 29, 0},
      {"hour 24", (41 << 9) | (1 << 5) | 1, 24 << 11},
      {"minute 60", (41 << 9) | (1 << 5) | 1, 60 << 5},
      {"second 60", (41 << 9) | (1 << 5) | 1, 30},
  };
  for (const auto& fields : invalid) {
    SCOPED_TRACE(fields.what);
    EXPECT_EQ(FromDosDateTime({fields.date, fields.time}), std::nullopt);
  }
  // The last moment of a leap day is real.
  EXPECT_EQ(FromDosDateTime({(40 << 9) | (2 << 5) | 29, (23 << 11) | (59 << 5) | 29}), 1583020798);
}

TEST(FileStatus, GivesTheTimesAndModeOfTheFileOrLinkItself) {
  ScratchFolder folder;
  const std::string path = folder / "file";
  // Taken before the file is made. The birth-time check allows one second below it, because times
  // are compared in whole seconds.
  const std::int64_t beforeCreation = static_cast<std::int64_t>(std::time(nullptr));
  WriteFileBytes(path, "x");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  SetTimes(path, 1073741824, 1000000000);

  const std::optional<FileStatus> status = ReadFileStatus(path);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->modified, 1000000000);
  EXPECT_EQ(status->accessed, 1073741824);
  // The mode carries the file-type bits as well as the permissions.
  EXPECT_EQ(status->mode, static_cast<std::uint32_t>(S_IFREG | 0640));
  // The birth time is now where the file system keeps one; otherwise the modification time.
  EXPECT_TRUE(status->created == status->modified || status->created >= beforeCreation - 1)
      << status->created;

  const std::string link = folder / "link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  // Only the link's times change here, so a modified time of 1200000000 proves that ReadFileStatus
  // reads the link and not its target.
  SetTimes(link, 1100000000, 1200000000);
  const std::optional<FileStatus> linkStatus = ReadFileStatus(link);
  ASSERT_TRUE(linkStatus.has_value());
  EXPECT_TRUE(S_ISLNK(linkStatus->mode));
  EXPECT_EQ(linkStatus->modified, 1200000000);

  // A missing path and the empty path both give nullopt rather than a zeroed status.
  EXPECT_EQ(ReadFileStatus(folder / "missing"), std::nullopt);
  EXPECT_EQ(ReadFileStatus(""), std::nullopt);
}

TEST(FileModificationTime, SetsTheFileAndNeverALinksTarget) {
  ScratchFolder folder;
  const std::string path = folder / "file";
  WriteFileBytes(path, "x");
  EXPECT_TRUE(SetFileModificationTime(path, 1000000000));
  EXPECT_EQ(ModifiedOf(path), 1000000000);

  const std::string link = folder / "link";
  ASSERT_EQ(::symlink(path.c_str(), link.c_str()), 0);
  // Setting the time through a link changes the link's own time, and the target keeps 1000000000.
  EXPECT_TRUE(SetFileModificationTime(link, 1200000000));
  EXPECT_EQ(ModifiedOf(link), 1200000000);
  EXPECT_EQ(ModifiedOf(path), 1000000000);

  // A missing path reports failure.
  EXPECT_FALSE(SetFileModificationTime(folder / "missing", 1000000000));
}

}  // namespace
}  // namespace wexolt::platform
