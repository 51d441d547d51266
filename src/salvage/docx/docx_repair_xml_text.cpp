#include "salvage/docx/docx_repair.h"

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "platform/file_access.h"
#include "salvage/docx/file_scanner.h"

namespace wexolt {

namespace {

constexpr std::uint8_t kTagEnd = '>';
constexpr std::uint8_t kTagStart = '<';

}  // namespace

std::string CDocxRepair::ExtractXmlText(std::string_view partPath) {
  const std::string& outputPath = scratch_.xmlText;
  if (outputPath.empty()) {
    return {};
  }
  ClearAttributesAndRemove(outputPath, true);
  platform::File output;
  if (!output.Open(outputPath, platform::OpenMode::kCreateReadWrite)) {
    return {};
  }
  platform::File part;
  if (!platform::OpenForSoleWriting(part, partPath)) {
    return {};  // the output stays behind, empty
  }

  CFileScanner searcher(part, nullptr);
  CFileScanner copier(part, &output);
  // A failed read ends the searches with -1 and a failed write stops the copies; either way the
  // text found up to there is kept and handed on, as a shorter text beats none.
  std::int64_t tagEnd = searcher.FindByte(kTagEnd, 0);
  // A part whose first byte is ">" yields nothing, like a part without any.
  if (tagEnd > 0) {
    std::int64_t textStart = tagEnd + 1;
    std::int64_t tagStart = searcher.FindByte(kTagStart, textStart);
    while (tagStart > tagEnd && !copier.Failed()) {
      if (progressWnd != nullptr) {
        progressWnd->StepIt();
      }
      copier.CopySpan(textStart, tagStart - tagEnd - 1);
      tagEnd = searcher.FindByte(kTagEnd, tagStart);
      if (tagEnd < 1) {
        break;
      }
      textStart = tagEnd + 1;
      tagStart = searcher.FindByte(kTagStart, textStart);
    }
  }
  copier.Flush();
  return outputPath;
}

}  // namespace wexolt
