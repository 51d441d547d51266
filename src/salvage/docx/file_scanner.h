#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "salvage/docx/buffered_writer.h"

namespace wexolt {

// Searches an open source file for single bytes and copies spans of it to an output file as
// lines of text, through one stream window whatever the size of the source. Every read is made
// at an explicit position, so several scanners may share one source; what the window already
// holds is not read again, so a part of many small tags is read about once. Positions are
// 64-bit, so a source of 2 GiB or more is handled like any other.
class CFileScanner {
 public:
  // The output may be null for a scanner that only searches. Both files must outlive the scanner.
  CFileScanner(platform::File& source, platform::File* output);
  // Writes out what is still buffered for the output.
  virtual ~CFileScanner();
  CFileScanner(const CFileScanner&) = delete;
  CFileScanner& operator=(const CFileScanner&) = delete;

  // The position of the first byte of that value at or after the start; -1 when there is none,
  // when the start lies outside the source, or when a read failed.
  std::int64_t FindByte(std::uint8_t value, std::int64_t start);

  // Writes a line break and then the span's bytes to the output, each line feed that does not
  // follow a carriage return written as carriage return and line feed. A span shorter than the
  // window that is empty or starts with a zero byte is left out; a longer one is always written.
  void CopySpan(std::int64_t start, std::int64_t length);

  // Writes what is buffered to the output file; false when a write failed, now or before.
  bool Flush();

  // True once a read of the source or a write of the output has failed; nothing is read after
  // that, and nothing written after a failed write.
  bool Failed() const { return readFailed_ || (writer_ && writer_->Failed()); }

 private:
  // The source's bytes from the position on, count of them at most a window, held in the
  // window; null when they lie outside the source, and failed as well when a read came back
  // short.
  const std::uint8_t* Hold(std::int64_t position, std::size_t count);
  // Buffers count bytes of the source from the position for the output, line feeds made whole;
  // false when they could not be read.
  bool EmitSource(std::int64_t position, std::size_t count);
  void Emit(std::uint8_t byte);

  platform::File& source_;
  std::int64_t sourceLength_;
  std::vector<std::uint8_t> window_;
  // The part of the source the window holds: its position and number of bytes.
  std::int64_t heldStart_ = 0;
  std::size_t heldCount_ = 0;
  // The output; none for a scanner that only searches.
  std::optional<BufferedWriter> writer_;
  // Whether the last byte emitted of the current span was a carriage return.
  bool afterCarriageReturn_ = false;
  bool readFailed_ = false;
};

}  // namespace wexolt
