#pragma once

#include <string>
#include <string_view>

namespace wexolt::platform {

// How the office sessions this program starts name what they leave outside their profile: the
// pipe is "wexolt-" followed by the starting process's id and more, the session's temporary
// folder is "office-" and the pipe's name in the private scratch folder, and the pipe's socket
// stands in /tmp.
inline constexpr std::string_view kOfficePipePrefix = "wexolt-";
inline constexpr std::string_view kOfficeTempFolderPrefix = "office-";

// The socket in /tmp of the pipe of that name, for the current user.
std::string OfficePipeSocketPath(std::string_view pipeName);

// Removes the file when it is a socket of the current user's: a file of that name that is
// anything else, or anybody else's, is not one an office of ours left.
void RemoveOwnSocket(const std::string& path);

// Removes the temporary folders in the scratch folder, and the pipe sockets in /tmp, of the
// sessions whose starting process no longer runs: a program killed outright leaves them behind.
// Those of a process that still runs, this one or another, stay. Document lock files in the
// scratch folder go too.
void RemoveLeftOfficeSessions(const std::string& scratchFolder);

}  // namespace wexolt::platform
