// The text of each block: a block that is plainly text, a sector of the compound file's tables,
// a binary block or a block whose longest reading decides, each gives its text its own way.

#include "salvage/doc/raw_text_extraction.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/character_kind.h"
#include "platform/compound_storage/compound_file_layout.h"
#include "platform/stream_window.h"
#include "platform/text_encoding.h"
#include "salvage/doc/compressed_bytes.h"
#include "salvage/doc/plain_text_reading.h"
#include "salvage/doc/printable_runs.h"
#include "salvage/doc/raw_text_cleaning.h"
#include "salvage/doc/table_sector_shape.h"
#include "salvage/doc/vector_scan.h"

namespace wexolt {

namespace {

// The source is read in windows, a multiple of the block size, so that the blocks seen are exactly
// those at multiples of 512 in the file.
static_assert(platform::kStreamWindow % kRawTextBlockSize == 0);
// The header fills the first block, so each block after it is one sector of a compound file.
static_assert(kRawTextBlockSize == compound_file::kSectorSize &&
              compound_file::kHeaderSize == compound_file::kSectorSize);

// A block is binary when a byte of this range lies in this window of offsets.
constexpr std::size_t kBinaryWindowFirst = 56;
constexpr std::size_t kBinaryWindowLast = 400;
constexpr std::uint8_t kBinaryByteLow = 0xB1;
constexpr std::uint8_t kBinaryByteHigh = 0xE0;

// The highest byte the packed reading keeps.
constexpr std::uint8_t kPackedByteHigh = 0xAF;

WorkCopy MakeWorkCopy(RawTextBlock block) {
  WorkCopy copy{};
  std::copy(block.begin(), block.end(), copy.begin());
  return copy;
}

// The bytes up to the first zero byte, as Windows-1252 text.
std::string AnsiReading(std::span<const std::uint8_t> bytes) {
  const auto count = static_cast<std::size_t>(
      std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) - bytes.begin());
  return platform::Windows1252ToUtf8(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), count));
}

std::string PackedReading(RawTextBlock block) {
  WorkCopy packed{};
  std::size_t used = 0;
  for (const std::uint8_t byte : block) {
    if (byte != 0 && byte <= kPackedByteHigh) {
      packed[used++] = byte;
    }
  }
  CleanControlBytes(packed);
  return AnsiReading(packed);
}

bool IsBinaryBlock(RawTextBlock block) {
  // Every byte of the window is looked at, without stopping early, so the loop runs in vector
  // registers.
  bool found = false;
  for (std::size_t i = kBinaryWindowFirst; i <= kBinaryWindowLast; ++i) {
    found |= static_cast<std::uint8_t>(block[i] - kBinaryByteLow) <= kBinaryByteHigh - kBinaryByteLow;
  }
  return found;
}

// The number of bytes before the first zero byte.
std::size_t BytesBeforeZero(const std::uint8_t* bytes, std::size_t count) {
  const void* zero = std::memchr(bytes, 0, count);
  return zero == nullptr ? count : static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - bytes);
}

// The characters of the UTF-16 reading of the copy and the bytes it spans, without forming its
// text: a unit is a character, and so is a surrogate pair, counted as the conversion pairs them.
struct WideMeasure {
  std::size_t length = 0;
  std::size_t byteCount = 0;
};

WideMeasure MeasureUtf16Reading(const WorkCopy& copy) {
  std::size_t units = 0;
  bool surrogates = false;
#if defined(WEXOLT_SSE2_SCAN)
  // Eight units at a time: where the first zero unit stands, and whether a surrogate comes
  // before it. The two zero bytes after the block end every reading.
  const __m128i zero = _mm_setzero_si128();
  const __m128i surrogateBits = _mm_set1_epi16(static_cast<short>(0xF800));
  const __m128i surrogateRange = _mm_set1_epi16(static_cast<short>(0xD800));
  for (std::size_t at = 0;; at += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy.data() + at));
    const auto zeroUnits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi16(chunk, zero)));
    auto surrogateUnits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_cmpeq_epi16(_mm_and_si128(chunk, surrogateBits), surrogateRange)));
    if (zeroUnits != 0) {
      const auto before = static_cast<unsigned>(std::countr_zero(zeroUnits));
      surrogateUnits &= (1u << before) - 1;
      surrogates |= surrogateUnits != 0;
      units = (at + before) / 2;
      break;
    }
    surrogates |= surrogateUnits != 0;
    if (at + 16 >= kRawTextBlockSize) {
      units = kRawTextBlockSize / 2;  // the zero unit is the one after the block
      break;
    }
  }
