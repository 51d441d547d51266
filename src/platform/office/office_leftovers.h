#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wexolt::platform::office {

// What the office sessions this program starts leave outside their profiles. The pipe is
// "wexolt-" followed by the starting process's id and more; the session's temporary files
// (certificate databases among them) go to a folder "office-" and the pipe's name in the private
// scratch folder; the sockets of its pipes stand in /tmp whatever it is told, so they are removed
// by name once it has ended.
inline constexpr std::string_view kOfficePipePrefix = "wexolt-";
inline constexpr std::string_view kOfficeTempFolderPrefix = "office-";

// The socket in /tmp of the pipe of that name, for the current user.
std::string OfficePipeSocketPath(std::string_view pipeName);

// Removes the file when it is a socket of the current user's: a file of that name that is
// anything else, or anybody else's, is not one an office of ours left.
void RemoveOwnSocket(const std::string& path);

// What one office session leaves: its temporary folder and the sockets of its pipe and of the
// pipe by which the office finds another one on the same profile. The profile is the session's
// alone while it runs, so that socket is too.
class SessionLeftovers {
 public:
  // Makes the temporary folder for the session of that pipe name.
  SessionLeftovers(const std::string& pipeName, const std::string& profilePipeName);
  // Removes the temporary folder and the sockets; the process must have ended.
  ~SessionLeftovers();
  SessionLeftovers(SessionLeftovers&& other) noexcept;
  SessionLeftovers& operator=(SessionLeftovers&&) = delete;
  SessionLeftovers(const SessionLeftovers&) = delete;
  SessionLeftovers& operator=(const SessionLeftovers&) = delete;

  // The environment settings that point the process's temporary folder, home and XDG folders
  // into ours and keep its settings backend in memory; none when there is no private scratch
  // folder.
  std::vector<std::string> Environment() const;

  const std::string& TempFolder() const { return tempFolder_; }
  const std::vector<std::string>& Sockets() const { return sockets_; }

 private:
  std::string tempFolder_;
  std::vector<std::string> sockets_;
};

// Removes the temporary folders in the scratch folder, and the pipe sockets in /tmp, of the
// sessions whose starting process no longer runs: a program killed outright leaves them behind.
// Those of a process that still runs, this one or another, stay. Document lock files in the
// scratch folder go too.
void RemoveLeftOfficeSessions(const std::string& scratchFolder);

}  // namespace wexolt::platform::office
