/*
 * Finds or creates the per-user settings folder: an absolute XDG_CONFIG_HOME wins, otherwise HOME
 * plus ".config". A relative or unset value is passed over, and failing both gives "".
 */
#include "ui/program_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace wexolt {

namespace {

// Creates the folder owner-only; an existing entry passes only if lstat sees a real directory, so
// a file or symlink there fails.
bool MakePrivateFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  }
  return false;
}

}  // namespace

std::string SettingsFolder() {
  std::string base;
  if (const char* configHome = std::getenv("XDG_CONFIG_HOME");
      configHome != nullptr && configHome[0] == '/') {
    base = configHome;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    base = std::string(home) + "/.config";
    if (!MakePrivateFolder(base)) {
      return {};
    }
  } else {
    return {};
  }
  const std::string folder = base + "/wexolt-for-word/";
  // mkdir gets the path without its trailing slash, while the returned value keeps it.
  return MakePrivateFolder(folder.substr(0, folder.size() - 1)) ? folder : std::string();
}

std::string SettingsFilePath(const std::string& settingsFolder) {
  return settingsFolder + "settings.ini";
}

}  // namespace wexolt
