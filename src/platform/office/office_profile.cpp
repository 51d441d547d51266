#include "platform/office/office_profile.h"

#include <rtl/digest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/file_system.h"
#include "platform/office/office_leftovers.h"
#include "platform/office/uno_connection.h"
#include "platform/path_text.h"

namespace wexolt::platform::office {

namespace {

// More than one program instance, its tests included, ever runs at once.
constexpr int kMaxSlots = 32;

struct Setting {
  const char* path;
  const char* name;
  const char* type;
  const char* value;
};

constexpr Setting kSeedSettings[] = {
    // Hostile documents: no macros, no content from outside the document.
    {"/org.openoffice.Office.Common/Security/Scripting", "MacroSecurityLevel", "int", "3"},
    {"/org.openoffice.Office.Common/Security/Scripting", "DisableMacrosExecution", "boolean", "true"},
    {"/org.openoffice.Office.Common/Security/Scripting", "BlockUntrustedRefererLinks", "boolean", "true"},
    {"/org.openoffice.Office.Common/Security/Scripting", "CheckStoredLinks", "boolean", "true"},
    // Links in Writer documents and fields are never updated on load (0 always, 1 ask, 2 never).
    {"/org.openoffice.Office.Writer/Content/Update", "Link", "int", "2"},
    {"/org.openoffice.Office.Writer/Content/Update", "Field", "boolean", "false"},
    {"/org.openoffice.Office.Writer/Content/Update", "Chart", "boolean", "false"},
    // No lock files beside the documents it opens or saves, nor locks on them: the files are ours
    // alone, and a lock file outlives an office that is killed.
    {"/org.openoffice.Office.Common/Misc", "UseLocking", "boolean", "false"},
    {"/org.openoffice.Office.Common/Misc", "UseDocumentOOoLockFile", "boolean", "false"},
    {"/org.openoffice.Office.Common/Misc", "UseDocumentSystemFileLocking", "boolean", "false"},
    // No first-start work, tips, recovery or backup files.
    {"/org.openoffice.Setup/Office", "FirstStartWizardCompleted", "boolean", "true"},
    {"/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", "boolean", "false"},
    {"/org.openoffice.Office.Common/Misc", "FirstRun", "boolean", "false"},
    {"/org.openoffice.Office.Common/Save/Document", "CreateBackup", "boolean", "false"},
    {"/org.openoffice.Office.Recovery/AutoSave", "Enabled", "boolean", "false"},
    {"/org.openoffice.Office.Recovery/RecoveryInfo", "Enabled", "boolean", "false"},
    {"/org.openoffice.Office.Common/Load", "ShowOfficeUpdateDialog", "boolean", "false"},
    // The office takes a version above this one for an upgrade and then runs seconds of
    // graphics tests on every start, as a hidden office never records the version it saw.
    {"/org.openoffice.Setup/Product", "ooSetupLastVersion", "string", "99.9"},
};

// Every filter fetches a linked picture or an included file through the office's content
// providers; without the ones that reach the network, a link to http, https, WebDAV, FTP or a
// document-management server leads nowhere.
constexpr const char* kContentProviderSet =
    "/org.openoffice.ucb.Configuration/ContentProviders/Local/SecondaryKeys/Office/ProviderData";
constexpr const char* kNetworkContentProviders[] = {
    "Provider3",    // http
    "Provider4",    // vnd.sun.star.webdav
    "Provider4a",   // webdav
    "Provider6",    // ftp
    "Provider12",   // https
    "Provider12a",  // vnd.sun.star.webdavs
    "Provider12b",  // webdavs
    "Provider43",   // vnd.libreoffice.cmis
};

// The whole of a file of ours that holds a few kilobytes; empty when it cannot be read.
std::string ReadSmallFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

bool MakeFolder(const std::string& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
}

std::string SlotFolder(const std::string& rootFolder, int slot) {
  return rootFolder + "slot-" + std::to_string(slot);
}

// The descriptor of the slot's lock file, locked by it; -1 when the file cannot be opened (made,
// with O_CREAT among the flags) or another process holds the lock.
int LockSlot(const std::string& folder, int openFlags) {
  const std::string lockPath = folder + ".lock";
  const int descriptor =
      ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | openFlags, 0600);
  if (descriptor >= 0 && ::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

std::string SeedSettings() {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\" "
      "xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n";
  for (const Setting& setting : kSeedSettings) {
    text += std::string("<item oor:path=\"") + setting.path + "\"><prop oor:name=\"" +
            setting.name + "\" oor:op=\"fuse\" oor:type=\"xs:" + setting.type + "\"><value>" +
            setting.value + "</value></prop></item>\n";
  }
  for (const char* provider : kNetworkContentProviders) {
    text += std::string("<item oor:path=\"") + kContentProviderSet + "\"><node oor:name=\"" +
            provider + "\" oor:op=\"remove\"/></item>\n";
  }
  return text + "</oor:items>\n";
}

void ProfileSlot::ForEachUnusedFolder(const std::string& root,
                                      const std::function<void(const std::string&)>& visit) {
  const std::string rootFolder = WithTrailingSeparator(root);
  for (int slot = 0; slot < kMaxSlots; ++slot) {
    const std::string folder = SlotFolder(rootFolder, slot);
    // A slot that has no lock file has never been taken.
    const int descriptor = LockSlot(folder, 0);
    if (descriptor >= 0) {
      visit(folder);
      ::close(descriptor);
    }
  }
}

std::optional<ProfileSlot> ProfileSlot::Acquire(const std::string& root) {
  const std::string rootFolder = WithTrailingSeparator(root);
  if (root.empty() || !MakeFolder(rootFolder)) {
    return std::nullopt;
  }
  for (int slot = 0; slot < kMaxSlots; ++slot) {
    const std::string folder = SlotFolder(rootFolder, slot);
    const int descriptor = LockSlot(folder, O_CREAT);
    if (descriptor < 0) {
      continue;
    }
    const std::string userFolder = folder + "/user";
    const std::string settingsPath = userFolder + "/registrymodifications.xcu";
    if (!MakeFolder(folder) || !MakeFolder(userFolder)) {
      ::close(descriptor);
      continue;
    }
    // Once the office has started on the profile it keeps these settings in the same file; a
    // profile seeded with other settings starts again from ours.
    const std::string seed = SeedSettings();
    const std::string seedCopyPath = folder + "/seed.xcu";
    if (!PathExists(settingsPath) || ReadSmallFile(seedCopyPath) != seed) {
      std::ofstream settings(settingsPath, std::ios::binary | std::ios::trunc);
      settings << seed;
      std::ofstream seedCopy(seedCopyPath, std::ios::binary | std::ios::trunc);
      seedCopy << seed;
    }
    return ProfileSlot(folder, descriptor);
  }
  return std::nullopt;
}

ProfileSlot::ProfileSlot(ProfileSlot&& other) noexcept
    : folder_(std::move(other.folder_)), lockDescriptor_(std::exchange(other.lockDescriptor_, -1)) {}

ProfileSlot::~ProfileSlot() {
  if (lockDescriptor_ >= 0) {
    ::close(lockDescriptor_);
  }
}

std::string SingleInstancePipeName(const std::string& profileFolder) {
  // The office names it after an MD5 digest of its profile's URL in UTF-16, each byte in hex
  // without leading zeros.
  const ::rtl::OUString url = FileUrl(profileFolder);
  std::array<sal_uInt8, RTL_DIGEST_LENGTH_MD5> digest{};
  const auto urlBytes = static_cast<std::size_t>(url.getLength()) * sizeof(sal_Unicode);
  rtl_digest_MD5(url.getStr(), static_cast<sal_uInt32>(urlBytes), digest.data(), digest.size());
  std::string name = "SingleOfficeIPC_";
  for (const sal_uInt8 byte : digest) {
    std::array<char, 4> hex{};
    std::snprintf(hex.data(), hex.size(), "%x", static_cast<unsigned>(byte));
    name += hex.data();
  }
  return name;
}

void RemoveLeftSingleInstanceSockets(const std::string& profileRoot) {
  ProfileSlot::ForEachUnusedFolder(profileRoot, [](const std::string& folder) {
    RemoveOwnSocket(OfficePipeSocketPath(SingleInstancePipeName(folder)));
  });
}

}  // namespace wexolt::platform::office
