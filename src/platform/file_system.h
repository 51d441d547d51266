#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt::platform {

// Whether anything stands at the path; a symbolic link counts as itself, dangling or not.
bool PathExists(std::string_view path);

// Gives the owner write permission, so that a read-only file can be replaced or removed. A
// symbolic link is left alone: its target may lie outside the folders the program works in.
bool ClearAttributes(std::string_view path);

// Removes a file or a symbolic link (never what it points to).
bool RemoveFile(std::string_view path);
// Gives a file a new name, refusing when anything already stands at the new name.
bool RenameWithoutReplacing(std::string_view from, std::string_view to);
bool CreateFolder(std::string_view path);
// Whether a folder stands at the path (a link followed) that this process may make files in: not
// one on a read-only file system, nor one whose permissions shut it out.
bool IsWritableFolder(std::string_view path);
// Removes an empty folder.
bool RemoveFolder(std::string_view path);

enum class EntryKind { kFile, kFolder, kLink, kOther };

// The kind of entry a file mode describes.
EntryKind EntryKindOf(std::uint32_t mode);

// Whether a folder entry's name is "." or "..".
bool IsDotEntry(const char* name);

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::kOther;
};

// The entries of a folder, sorted by name, without "." and "..". Nothing is followed: a symbolic
// link is listed as a link, and a folder path that is itself a link cannot be read. Empty when
// the folder cannot be read, or when reading it failed part way.
std::optional<std::vector<FolderEntry>> ReadFolder(std::string_view folder);
// The same, with a folder that cannot be read listing nothing, like an empty one.
std::vector<FolderEntry> ListFolder(std::string_view folder);

}  // namespace wexolt::platform
