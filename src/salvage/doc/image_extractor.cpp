#include "salvage/doc/image_extractor.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "platform/file.h"
#include "platform/file_copy.h"
#include "platform/file_signatures.h"
#include "platform/file_system.h"
#include "platform/guid_name.h"
#include "platform/image/image_control.h"
#include "platform/path_text.h"
#include "platform/stop_signal.h"
#include "platform/image/picture_bytes.h"
#include "platform/image/picture_header.h"
#include "platform/temp_folder.h"
#include "salvage/doc/carved_formats.h"
#include "salvage/doc/carving_budget.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/picture_folders.h"

namespace wexolt {

struct CImageExtractor::Run {
  explicit Run(platform::File& file)
      : source(&file), sourceLength(file.Length()), candidates(file), budget(file.HeldBytes()) {
    candidates.CapWork(budget.checkWork);
  }

  platform::File* source;
  std::uint64_t sourceLength;
  platform::PictureBytes candidates;
  CarvingBudget budget;
  // The status line of the limit that stopped carving; empty while carving goes on.
  std::string_view cutLine;
};

namespace {

// A picture the control converted holds JPEG data, and its stored name says so.
constexpr std::string_view kConvertedExtension = "Jpg";

// Copies count bytes from the hit on into a new carved file, a window at a time. False, skipping
// the hit, when the file cannot be created or the copy breaks off; a broken copy is removed.
bool CarvePicture(platform::File& source, std::uint64_t start, std::uint64_t count,
                  const std::string& carvedPath, std::vector<std::uint8_t>& buffer) {
  platform::RemoveFile(carvedPath);
  platform::File carved;
  if (!carved.Open(carvedPath, platform::OpenMode::kCreateNew)) {
    return false;
  }
  std::uint64_t remaining = count;
  buffer.resize(kCarveBlockSize);
  for (std::uint64_t from = start; remaining > 0;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kCarveBlockSize));
    if (!source.Seek(from) || source.Read(buffer.data(), piece) != piece ||
        !carved.Write(buffer.data(), piece)) {
      carved.Close();
      platform::RemoveFile(carvedPath);
      return false;
    }
    from += piece;
    remaining -= piece;
  }
  return true;
}

void AppendStatus(platform::StatusWindow* statusWnd, std::string_view line) {
  if (statusWnd != nullptr) {
    statusWnd->SetText(statusWnd->GetText() + std::string(line));
  }
}

}  // namespace

CImageExtractor::CImageExtractor() = default;

CImageExtractor::~CImageExtractor() {
  if (!tempFolder.empty()) {
    DeleteFolderTree(tempFolder);
  }
}

