/*
 * Thin folder helpers over the platform layer: CreatePath builds a path one folder at a time,
 * DeleteFolderTree hands the folder to the platform's tree removal, and ListFolderFiles keeps only
 * the file entries of a listing.
 */
#include "salvage/doc/folder_utils.h"

#include "platform/file_system.h"
#include "platform/folder_tree.h"
#include "platform/path_text.h"

namespace wexolt {

using platform::kPathSeparator;

bool CPathMaker::CreatePath(std::string_view path) {
  if (path.find(kPathSeparator) == std::string_view::npos) {
    return false;
  }
  // The root of an absolute path stands where a drive would: kept, never created.
  std::string accumulated = path.front() == kPathSeparator ? std::string(1, kPathSeparator) : "";
  // For an absolute path, pieceStart starts past the leading separator, so "/a/b" creates "/a" and
  // then "/a/b".
  std::size_t pieceStart = accumulated.size();
  while (true) {
    const std::size_t separator = path.find(kPathSeparator, pieceStart);
    const std::size_t pieceEnd = separator == std::string_view::npos ? path.size() : separator;
    // A separator goes in only when one is not already at the end, so "a//b" yields "a", "a/" and
    // then "a/b".
    if (!accumulated.empty() && !platform::HasTrailingSeparator(accumulated)) {
      accumulated += kPathSeparator;
    }
    accumulated += path.substr(pieceStart, pieceEnd - pieceStart);
    // The result is not checked, so CreatePath still returns true when a folder cannot be made.
    platform::CreateFolder(accumulated);
    if (separator == std::string_view::npos) {
      return true;
    }
    pieceStart = separator + 1;
  }
}

void DeleteFolderTree(std::string_view folder) { platform::RemoveFolderTree(folder); }

void ListFolderFiles(std::string_view folder, std::vector<std::string>* files) {
  if (folder.empty() || files == nullptr) {
    return;
  }
  // With the trailing separator, base + name is the full path.
  const std::string base = platform::WithTrailingSeparator(folder);
  for (const platform::FolderEntry& entry : platform::ListFolder(base)) {
    if (entry.kind == platform::EntryKind::kFile) {
      files->push_back(base + entry.name);
    }
  }
}

}  // namespace wexolt
