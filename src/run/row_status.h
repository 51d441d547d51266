#pragma once

#include <string_view>

namespace wexolt {

// The words of a status list row's second column: the worker loop writes them and the list gives
// each its colour, so both read them from here.
inline constexpr std::string_view kProcessingStatus = "Processing...";
inline constexpr std::string_view kDoneStatus = "Done";
inline constexpr std::string_view kFailedStatus = "Failed";

}  // namespace wexolt
