#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/automation/report_windows.h"
#include "platform/stream_window.h"
#include "salvage/doc/ax_image.h"

namespace wexolt {

struct CarvedFormat;

// The picture carver: finds pictures in the raw bytes of a file by their signatures alone, cuts
// each hit out into a scratch file and has the image control convert it to JPEG; what converts
// (or loads but cannot be saved) is stored in the "pictures/" folder of the output folder as
// "Image0", "Image1" and so on. One object serves one call of ExtractImages.
//
// A hit whose header already shows that the image control would refuse it is passed over before
// anything is copied: the checks that the control runs before decoding (platform::CheckPicture)
// run on the source at the hit. The work of those checks, the bytes carved, the pixels handed to
// the control and the bytes stored are held to a budget in proportion to the source's size
// (CarvingBudget); carving stops when one runs out, and the status text says so.
class CImageExtractor {
 public:
  CImageExtractor();
  // Deletes the scratch folder when a run left it behind.
  ~CImageExtractor();
  CImageExtractor(const CImageExtractor&) = delete;
  CImageExtractor& operator=(const CImageExtractor&) = delete;

  void ExtractImages(std::string_view sourcePath, std::string_view outputFolder,
                     platform::StatusWindow* statusWnd, platform::ProgressBar* progressWnd,
                     CAxImage* imageControl);

  // Tests every position of the block but its last 10 against the signatures and carves each
  // hit that passes the checks out of the source: up to the picture's end as its format tells
  // it, or up to the end of the source, within kMaxCarvedBytes.
  void ScanBlockForImages(const std::uint8_t* block, std::size_t count, std::uint64_t offset,
                          const std::string& picturesFolder, const std::string& tempFolder,
                          platform::File& source);

  // Converts one carved file to JPEG through the image control and stores what it gives.
  void ConvertAndStoreImage(const std::string& carvedPath, const std::string& convertedPath,
                            const std::string& extension, const std::string& picturesFolder);

  // 1 when the file decodes as a picture, else 0.
  static int IsLoadablePicture(std::string_view path);

  // The carver's own scratch folder, with a trailing separator; empty until a run sets it.
  std::string tempFolder;
  CAxImage* imageControl = nullptr;
  // Number of the next stored picture.
  int pictureCounter = 0;

 private:
  struct Run;
  // The source as the checks see it and what the carving of it has spent; made for the source
  // at the first scan.
  Run& RunOver(platform::File& source);
  // The length to carve when the hit passes the checks and fits the budget, which it is then
  // charged to; nothing otherwise.
  std::optional<std::uint64_t> Admit(Run& run, std::uint64_t start, const CarvedFormat& format);
  // Whether a stored file of that size fits the budget, which it is then charged to.
  bool AdmitStored(std::uint64_t size);

  std::unique_ptr<Run> run_;
};

// Carved pieces and the blocks of the source are one stream window long.
inline constexpr std::size_t kCarveBlockSize = platform::kStreamWindow;
// The last positions of a block that no signature test reaches.
inline constexpr std::size_t kUntestedBlockTail = 10;
// The most bytes carved for one hit. A picture is carved up to its own end; this bounds a carve
// whose end cannot be told and the scratch one carve takes. It holds any JPEG or PNG of the
// largest size the control decodes at a common quality, and an uncompressed 24-bit BMP of 11
// million pixels.
inline constexpr std::uint64_t kMaxCarvedBytes = 32ull << 20;

// 1 when the 8 bytes of the PNG signature stand at the position, else 0.
int IsPngSignature(const std::uint8_t* bytes);
// 1 when "GIF" stands at the position, else 0.
int IsGifSignature(const std::uint8_t* bytes);

// Deletes everything in the folder (given without a trailing separator), read-only files
// included, then the folder itself; stops at the first entry it cannot remove. Nonzero when the
// folder itself was removed.
int EraseFolder(std::string_view folder);

// part x 100 / whole, rounded down, for part < whole, with no overflow at any size.
int ProgressPercent(std::uint64_t part, std::uint64_t whole);

}  // namespace wexolt
