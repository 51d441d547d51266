#pragma once

#include <string>
#include <vector>

namespace wexolt::platform::office {

// What one office session leaves outside its profile. Its temporary files (certificate databases
// among them) go to a folder of its own below the program's private scratch folder; the sockets
// of its pipes stand in /tmp whatever it is told, so they are removed by name once it has ended.
// The profile is the session's alone while it runs, so the socket named after it is too.
class SessionLitter {
 public:
  // Makes the temporary folder for the session of that pipe name and profile folder.
  SessionLitter(const std::string& pipeName, const std::string& profileFolder);
  // Removes the temporary folder and the sockets; the process must have ended.
  ~SessionLitter();
  SessionLitter(SessionLitter&& other) noexcept;
  SessionLitter& operator=(SessionLitter&&) = delete;
  SessionLitter(const SessionLitter&) = delete;
  SessionLitter& operator=(const SessionLitter&) = delete;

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

// The name of the pipe by which the office finds another one on the same profile.
std::string SingleInstancePipeName(const std::string& profileFolder);

// Removes the sockets of those pipes that offices on the unused profiles under the folder left
// in /tmp: an office killed with its program leaves its socket there.
void RemoveLeftSingleInstanceSockets(const std::string& profileRoot);

}  // namespace wexolt::platform::office
