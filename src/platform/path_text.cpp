/*
 * Text helpers for paths that use kPathSeparator alone; they never touch the file system, so they
 * accept any text, also empty, and return new strings.
 */
#include "platform/path_text.h"

#include <algorithm>

namespace wexolt::platform {

bool HasTrailingSeparator(std::string_view path) {
  return !path.empty() && path.back() == kPathSeparator;
}

std::string WithTrailingSeparator(std::string_view path) {
  std::string result(path);
  if (!result.empty() && !HasTrailingSeparator(result)) {
    result += kPathSeparator;
  }
  return result;
}

std::string WithoutTrailingSeparator(std::string_view path) {
  // Only the length check keeps the root: "//" becomes "/", and "a//" becomes "a".
  while (path.size() > 1 && HasTrailingSeparator(path)) {
    path.remove_suffix(1);
  }
  return std::string(path);
}

std::string ToFolderSeparators(std::string_view path) {
  std::string converted(path);
  std::replace(converted.begin(), converted.end(), '\\', kPathSeparator);
  return converted;
}

std::string GetFileNameFromPath(std::string_view path) {
  const auto separator = path.rfind(kPathSeparator);
  // A path ending in a separator, such as "a/b/", gives an empty name.
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string GetFolderFromPath(std::string_view path) {
  const auto separator = path.rfind(kPathSeparator);
  // A path whose only separator is the first character, such as "/file", gives an empty folder.
  return std::string(separator == std::string_view::npos ? std::string_view() : path.substr(0, separator));
}

std::string GetFileExtension(std::string_view path) {
  const auto dot = path.rfind('.');
  // For "dir.v2/name" this returns ".v2/name".
  return std::string(dot == std::string_view::npos ? path : path.substr(dot));
}

}  // namespace wexolt::platform
