#include "platform/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <string>

namespace wexolt::platform {

namespace {

constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

constexpr DosDateTime kFirstDosMoment{static_cast<std::uint16_t>((1 << 5) | 1), 0};
constexpr DosDateTime kLastDosMoment{
    static_cast<std::uint16_t>(((kLastDosYear - kFirstDosYear) << 9) | (12 << 5) | 31),
    static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29)};

// The system call that knows the birth time may be missing or refused (old kernels, sandboxes);
// plain lstat still gives everything else.
std::optional<FileStatus> ReadStatusWithoutBirthTime(const std::string& path) {
  struct stat facts {};
  if (::lstat(path.c_str(), &facts) != 0) {
    return std::nullopt;
  }
  FileStatus status;
  status.modified = facts.st_mtim.tv_sec;
  status.accessed = facts.st_atim.tv_sec;
  status.created = status.modified;
  status.mode = facts.st_mode;
  return status;
}

}  // namespace

DosDateTime ToDosDateTime(std::int64_t unixSeconds) {
  const std::time_t moment = static_cast<std::time_t>(unixSeconds);
  // localtime_r keeps the zone it first read; tzset picks up a changed TZ, as mktime does.
  ::tzset();
  std::tm local{};
  if (::localtime_r(&moment, &local) == nullptr) {
    // Only moments whose year does not fit the calendar's fields fail.
    return unixSeconds < 0 ? kFirstDosMoment : kLastDosMoment;
  }
  const long long year = static_cast<long long>(local.tm_year) + 1900;
  if (year < kFirstDosYear) {
    return kFirstDosMoment;
  }
  if (year > kLastDosYear) {
    return kLastDosMoment;
  }
  DosDateTime dos;
  dos.date = static_cast<std::uint16_t>(((year - kFirstDosYear) << 9) | ((local.tm_mon + 1) << 5) |
                                        local.tm_mday);
  // A leap second rounds down into the last even second of the minute.
  const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  dos.time =
      static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
  return dos;
}

std::optional<std::int64_t> FromDosDateTime(DosDateTime dos) {
  std::tm local{};
  local.tm_year = (dos.date >> 9) + kFirstDosYear - 1900;
  local.tm_mon = ((dos.date >> 5) & 0x0F) - 1;
  local.tm_mday = dos.date & 0x1F;
  local.tm_hour = dos.time >> 11;
  local.tm_min = (dos.time >> 5) & 0x3F;
  local.tm_sec = (dos.time & 0x1F) * 2;
  local.tm_isdst = -1;
  if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 ||
      local.tm_min > 59 || local.tm_sec > 59) {
    return std::nullopt;
  }
  const std::tm asked = local;
  const std::time_t moment = std::mktime(&local);
  // mktime moves 31 April on to 1 May; such a date names no moment.
  if (moment == static_cast<std::time_t>(-1) || local.tm_mday != asked.tm_mday ||
      local.tm_mon != asked.tm_mon) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(moment);
}

std::optional<FileStatus> ReadFileStatus(std::string_view path) {
  const std::string text(path);
  struct statx facts {};
  if (::statx(AT_FDCWD, text.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME,
              &facts) != 0) {
    if (errno == ENOSYS || errno == EPERM) {
      return ReadStatusWithoutBirthTime(text);
    }
    return std::nullopt;
  }
  FileStatus status;
  status.modified = facts.stx_mtime.tv_sec;
  status.accessed = facts.stx_atime.tv_sec;
  status.created = (facts.stx_mask & STATX_BTIME) != 0 ? facts.stx_btime.tv_sec : status.modified;
  status.mode = facts.stx_mode;
  return status;
}

bool SetFileModificationTime(std::string_view path, std::int64_t unixSeconds) {
  const std::string text(path);
  struct timespec times[2] = {};
  times[0].tv_sec = static_cast<std::time_t>(unixSeconds);
  times[1].tv_sec = static_cast<std::time_t>(unixSeconds);
  return ::utimensat(AT_FDCWD, text.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace wexolt::platform
