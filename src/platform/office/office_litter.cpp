#include "platform/office/office_litter.h"

#include <rtl/digest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/office/office_profile.h"
#include "platform/office/uno_connection.h"
#include "platform/office_leftovers.h"
#include "platform/temp_folder.h"

namespace wexolt::platform::office {

std::string SingleInstancePipeName(const std::string& profileFolder) {
  // The office names it after an MD5 digest of its profile's URL in UTF-16, each byte in hex
  // without leading zeros.
  const ::rtl::OUString url = FileUrl(profileFolder);
  std::array<sal_uInt8, RTL_DIGEST_LENGTH_MD5> digest{};
  rtl_digest_MD5(url.getStr(), static_cast<sal_uInt32>(static_cast<std::size_t>(url.getLength()) * sizeof(sal_Unicode)),
                 digest.data(), digest.size());
  std::string name = "SingleOfficeIPC_";
  for (const sal_uInt8 byte : digest) {
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), "%x", static_cast<unsigned>(byte));
    name += hex.data();
  }
  return name;
}

SessionLitter::SessionLitter(const std::string& pipeName, const std::string& profileFolder)
    : sockets_{OfficePipeSocketPath(pipeName),
               OfficePipeSocketPath(SingleInstancePipeName(profileFolder))} {
  const std::string scratch = GetPrivateTempFolder();
  if (scratch.empty()) {
    return;
  }
  std::error_code error;
  const std::string folder = scratch + std::string(kOfficeTempFolderPrefix) + pipeName;
  if (std::filesystem::create_directory(folder, error)) {
    tempFolder_ = folder;
  }
}

SessionLitter::SessionLitter(SessionLitter&& other) noexcept
    : tempFolder_(std::exchange(other.tempFolder_, {})),
      sockets_(std::exchange(other.sockets_, {})) {}

SessionLitter::~SessionLitter() {
  std::error_code error;
  if (!tempFolder_.empty()) {
    std::filesystem::remove_all(tempFolder_, error);
  }
  for (const std::string& socket : sockets_) {
    RemoveOwnSocket(socket);
  }
}

void RemoveLeftSingleInstanceSockets(const std::string& profileRoot) {
  for (const std::string& folder : ProfileSlot::UnusedFolders(profileRoot)) {
    RemoveOwnSocket(OfficePipeSocketPath(SingleInstancePipeName(folder)));
  }
}

std::vector<std::string> SessionLitter::Environment() const {
  if (tempFolder_.empty()) {
    return {};
  }
  // The libraries below the office keep caches and settings in the user's home and XDG folders,
  // and GLib's settings in dconf's database there: all go to the session's folder, and the
  // settings stay in memory. An empty dconf profile gives the office's own dconf layer nothing
  // to open.
  return {"TMPDIR=" + tempFolder_,
          "TMP=" + tempFolder_,
          "TEMP=" + tempFolder_,
          "HOME=" + tempFolder_,
          "XDG_CONFIG_HOME=" + tempFolder_ + "/config",
          "XDG_CACHE_HOME=" + tempFolder_ + "/cache",
          "XDG_DATA_HOME=" + tempFolder_ + "/data",
          "XDG_STATE_HOME=" + tempFolder_ + "/state",
          "XDG_RUNTIME_DIR=" + tempFolder_,
          "GSETTINGS_BACKEND=memory",
          "DCONF_PROFILE=/dev/null"};
}

}  // namespace wexolt::platform::office
