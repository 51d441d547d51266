#include "platform/office/office_leftovers.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>
#include <utility>

#include "platform/file_system.h"
#include "platform/folder_tree.h"
#include "platform/temp_folder.h"

namespace wexolt::platform::office {

namespace {

// Where the office's runtime puts the sockets of its named pipes, whatever its environment says.
constexpr std::string_view kPipeFolder = "/tmp/";
constexpr std::string_view kPipeSocketPrefix = "OSL_PIPE_";

std::string PipeSocketPrefix() {
  return std::string(kPipeSocketPrefix) + std::to_string(::getuid()) + "_";
}

// Whether the name is the prefix and one of our pipe names whose starting process has ended.
bool IsLeftBehind(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) {
    return false;
  }
  name.remove_prefix(prefix.size());
  if (!name.starts_with(kOfficePipePrefix)) {
    return false;
  }
  name.remove_prefix(kOfficePipePrefix.size());
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') {
    return false;
  }
  // A process of another user answers that it may not be signalled: it runs.
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// The office's lock file beside a document it opened: ".~lock." and the document's name and "#".
// Offices of ours no longer make them; those of earlier runs go.
bool IsDocumentLockFile(std::string_view name) {
  return name.starts_with(".~lock.") && name.ends_with('#');
}

}  // namespace

std::string OfficePipeSocketPath(std::string_view pipeName) {
  return std::string(kPipeFolder) + PipeSocketPrefix() + std::string(pipeName);
}

void RemoveOwnSocket(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode) &&
      status.st_uid == ::getuid()) {
    ::unlink(path.c_str());
  }
}

SessionLeftovers::SessionLeftovers(const std::string& pipeName, const std::string& profilePipeName)
    : sockets_{OfficePipeSocketPath(pipeName), OfficePipeSocketPath(profilePipeName)} {
  const std::string scratch = GetPrivateTempFolder();
  if (scratch.empty()) {
    return;
  }
  const std::string folder = scratch + std::string(kOfficeTempFolderPrefix) + pipeName;
  if (CreateFolder(folder)) {
    tempFolder_ = folder;
  }
}

SessionLeftovers::SessionLeftovers(SessionLeftovers&& other) noexcept
    : tempFolder_(std::exchange(other.tempFolder_, {})),
      sockets_(std::exchange(other.sockets_, {})) {}

SessionLeftovers::~SessionLeftovers() {
  if (!tempFolder_.empty()) {
    RemoveFolderTree(tempFolder_);
  }
  for (const std::string& socket : sockets_) {
    RemoveOwnSocket(socket);
  }
}

std::vector<std::string> SessionLeftovers::Environment() const {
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

void RemoveLeftOfficeSessions(const std::string& scratchFolder) {
  if (!scratchFolder.empty()) {
    for (const FolderEntry& entry : ListFolder(scratchFolder)) {
      if (entry.kind == EntryKind::kFolder && IsLeftBehind(entry.name, kOfficeTempFolderPrefix)) {
        RemoveFolderTree(scratchFolder + entry.name);
      } else if (entry.kind == EntryKind::kFile && IsDocumentLockFile(entry.name)) {
        RemoveFile(scratchFolder + entry.name);
      }
    }
  }
  const std::string socketPrefix = PipeSocketPrefix();
  for (const FolderEntry& entry : ListFolder(kPipeFolder)) {
    if (entry.kind != EntryKind::kOther || !IsLeftBehind(entry.name, socketPrefix)) {
      continue;
    }
    RemoveOwnSocket(std::string(kPipeFolder) + entry.name);
  }
}

}  // namespace wexolt::platform::office
