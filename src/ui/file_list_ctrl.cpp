/*
 * Shows the files to repair in a two-column report list and takes files dropped on it. A drop
 * target converts the dropped names to UTF-8 and passes them to OnDropFiles. That method checks
 * them against the paths read back from the rows and inserts new ones at the top with their size
 * text.
 */
#include "ui/file_list_ctrl.h"

#include <wx/dnd.h>

#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file.h"
#include "ui/user_prompts.h"

namespace wexolt {

namespace {

constexpr int kFileNameColumnWidth = 500;
constexpr int kSizeColumnWidth = 300;

// Hands the names of files dropped on the list to the list.
class FileListDropTarget final : public wxFileDropTarget {
 public:
  explicit FileListDropTarget(CFileListCtrl* list) : list_(list) {}

  bool OnDropFiles(wxCoord /*x*/, wxCoord /*y*/, const wxArrayString& names) override {
    std::vector<std::string> paths;
    for (const wxString& name : names) {
      paths.push_back(name.utf8_string());
    }
    list_->OnDropFiles(paths);
    // Returning true accepts the drop even when every name was skipped or reported.
    return true;
  }

 private:
  CFileListCtrl* list_;
};

}  // namespace

CFileListCtrl::CFileListCtrl(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_HRULES | wxLC_VRULES | wxBORDER_SUNKEN) {
  AppendColumn("File Name", wxLIST_FORMAT_LEFT, kFileNameColumnWidth);
  AppendColumn("Size in bytes", wxLIST_FORMAT_LEFT, kSizeColumnWidth);
  // The list does not take ownership of the image list here; m_systemImages keeps it for the
  // control's life.
  SetImageList(m_systemImages.GetSystemImageList(), wxIMAGE_LIST_SMALL);
  SetDropTarget(new FileListDropTarget(this));
}

std::vector<std::string> CFileListCtrl::ListedPaths() const {
  std::vector<std::string> paths;
  const int count = GetItemCount();
  for (int row = 0; row < count; ++row) {
    paths.push_back(GetItemText(row, kFileNameColumn).utf8_string());
  }
  return paths;
}

void CFileListCtrl::InsertFileRow(const std::string& path) {
  const long row =
      InsertItem(0, wxString::FromUTF8(path), m_systemImages.GetIconIndex(path));
  SetItem(row, kSizeColumn, wxString::FromUTF8(GetFileSizeText(path)));
  SetItemData(row, 0);
}

void CFileListCtrl::OnDropFiles(const std::vector<std::string>& names) {
  const std::vector<std::string> listed = ListedPaths();
  // Each added name joins the set, so names dropped together are checked against each other too. A
  // name that appears twice in one drop is added once and reported the second time.
  std::set<std::string> paths(listed.begin(), listed.end());
  for (const std::string& name : names) {
    if (paths.contains(name)) {
      Prompts().ShowMessage(this, name + " allready exist in the list", wxOK);
    } else if (IsFolderPath(name)) {
      continue;
    } else {
      paths.insert(name);
      InsertFileRow(name);
    }
  }
}

std::string GetFileSizeText(std::string_view path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kRead)) {
    return {};
  }
  return std::to_string(file.Length());
}

bool IsFolderPath(std::string_view path) {
  std::error_code error;
  // With the error_code overload, a missing or unreadable path counts as no folder instead of
  // throwing.
  return std::filesystem::is_directory(std::filesystem::path(path), error);
}

}  // namespace wexolt
