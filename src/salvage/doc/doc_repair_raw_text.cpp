// The binary engine's raw text: the input read in windows, each window's blocks judged one by one.

#include "salvage/doc/doc_repair.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/stream_window.h"
#include "salvage/doc/raw_text_extraction.h"
#include "salvage/doc/table_sector_shape.h"

namespace wexolt {

std::string CDocRepair::ExtractRawText(RawTextMode mode) {
  const std::string path = NewScratchPath(".txt");
  if (path.empty()) {
    return {};
  }
  platform::File text;
  if (!text.Open(path, platform::OpenMode::kCreateReadWrite, platform::FileType::kText)) {
    return {};
  }
  if (statusWnd != nullptr) {
    statusWnd->SetText("Extracting Text...");
  }

  const std::uint64_t length = fileLength;
  const std::uint64_t sectors = SectorsAfterHeader(length);
  const std::uint64_t pieces = length / platform::kStreamWindow;
  const std::size_t tail = static_cast<std::size_t>(length % platform::kStreamWindow);
  std::vector<std::uint8_t> buffer(platform::kStreamWindow, 0);
  for (std::uint64_t k = 0; k < pieces; ++k) {
    if (progressWnd != nullptr) {
      progressWnd->SetPosition(static_cast<int>(k * 100 / pieces));
    }
    const std::uint64_t offset = k * platform::kStreamWindow;
    // A window wholly inside a hole of a sparse file reads as zeros, which hold no text.
    if (sourceFile.WithinHole(offset, platform::kStreamWindow)) {
      continue;
    }
    sourceFile.ReadAt(offset, buffer.data(), buffer.size());
    ExtractBufferText(buffer, mode, sectors, text);
  }
  // The last piece sends no position.
  std::fill(buffer.begin(), buffer.end(), std::uint8_t{0});
  if (tail > 0) {
    const std::span<std::uint8_t> last = std::span(buffer).first(tail);
    sourceFile.ReadAt(length - tail, last.data(), last.size());
    ExtractBufferText(last, mode, sectors, text);
  }

  if (statusWnd != nullptr) {
    statusWnd->SetText("Extracting Text Done...");
  }
  text.Close();
  return path;
}

}  // namespace wexolt
