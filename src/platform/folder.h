#pragma once

#include <optional>
#include <string_view>

#include "platform/file_system.h"

namespace wexolt::platform {

// An open folder, closed when the object goes, through which the names in it are made, looked at
// and opened without the system walking the folder's own path again. Nothing is followed: a
// name that is a symbolic link is never entered. Reports failure by result, never throws.
class Folder {
 public:
  Folder() = default;
  ~Folder();
  Folder(Folder&& other) noexcept;
  Folder& operator=(Folder&& other) noexcept;
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  // Closes what was open, then opens the folder at the path; false when it is no folder, or a
  // link in its last component. Earlier components are resolved as the system does.
  bool Open(std::string_view path);
  // Closes what was open, then opens a path below an open folder, on the same terms.
  bool OpenBelow(const Folder& parent, std::string_view relativePath);
  void Close();
  bool IsOpen() const { return descriptor_ >= 0; }
  int Descriptor() const { return descriptor_; }

  // Makes a folder of that name in this one.
  bool MakeFolder(std::string_view name) const;
  // What stands at that name in this folder, a link counting as itself; nothing when nothing
  // does or it cannot be looked at.
  std::optional<EntryKind> KindOf(std::string_view name) const;
  // Removes a file or link of that name from this folder.
  bool RemoveFile(std::string_view name) const;

 private:
  int descriptor_ = -1;
};

}  // namespace wexolt::platform
