#pragma once

#include <functional>
#include <optional>
#include <string>

namespace wexolt::platform::office {

// A private LibreOffice profile that one process at a time may use, held by a lock on a file
// beside it, so that two of our processes, even of two programs, never share one. The profile
// stays for the next run: a profile that has started once starts fast.
class ProfileSlot {
 public:
  // The first free slot under the folder (made when missing), seeded with our settings; nullopt
  // when none can be taken.
  static std::optional<ProfileSlot> Acquire(const std::string& rootFolder);
  // Calls visit with the folder of each slot under the folder that has been taken before and that
  // no process holds now, while holding that slot's lock, so that no office of ours can start on
  // it before visit returns.
  static void ForEachUnusedFolder(const std::string& rootFolder,
                                  const std::function<void(const std::string&)>& visit);

  ProfileSlot(ProfileSlot&& other) noexcept;
  ProfileSlot& operator=(ProfileSlot&& other) = delete;
  ProfileSlot(const ProfileSlot&) = delete;
  ProfileSlot& operator=(const ProfileSlot&) = delete;
  ~ProfileSlot();

  const std::string& Folder() const { return folder_; }

 private:
  ProfileSlot(std::string folder, int lockDescriptor)
      : folder_(std::move(folder)), lockDescriptor_(lockDescriptor) {}

  std::string folder_;
  int lockDescriptor_ = -1;
};

// The settings a new profile starts with: macros never run, no links from documents fetched, no
// lock files, no first-start questions, no recovery or backup copies.
std::string SeedSettings();

// The name of the pipe by which the office finds another one on the same profile.
std::string SingleInstancePipeName(const std::string& profileFolder);

// Removes the sockets of those pipes that offices on the unused profiles under the folder left
// in /tmp: an office killed with its program leaves its socket there.
void RemoveLeftSingleInstanceSockets(const std::string& profileRoot);

}  // namespace wexolt::platform::office
