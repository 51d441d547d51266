#pragma once

#include <string>

namespace wexolt::platform {

// The program's private scratch folder of the current user, with a trailing separator:
// $TMPDIR (or /tmp when it is unset or not absolute) followed by "wexolt-for-word-" and the user
// id, made with mode 0700 when missing. Empty when what stands at that name is not a real folder
// owned by this user, so that no other account can see or plant the scratch files.
std::string GetPrivateTempFolder();

}  // namespace wexolt::platform
