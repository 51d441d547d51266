#include "ui/system_image_list.h"

#include <wx/artprov.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/path_text.h"

namespace wexolt {

namespace {

// Calls read for each line of a file of the desktop's shared type database ("mime/" + name) in
// every data folder that holds it, in the folders' order of precedence.
template <typename LineReader>
void ReadTypeDatabase(const std::string& name, LineReader read) {
  std::string folders = "/usr/local/share:/usr/share";
  if (const char* dataDirs = std::getenv("XDG_DATA_DIRS"); dataDirs != nullptr && *dataDirs) {
    folders = dataDirs;
  }
  std::size_t start = 0;
  while (start <= folders.size()) {
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    std::ifstream file(folders.substr(start, end - start) + "/mime/" + name);
    for (std::string line; std::getline(file, line);) {
      read(line);
    }
    start = end + 1;
  }
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// The type of each extension, from the database's plain "*.ext" patterns: the one of the
// highest weight, the first listed among equals. Lines are "weight:type:pattern[:flags]".
std::map<std::string, std::string> ReadExtensionTypes() {
  std::map<std::string, std::pair<int, std::string>> best;
  ReadTypeDatabase("globs2", [&](const std::string& line) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (line.empty() || line[0] == '#' || first == std::string::npos ||
        second == std::string::npos) {
      return;
    }
    const std::size_t third = line.find(':', second + 1);
    const std::string pattern = line.substr(second + 1, third == std::string::npos
                                                            ? std::string::npos
                                                            : third - second - 1);
    if (pattern.size() < 3 || pattern.compare(0, 2, "*.") != 0 ||
        pattern.find_first_of("*?[", 2) != std::string::npos) {
      return;
    }
    const int weight = std::atoi(line.substr(0, first).c_str());
    auto [entry, added] =
        best.try_emplace(Lower(pattern.substr(2)), weight, line.substr(first + 1, second - first - 1));
    if (!added && weight > entry->second.first) {
      entry->second = {weight, line.substr(first + 1, second - first - 1)};
    }
  });
  std::map<std::string, std::string> types;
  for (auto& [extension, typed] : best) {
    types.emplace(extension, std::move(typed.second));
  }
  return types;
}

// The generic icon of each type, from lines "type:icon".
std::map<std::string, std::string> ReadGenericIcons() {
  std::map<std::string, std::string> icons;
  ReadTypeDatabase("generic-icons", [&](const std::string& line) {
    const std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
      icons.emplace(line.substr(0, colon), line.substr(colon + 1));
    }
  });
  return icons;
}

std::string Find(const std::map<std::string, std::string>& map, const std::string& key) {
  const auto found = map.find(key);
  return found != map.end() ? found->second : std::string();
}

// The type the name's extension stands for, such as "application/msword"; "" when the
// database knows none.
std::string MimeTypeOf(std::string_view name) {
  static const std::map<std::string, std::string> extensionTypes = ReadExtensionTypes();
  const std::string fileName = platform::GetFileNameFromPath(name);
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string::npos) {
    return {};
  }
  return Find(extensionTypes, Lower(fileName.substr(dot + 1)));
}

std::string GenericIconOf(const std::string& mimeType) {
  static const std::map<std::string, std::string> genericIcons = ReadGenericIcons();
  return Find(genericIcons, mimeType);
}

}  // namespace

CSystemImageList::CSystemImageList() : images_(kSmallIconSize, kSmallIconSize, true) {}

std::vector<std::string> CSystemImageList::IconNamesFor(std::string_view name) {
  std::vector<std::string> names;
  const std::string mimeType = MimeTypeOf(name);
  if (!mimeType.empty()) {
    // The icon theme names a type's own icon by the type with "-" for "/"; a type without one
    // falls back to its generic icon, then to the generic icon of its media kind.
    std::string iconName = mimeType;
    std::replace(iconName.begin(), iconName.end(), '/', '-');
    names.push_back(iconName);
    if (std::string generic = GenericIconOf(mimeType); !generic.empty()) {
      names.push_back(std::move(generic));
    }
    names.push_back(mimeType.substr(0, mimeType.find('/')) + "-x-generic");
  }
  names.emplace_back("text-x-generic");
  return names;
}

int CSystemImageList::GetIconIndex(std::string_view name) {
  for (const std::string& iconName : IconNamesFor(name)) {
    if (const auto known = indexByIcon_.find(iconName); known != indexByIcon_.end()) {
      return known->second;
    }
    // On GTK the art provider takes any name of the icon theme.
    const wxBitmap icon = wxArtProvider::GetBitmap(wxString::FromUTF8(iconName), wxART_LIST,
                                                   wxSize(kSmallIconSize, kSmallIconSize));
    if (icon.IsOk()) {
      const int index = images_.Add(icon);
      indexByIcon_.emplace(iconName, index);
      return index;
    }
  }
  return -1;
}

}  // namespace wexolt
