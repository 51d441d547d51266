#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace wexolt::platform {

// The date and time fields of zip headers (MS-DOS format, two-second steps, local time).
struct DosDateTime {
  std::uint16_t date = 0;
  std::uint16_t time = 0;
};

// A moment (seconds since 1970 UTC) as DOS fields in local time, in the zone TZ names at the
// time of the call. Moments before 1980 give 1980-01-01 00:00:00, moments after 2107 give
// 2107-12-31 23:59:58.
DosDateTime ToDosDateTime(std::int64_t unixSeconds);

// DOS fields read in local time; empty when they name no real date (month 0, day 31 in April).
std::optional<std::int64_t> FromDosDateTime(DosDateTime dos);

// What the re-zip records of a file, read without following a symbolic link.
struct FileStatus {
  std::int64_t modified = 0;  // seconds since 1970 UTC
  std::int64_t accessed = 0;
  std::int64_t created = 0;  // the birth time where the file system keeps one, else modified
  std::uint32_t mode = 0;    // file type and permission bits
};
std::optional<FileStatus> ReadFileStatus(std::string_view path);

// Sets a file's modification and access times; false when they could not be set.
bool SetFileModificationTime(std::string_view path, std::int64_t unixSeconds);

}  // namespace wexolt::platform
