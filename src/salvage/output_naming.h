#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utc_clock.h"

namespace wexolt {

// The names of what a run writes: its run folder, the per-file folders in it, and the documents
// the engines save into those.

// Longest output path, in characters, that keeps the input's own file name.
inline constexpr std::size_t kMaxOutputPathCharacters = 255;
// Longest file name, in bytes, that the file system takes.
inline constexpr std::size_t kMaxFileNameBytes = 255;
// Longest per-file folder path, in characters, that a file is processed into.
inline constexpr std::size_t kMaxFileFolderCharacters = 245;

// Whether an output path must take its fall-back name: its whole path has more than 255
// characters, or its file name more bytes than the file system takes (a name of multi-byte
// characters reaches that limit well before 255 characters).
bool IsOutputPathTooLong(std::string_view path);

// folder + name, or folder + fallBackName when that path would be too long. The folder ends in
// the separator.
std::string OutputNameOrFallBack(std::string_view folder, std::string_view name,
                                 std::string_view fallBackName);

// "RepFile<number><extension>", the fall-back name of a document saved through the word
// processor.
std::string NumberedRepairName(int number, std::string_view extension);

// The name under which the binary engine saves its next document: the input's file name in the
// output folder for the first one, "RepFile<n>.doc" after it or when the path would be too long.
std::string MakeRepairedDocName(std::string_view outputFolder, std::string_view sourcePath,
                                int savedCount);

// The English name of a month, 1 to 12; "" for any other number.
std::string GetMonthName(int month);

// The current UTC date as day, month name and year: "5 March 2011".
std::string GetDateText(const platform::UtcClock& clock = platform::SystemUtcClock());

// The run folder under the destination (which ends in the separator): "Rec_" + the date text,
// numbered "(0)", "(1)", ... when the name is taken, with a trailing separator; "" when no
// number up to 9999 is free. Creates nothing.
std::string MakeOutputRootPath(std::string_view destination,
                               const platform::UtcClock& clock = platform::SystemUtcClock());

// A folder for one file under the run folder: root + name + "/", or, when that exists,
// root + "name(n)/" for the smallest n from 0 that does not; "" when the root lacks its
// separator or no number up to 9999 is free.
std::string MakeFileOutputFolder(std::string_view root, std::string_view name);

// Whether a per-file folder path is longer than a file may be processed into.
bool IsFileFolderTooLong(std::string_view folder);

// The base path with a trailing separator when nothing stands there, else the base followed by
// "(n)" and the separator for the smallest free n from 0; "" when no number up to 9999 is free.
std::string FirstFreeFolder(std::string_view basePath);

}  // namespace wexolt
