/*
 * Moves salvaged scratch files into the streams of a compound storage and writes the built-in
 * blank document to disk. WriteStorageStream opens the named stream or creates it, has
 * CopyFileToStream copy the file into it from offset 0 in window-sized pieces, and then commits
 * the stream.
 */
#include "salvage/doc/rebuilt_storage.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/stream_window.h"
#include "salvage/doc/blank_document.h"

namespace wexolt {

void WriteStorageStream(platform::CompoundStorage& storage, std::string_view name,
                        std::string_view path) {
  platform::StorageStatus status = platform::StorageStatus::kOk;
  std::unique_ptr<platform::CompoundStream> stream = storage.OpenStream(name, &status);
  // Only a missing stream is created; any other open failure leaves the stream null and nothing is
  // written.
  if (stream == nullptr && status == platform::StorageStatus::kFileNotFound) {
    stream = storage.CreateStream(name, &status);
  }
  if (stream == nullptr) {
    return;
  }
  platform::File file;
  if (file.Open(path, platform::OpenMode::kRead)) {
    CopyFileToStream(*stream, file);
    file.Close();
  }
  // Runs even when the scratch file could not be opened, so a newly created stream is committed
  // with nothing copied into it.
  stream->Commit();
}

void CopyFileToStream(platform::CompoundStream& stream, platform::File& file) {
  const std::uint64_t length = file.Length();
  const std::uint64_t wholePieces = length / platform::kStreamWindow;
  // For a file two and a half windows long, two whole pieces are copied, then a rest of half a
  // window at offset two windows.
  const std::size_t rest = static_cast<std::size_t>(length % platform::kStreamWindow);
  stream.Seek(0);
  std::vector<std::uint8_t> piece(platform::kStreamWindow);
  const auto copyPiece = [&](std::uint64_t offset, std::size_t count) {
    file.Seek(offset);
    const std::size_t read = file.Read(piece.data(), count);
    // Writes only as many bytes as the read returned.
    stream.Write(piece.data(), read);
  };
  for (std::uint64_t i = 0; i < wholePieces; ++i) {
    copyPiece(i * platform::kStreamWindow, platform::kStreamWindow);
  }
  if (rest > 0) {
    copyPiece(wholePieces * platform::kStreamWindow, rest);
  }
}

void WriteBlankTemplate(std::string_view path) {
  platform::File file;
  if (!file.Open(path, platform::OpenMode::kCreateReadWrite)) {
    return;
  }
  const std::span<const std::uint8_t> bytes = resources::BlankDocument();
  file.Write(bytes.data(), bytes.size());
}

}  // namespace wexolt
