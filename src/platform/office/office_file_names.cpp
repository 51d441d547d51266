#include "platform/office/office_file_names.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/file_copy.h"
#include "platform/file_move.h"
#include "platform/file_system.h"
#include "platform/guid_name.h"
#include "platform/office/office_error.h"
#include "platform/office/uno_connection.h"
#include "platform/path_text.h"

namespace wexolt::platform::office {

namespace {

bool RoundTrips(const std::string& text) { return Utf8(FromUtf8(text)) == text; }

// A fresh name in the scratch folder, with the path's extension where the office takes that
// too; empty without a scratch folder, or when the office cannot take the folder's own name.
std::string ScratchNameFor(const std::string& path, const std::string& scratchFolder) {
  const std::string extension = GetFileExtension(path);
  const std::string name = WithTrailingSeparator(scratchFolder) + MakeGuidName() +
                           (RoundTrips(extension) ? extension : std::string());
  return !scratchFolder.empty() && OfficeTakesPath(name) ? name : std::string();
}

}  // namespace

bool OfficeTakesPath(const std::string& path) {
  std::error_code error;
  const std::string absolute = std::filesystem::absolute(path, error).string();
  return !error && RoundTrips(absolute);
}

OfficeReadName::OfficeReadName(const std::string& path, const std::string& scratchFolder) {
  if (OfficeTakesPath(path)) {
    name_ = path;
    return;
  }
  // A symbolic link would not do: the office follows it to the file's own name and puts its lock
  // file beside that, under a name it cannot remove again.
  const std::string scratch = ScratchNameFor(path, scratchFolder);
  if (!scratch.empty() &&
      (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, scratch.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
       CopyFile(path, scratch, true))) {
    name_ = scratch;
    isScratch_ = true;
  }
}

OfficeReadName::~OfficeReadName() {
  if (isScratch_) {
    RemoveFile(name_);
  }
}

OfficeWriteName::OfficeWriteName(const std::string& path, const std::string& scratchFolder)
    : path_(path) {
  name_ = OfficeTakesPath(path) ? path : ScratchNameFor(path, scratchFolder);
}

OfficeWriteName::~OfficeWriteName() {
  if (!kept_ && !name_.empty() && name_ != path_) {
    RemoveFile(name_);
  }
}

bool OfficeWriteName::Keep() {
  kept_ = name_ == path_ || MoveFileWithoutReplacing(name_, path_);
  return kept_;
}

::rtl::OUString OfficeUrl(const std::string& officeName) {
  if (officeName.empty()) Raise("the file's name cannot be handed to the word processor");
  return FileUrl(officeName);
}

}  // namespace wexolt::platform::office
