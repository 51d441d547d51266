#pragma once

#include <wx/string.h>

#include <string_view>

namespace wexolt {

// The file dialog's filter ("text|patterns|text|patterns") as GTK's chooser takes it: the texts
// as they are, and each pattern's letters matching either case ("*.doc" as "*.[dD][oO][cC]"),
// since GTK compares names case-sensitively and the program's filters are meant without case.
wxString FileDialogWildcard(std::string_view filter);

}  // namespace wexolt
