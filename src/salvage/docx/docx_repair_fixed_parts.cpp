// The second rebuilt package gets a known-good skeleton: six parts overwritten with built-in
// texts, the main document's references to relationships that no longer exist emptied, and the
// pictures removed.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "salvage/doc/folder_utils.h"
#include "salvage/docx/docx_repair.h"
#include "salvage/docx/fixed_part_texts.h"

namespace wexolt {

namespace {

// The texts are a few kilobytes of ASCII or UTF-8, so their sizes fit the writer's count.
void WriteBytes(const std::string& path, std::span<const std::uint8_t> text) {
  WriteBinaryFile(path, text.data(), static_cast<std::uint32_t>(text.size()));
}

// The wide texts go through text mode, which writes their one line feed as CR LF.
void WriteText(const std::string& path, std::span<const std::uint8_t> text) {
  WriteTextFile(path, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

}  // namespace

void CDocxRepair::RebuildFixedParts(std::string_view packageFolder) {
  // Without a scratch folder the names below would land in the working folder.
  if (packageFolder.empty()) {
    return;
  }
  const std::string folder(packageFolder);

  WriteBytes(folder + "[Content_Types].xml", resources::FixedContentTypes());
  WriteText(folder + "_rels/.rels", resources::FixedPackageRelationships());
  WriteText(folder + "docProps/app.xml", resources::FixedAppProperties());
  WriteText(folder + "docProps/core.xml", resources::FixedCoreProperties());
  WriteText(folder + "word/_rels/document.xml.rels", resources::FixedDocumentRelationships());
  WriteBytes(folder + "word/theme/theme1.xml", resources::FixedTheme());

  // The built-in relationships know none of the salvaged pictures or links, so references to
  // them go. Each pass replaces the part, so each needs it writable first.
  const std::string documentPart = folder + "word/document.xml";
  ClearAttributesAndRemove(documentPart, false);
  ClearEmbedIds(documentPart);
  ClearAttributesAndRemove(documentPart, false);
  ClearRelationshipIds(documentPart);

  DeleteFolderTree(folder + "word/media/");
}

}  // namespace wexolt
