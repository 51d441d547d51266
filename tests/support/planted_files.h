#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wexolt::test_support {

// Writes a file with the given bytes, creating the folders above it.
void Plant(const std::string& path, std::string_view bytes);
// Takes every write permission away, as a read-only file has none.
void MakeReadOnly(const std::string& path);
// Whether the owner may write the file; false when nothing stands at the path.
bool IsWritable(const std::string& path);
// Whether anything stands at the path; a symbolic link counts as itself.
bool Exists(const std::string& path);
// Leaves a socket file at the path, as a process that was killed while listening does.
void PlantSocket(const std::string& path);
// The names of everything directly in a folder, in name order; none when it cannot be read.
std::vector<std::string> EntryNames(const std::string& folder);
// Every path below the folder, relative to it and sorted; a folder's ends in "/".
std::vector<std::string> PathsBelow(const std::string& folder);

}  // namespace wexolt::test_support