void CImageExtractor::ExtractImages(std::string_view sourcePath, std::string_view outputFolder,
                                    platform::StatusWindow* statusWnd,
                                    platform::ProgressBar* progressWnd, CAxImage* control) {
  imageControl = control;
  run_.reset();
  AppendStatus(statusWnd, "Extracting images...\r\n");

  const std::string picturesFolder = PictureFolderOf(outputFolder, kDocPictureFolder);
  platform::CreateFolder(picturesFolder);
  // Without a private temporary folder nothing can be carved; the scan still runs its course.
  const std::string privateTemp = platform::GetPrivateTempFolder();
  tempFolder = privateTemp.empty() ? "" : privateTemp + platform::MakeGuidName() + "/";
  if (!tempFolder.empty()) {
    platform::CreateFolder(tempFolder);
  }

  platform::File source;
  if (!source.Open(sourcePath, platform::OpenMode::kReadAsOpened)) {
    return;
  }
  const std::uint64_t length = source.Length();
  const std::uint64_t wholeBlocks = length / kCarveBlockSize;
  const std::size_t rest = static_cast<std::size_t>(length % kCarveBlockSize);
  const std::string lengthText = std::to_string(length);
  if (progressWnd != nullptr) {
    progressWnd->SetRange(0, 100);
  }

  // A read that comes back short ends the scan, and so does a limit of the budget; what was
  // stored so far stays.
  std::vector<std::uint8_t> block(kCarveBlockSize);
  bool sourceReadable = true;
  const auto carving = [&] {
    return sourceReadable && (!run_ || run_->cutLine.empty()) && !platform::StopSignalled();
  };
  for (std::uint64_t k = 0; k < wholeBlocks && carving(); ++k) {
    const std::uint64_t offset = k * kCarveBlockSize;
    if (statusWnd != nullptr) {
      statusWnd->SetText(std::to_string(offset) + "\\" + lengthText);
    }
    if (progressWnd != nullptr) {
      progressWnd->SetPosition(ProgressPercent(offset, length));
    }
    // A block wholly inside a hole of a sparse file reads as zeros, where no signature starts.
    if (source.WithinHole(offset, kCarveBlockSize)) {
      continue;
    }
    sourceReadable =
        source.Seek(offset) && source.Read(block.data(), kCarveBlockSize) == kCarveBlockSize;
    if (sourceReadable) {
      ScanBlockForImages(block.data(), kCarveBlockSize, offset, picturesFolder, tempFolder, source);
    }
  }
  if (rest > 0 && carving()) {
    const std::uint64_t offset = length - rest;
    if (source.Seek(offset) && source.Read(block.data(), rest) == rest) {
      ScanBlockForImages(block.data(), rest, offset, picturesFolder, tempFolder, source);
    }
  }
  const std::string_view cutLine = run_ ? run_->cutLine : std::string_view();
  run_.reset();
  source.Close();

  if (statusWnd != nullptr) {
    statusWnd->SetText("");
  }
  if (progressWnd != nullptr) {
    progressWnd->SetPosition(0);
  }
  if (!tempFolder.empty()) {
    EraseFolder(platform::WithoutTrailingSeparator(tempFolder));
  }
  AppendStatus(statusWnd, "Extracting images done...\r\n");
  if (!cutLine.empty()) {
    AppendStatus(statusWnd, cutLine);
  }

  std::vector<std::string> stored;
  ListFolderFiles(picturesFolder, &stored);
  if (stored.empty()) {
    platform::RemoveFolder(picturesFolder);
  }
}

void CImageExtractor::ScanBlockForImages(const std::uint8_t* block, std::size_t count,
                                         std::uint64_t offset, const std::string& picturesFolder,
                                         const std::string& temp, platform::File& source) {
  if (block == nullptr || count <= kUntestedBlockTail || temp.empty()) {
    return;
  }
  Run& run = RunOver(source);
  std::vector<std::uint8_t> copyBuffer;
  // Every position is tried, also inside a picture just carved: pictures nest and overlap.
  for (std::size_t p = 0; p < count - kUntestedBlockTail && run.cutLine.empty(); ++p) {
    const CarvedFormat* format = MatchCarvedFormat(block + p);
    const std::optional<std::uint64_t> length =
        format != nullptr ? Admit(run, offset + p, *format) : std::nullopt;
    if (!length) {
      continue;
    }
    const std::string_view extension = format->extension;
    const std::string carvedPath = temp + "temppic." + std::string(extension);
    if (!CarvePicture(source, offset + p, *length, carvedPath, copyBuffer)) {
      continue;
    }
    const std::string convertedPath = temp + "temppic2.Jpg";
    platform::RemoveFile(convertedPath);
    ConvertAndStoreImage(carvedPath, convertedPath, std::string(extension), picturesFolder);
  }
}

void CImageExtractor::ConvertAndStoreImage(const std::string& carvedPath,
                                           const std::string& convertedPath,
                                           const std::string& extension,
                                           const std::string& picturesFolder) {
  if (imageControl == nullptr || pictureCounter == INT_MAX) {
    return;
  }
  const auto storedPath = [&](std::string_view storedExtension) {
    return picturesFolder + "Image" + std::to_string(pictureCounter) + "." +
           std::string(storedExtension);
  };
  try {
    const std::int32_t sourceFormat = imageControl->GetImageFormat(extension);
    const std::int32_t jpegFormat = imageControl->GetImageFormat("jpg");
    if (imageControl->LoadImageFile(carvedPath, sourceFormat) == 0) {
      return;
    }
    if (imageControl->SaveImageFile(convertedPath, jpegFormat) == 0) {
      // Loaded but not convertible: the carved bytes are kept as they are, untested.
      if (AdmitStored(platform::FileSizeAt(carvedPath))) {
        platform::CopyFile(carvedPath, storedPath(extension), false);
        ++pictureCounter;
      }
      return;
    }
    if (IsLoadablePicture(convertedPath) != 0 && AdmitStored(platform::FileSizeAt(convertedPath))) {
      platform::CopyFile(convertedPath, storedPath(kConvertedExtension), false);
      ++pictureCounter;
    }
    platform::RemoveFile(convertedPath);
    platform::RemoveFile(carvedPath);
  } catch (const platform::AutomationError&) {
    // The hit ends quietly; what was done for it stays done.
  }
}

