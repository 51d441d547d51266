#include "platform/office/office_litter.h"

#include <rtl/digest.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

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
    // Only a socket: a file of that name that is anything else is not the office's.
    if (std::filesystem::is_socket(std::filesystem::symlink_status(socket, error))) {
      std::filesystem::remove(socket, error);
    }
  }
}

std::vector<std::string> SessionLitter::Environment() const {
  if (tempFolder_.empty()) {
    return {};
  }
  return {"TMPDIR=" + tempFolder_, "TMP=" + tempFolder_, "TEMP=" + tempFolder_};
}

}  // namespace wexolt::platform::office
