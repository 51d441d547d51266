#pragma once

#include <string>
#include <string_view>

namespace wexolt::platform {

// The program's private scratch folder of the current user, with a trailing separator:
// $TMPDIR (or /tmp when it is unset or not absolute) followed by "wexolt-for-word-" and the user
// id, made with mode 0700 when missing. Empty when what stands at that name is not a real folder
// owned by this user, so that no other account can see or plant the scratch files.
std::string GetPrivateTempFolder();

// Makes the fixed-named scratch folder at the path (with or without its trailing separator),
// which lies directly in the private temporary folder, through that folder without following
// its own name: a symbolic link planted there is removed, never followed, and a real folder made
// in its place, so that nothing written below the path lands anywhere else. True when a real
// folder now stands at the path; false when the folder above cannot be opened, or when something
// other than a folder or a link stands at the name, which is then left alone.
bool MakeScratchFolder(std::string_view path);

}  // namespace wexolt::platform