CImageExtractor::Run& CImageExtractor::RunOver(platform::File& source) {
  if (!run_ || run_->source != &source) {
    run_ = std::make_unique<Run>(source);
  }
  return *run_;
}

std::optional<std::uint64_t> CImageExtractor::Admit(Run& run, std::uint64_t start,
                                                    const CarvedFormat& format) {
  // Up to the picture's own end; the whole frame when its format cannot tell where that is.
  const std::uint64_t frame =
      start < run.sourceLength ? std::min(run.sourceLength - start, kMaxCarvedBytes) : 0;
  run.candidates.SetFrame(start, frame);
  // Most hits are refused by their header alone, before any walk to their end.
  const std::optional<platform::PictureHeader> declared =
      platform::ReadPictureHeader(run.candidates, format.kind);
  if (!declared || declared->PixelCount() > platform::kMaxDecodedPixels) {
    if (run.candidates.WorkCapReached()) {
      run.cutLine = kCarvingWorkLimitLine;
    }
    return std::nullopt;
  }
  const std::uint64_t length = format.findEnd(run.candidates).value_or(frame);
  // The checks then see what the decoder will see: the carved bytes.
  run.candidates.SetFrame(start, length);
  const std::optional<platform::PictureHeader> header =
      platform::CheckPicture(run.candidates, format.kind);
  if (!header) {
    if (run.candidates.WorkCapReached()) {
      run.cutLine = kCarvingWorkLimitLine;
    }
    return std::nullopt;
  }
  const std::uint64_t charge = std::max(length, CarvingBudget::kMinCarveCharge);
  if (charge > run.budget.carvedBytes || header->PixelCount() > run.budget.decodedPixels) {
    run.cutLine = kCarvingWorkLimitLine;
    return std::nullopt;
  }
  run.budget.carvedBytes -= charge;
  run.budget.decodedPixels -= header->PixelCount();
  return length;
}

bool CImageExtractor::AdmitStored(std::uint64_t size) {
  if (!run_) {
    return true;
  }
  if (size > run_->budget.storedBytes) {
    run_->cutLine = kCarvingOutputLimitLine;
    return false;
  }
  run_->budget.storedBytes -= size;
  return true;
}

int CImageExtractor::IsLoadablePicture(std::string_view path) {
  return platform::DecodesAsPicture(path) ? 1 : 0;
}

int IsPngSignature(const std::uint8_t* bytes) {
  return platform::StandsAt(bytes, platform::kPngSignature) ? 1 : 0;
}

int IsGifSignature(const std::uint8_t* bytes) {
  return platform::StandsAt(bytes, platform::kGifSignature) ? 1 : 0;
}

int EraseFolder(std::string_view folder) {
  const std::string base = platform::WithTrailingSeparator(folder);
  // The folders below are the carver's own, so the depth of this recursion is too.
  for (const platform::FolderEntry& entry : platform::ListFolder(base)) {
    const std::string path = base + entry.name;
    if (entry.kind == platform::EntryKind::kFolder) {
      if (EraseFolder(path) == 0) {
        return 0;
      }
      continue;
    }
    if (entry.kind == platform::EntryKind::kFile) {
      platform::ClearAttributes(path);
    }
    if (!platform::RemoveFile(path)) {
      return 0;
    }
  }
  return platform::RemoveFolder(folder) ? 1 : 0;
}

int ProgressPercent(std::uint64_t part, std::uint64_t whole) {
  if (part >= whole) {
    return whole == 0 ? 0 : 100;
  }
  // Adds part to a remainder a hundred times, carrying each whole into the quotient; no sum is
  // ever formed that could exceed whole.
  int quotient = 0;
  std::uint64_t remainder = 0;
  for (int i = 0; i < 100; ++i) {
    if (remainder >= whole - part) {
      remainder -= whole - part;
      ++quotient;
    } else {
      remainder += part;
    }
  }
  return quotient;
}

}  // namespace wexolt
