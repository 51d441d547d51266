#pragma once

#include <string>
#include <string_view>

#include "platform/utc_clock.h"

namespace wexolt {

// The English name of a month, 1 to 12; "" for any other number.
std::string GetMonthName(int month);

// The current UTC date as day, month name and year: "5 March 2011".
std::string GetDateText(const platform::UtcClock& clock = platform::SystemUtcClock());

// The run folder under the destination (which ends in the separator): "Rec_" + the date text,
// numbered "(0)", "(1)", ... when the name is taken, with a trailing separator; "" when no
// number up to 9999 is free. Creates nothing.
std::string MakeOutputRootPath(std::string_view destination,
                               const platform::UtcClock& clock = platform::SystemUtcClock());

// The base path with a trailing separator when nothing stands there, else the base followed by
// "(n)" and the separator for the smallest free n from 0; "" when no number up to 9999 is free.
std::string FirstFreeFolder(std::string_view basePath);

}  // namespace wexolt
