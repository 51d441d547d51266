#pragma once

#include <string>

#include <rtl/ustring.hxx>

namespace wexolt::platform::office {

// The office takes a path as Unicode text. Bytes that are not UTF-8 come back from that trip as
// other bytes, so the office would read or write another file than the one named, and distinct
// names could meet in one. Such a path reaches the office under a scratch name instead, in the
// session's scratch folder, which goes with the session.

// Whether the path, made absolute as the office gets it, comes back from the office unchanged.
bool OfficeTakesPath(const std::string& path);

// The name under which the office reads the file at path: the path itself when the office takes
// it, else a scratch name for the same file (a hard link, or a copy where the scratch folder lies
// on another file system), removed when this goes. Empty when neither could be made.
class OfficeReadName {
 public:
  OfficeReadName(const std::string& path, const std::string& scratchFolder);
  ~OfficeReadName();
  OfficeReadName(const OfficeReadName&) = delete;
  OfficeReadName& operator=(const OfficeReadName&) = delete;

  const std::string& Path() const { return name_; }

 private:
  std::string name_;
  bool isScratch_ = false;
};

// The name under which the office writes the file meant for path: the path itself when the
// office takes it, else a scratch name, which Keep moves to path. A scratch file that was not
// kept is removed when this goes.
class OfficeWriteName {
 public:
  OfficeWriteName(const std::string& path, const std::string& scratchFolder);
  ~OfficeWriteName();
  OfficeWriteName(const OfficeWriteName&) = delete;
  OfficeWriteName& operator=(const OfficeWriteName&) = delete;

  // Empty when there is no scratch folder to write in.
  const std::string& Path() const { return name_; }
  // Moves what the office wrote to the path it was meant for, replacing nothing that stands
  // there; false when it could not be moved.
  bool Keep();

 private:
  std::string path_;
  std::string name_;
  bool kept_ = false;
};

// The URL of one of the names above, which the office takes; raises for an empty one: the file
// cannot be named to the office.
::rtl::OUString OfficeUrl(const std::string& officeName);

}  // namespace wexolt::platform::office
