#pragma once

#include <string>

namespace wexolt {

// The value "ApplicationLook" of the program's settings, and what it is when none is stored.
inline constexpr char kApplicationLookKey[] = "ApplicationLook";
inline constexpr long kDefaultApplicationLook = 32838;

// The folder of the program's own settings and of its single-instance lock, with a trailing
// separator: $XDG_CONFIG_HOME (or ~/.config) + "wexolt-for-word/". Created, private to the
// user, on first use; "" when it cannot be made.
std::string SettingsFolder();

// The settings file in that folder, which takes the place of the registry key.
std::string SettingsFilePath(const std::string& settingsFolder);

// The name of the lock file that tells whether the program runs already: fixed, the program's
// own.
inline constexpr char kSingleInstanceName[] =
    "wexolt-for-word-{6B1F3C2E-9A47-4D85-B0E2-71C94F5A3D18}.lock";

}  // namespace wexolt