#else
  while (copy[2 * units] != 0 || copy[2 * units + 1] != 0) {
    surrogates |= (copy[2 * units + 1] & 0xF8) == 0xD8;
    ++units;  // the two zero bytes after the block end every reading
  }
#endif
  WideMeasure measure{units, 2 * units};
  if (surrogates) {
    measure.length = platform::CountCharacters(platform::Utf16LeToUtf8(copy.data(), 2 * units));
  }
  return measure;
}

// The number of bytes the packed reading keeps: 1 to 0xAF.
std::size_t CountPackedBytes(RawTextBlock block) {
  std::size_t count = 0;
  for (const std::uint8_t byte : block) {
    count += static_cast<std::uint8_t>(byte - 1) < kPackedByteHigh ? 1 : 0;
  }
  return count;
}

// Appends the text of one block: a block that is plainly text gives its reading, any other is
// judged by its bytes. There a cleaned or collected copy holds bytes below 128 only, so its
// one-byte reading is its bytes as they are.
void AppendBlockText(RawTextBlock block, RawTextMode mode, std::uint64_t fileSectors,
                     std::string& out) {
  if (IsUniformBlock(block)) {
    return;
  }
  WorkCopy copy = MakeWorkCopy(block);
  const std::optional<PlainTextReading> reading = FindPlainTextReading(block);
  // The compound file's own tables, its header, FAT, DIFAT and directory: read as text, a FAT
  // whose entries count up becomes a run of punctuation and digits, a directory its stream names.
  // None of them is plainly text, and plain text is never taken for one.
  if (!reading && (HasHeaderShape(block) || HasFatSectorShape(block, fileSectors) ||
                   HasDirectorySectorShape(block))) {
    return;
  }
  if (reading) {
    if (reading->encoding == PlainTextReading::Encoding::kUtf16) {
      out += platform::Utf16LeToUtf8(copy.data(), reading->byteCount);
    } else {
      CleanControlBytesKeepingCodePage(copy);
      out += platform::Windows1252ToUtf8(
          std::string_view(reinterpret_cast<const char*>(copy.data()), reading->byteCount));
    }
    return;
  }
  // Neither reading is plainly text: the block is judged by its bytes.
  if (IsBinaryBlock(block)) {
    if (mode == RawTextMode::kTextBlocksOnly) {
      return;
    }
    CollectPrintableRuns(copy);
    const std::string_view runs(reinterpret_cast<const char*>(copy.data()),
                                BytesBeforeZero(copy.data(), kWorkCopySize));
    // The runs of compressed data are noise, unless text shares the block and its words show.
    // The byte count is the dearest test, so it comes last.
    if (runs.empty() || (!RunsReadAsWords(runs) && HasCompressedByteSpread(block))) {
      return;
    }
    out += runs;
    return;
  }
  // The lengths decide; only the reading taken is formed. Every byte of the one-byte reading and
  // of the packed one is a character.
  const WideMeasure wide = MeasureUtf16Reading(copy);
  const std::size_t packedLength = CountPackedBytes(block);
  const std::size_t ansiLength = BytesBeforeZero(copy.data(), kRawTextBlockSize);
  // The one-byte reading wins every tie, and the UTF-16 reading a tie with the packed one.
  if (packedLength > ansiLength && packedLength > wide.length) {
    out += PackedReading(block);
  } else if (wide.length > ansiLength) {
    out += platform::Utf16LeToUtf8(copy.data(), wide.byteCount);
  } else {
    CleanControlBytes(copy);
    out.append(reinterpret_cast<const char*>(copy.data()), ansiLength);
  }
}

}  // namespace

std::string ReadBlockPrefixText(RawTextBlock block) { return PackedReading(block); }

std::string ExtractBlockText(RawTextBlock block, RawTextMode mode, std::uint64_t fileSectors) {
  std::string text;
  AppendBlockText(block, mode, fileSectors, text);
  return text;
}

void ExtractBufferText(std::span<const std::uint8_t> bytes, RawTextMode mode,
                       std::uint64_t fileSectors, platform::File& file) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t offset = 0; bytes.size() - offset >= kRawTextBlockSize;
       offset += kRawTextBlockSize) {
    const std::size_t start = text.size();
    AppendBlockText(bytes.subspan(offset).first<kRawTextBlockSize>(), mode, fileSectors, text);
    RemoveUnwantedText(text, start);
  }
  if (!text.empty()) {
    // The texts of the buffer's blocks go out in one write; a failed write loses them only, and
    // what was written before stays.
    static_cast<void>(file.Write(text));
  }
}

}  // namespace wexolt
