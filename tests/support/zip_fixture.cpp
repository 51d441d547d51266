/*
 * Builds ZIP archives byte by byte for tests: AddStored and AddDeflated append a local header,
 * name, extra field, data and, for streamed entries, a data descriptor, recording each piece's
 * offset so tests can patch fields with PutLe16 and PutLe32; Finish can then add a central
 * directory built from the saved entries. Headerless deflate and inflate helpers wrap zlib, and
 * WriteWithMinizip writes an archive through minizip.
 */
#include "support/zip_fixture.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <algorithm>
#include <random>
#include <string>

namespace wexolt::test_support {

namespace {

// General-purpose flag bit 3: the local header holds zero CRC and sizes, and the real values
// follow the data in a descriptor.
constexpr std::uint16_t kStreamedFlag = 0x0008;

// Little-endian, as every ZIP field is; 0x1234 appends 0x34 then 0x12.
void AppendLe16(std::string& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void AppendLe32(std::string& bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  }
}

Bytef* Writable(std::string& bytes) { return reinterpret_cast<Bytef*>(bytes.data()); }

Bytef* Readable(std::string_view bytes) {
  // zlib takes no const input; it does not write through it.
  return const_cast<Bytef*>(reinterpret_cast<const Bytef*>(bytes.data()));
}

// Deflates the bytes into the stream's output, growing it, with the given flush.
void DeflateInto(z_stream& stream, std::string& out, std::string_view bytes, int flush) {
  // Input is set once; each pass offers 64 KiB more output, and the loop repeats while deflate
  // filled all of it, so every byte this flush produces is collected.
  stream.next_in = Readable(bytes);
  stream.avail_in = static_cast<uInt>(bytes.size());
  do {
    const std::size_t used = out.size();
    out.resize(used + 64 * 1024);
    stream.next_out = Writable(out) + used;
    stream.avail_out = 64 * 1024;
    deflate(&stream, flush);
    out.resize(out.size() - stream.avail_out);
  } while (stream.avail_out == 0);
}

}  // namespace

std::string RawDeflate(std::string_view bytes, int level) {
  z_stream stream{};
  // Negative window bits make raw deflate with no zlib header or trailer, the form a ZIP entry's
  // data takes.
  deflateInit2(&stream, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string out;
  DeflateInto(stream, out, bytes, Z_FINISH);
  deflateEnd(&stream);
  return out;
}

FlushedDeflate RawDeflateInTwoParts(std::string_view first, std::string_view second) {
  z_stream stream{};
  deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  FlushedDeflate result;
  // A full flush ends the first part on a byte boundary and resets the dictionary, so the data
  // from secondPartOffset on can be inflated without the first part.
  DeflateInto(stream, result.data, first, Z_FULL_FLUSH);
  result.secondPartOffset = result.data.size();
  DeflateInto(stream, result.data, second, Z_FINISH);
  deflateEnd(&stream);
  return result;
}

std::string RawDeflateOfZeros(std::uint64_t size) {
  // One 1 MiB piece of zeros is compressed once and its output copied size / kPiece times; for
  // 2621440 bytes that is two copies, then 524288 zeros deflated with Z_FINISH.
  constexpr std::size_t kPiece = 1 << 20;
  const std::string zeros(kPiece, '\0');
  z_stream stream{};
  deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // After a full flush a piece refers to nothing before it, so its bytes may simply repeat.
  std::string piece;
  DeflateInto(stream, piece, zeros, Z_FULL_FLUSH);
  std::string data;
  data.reserve(piece.size() * (size / kPiece) + piece.size());
  for (std::uint64_t i = 0; i < size / kPiece; ++i) {
    data += piece;
  }
  // The remainder is empty when size is a multiple of 1 MiB; Z_FINISH still emits the final block
  // that ends the stream.
  DeflateInto(stream, data, std::string_view(zeros).substr(0, size % kPiece), Z_FINISH);
  deflateEnd(&stream);
  return data;
}

std::string RawInflate(std::string_view data, std::size_t limit) {
  z_stream stream{};
  // Raw inflate to match RawDeflate; output stops at limit, so a stream that expands to gigabytes
  // can be read in part.
  inflateInit2(&stream, -MAX_WBITS);
  std::string out;
  stream.next_in = Readable(data);
  stream.avail_in = static_cast<uInt>(data.size());
  while (out.size() < limit) {
    const std::size_t used = out.size();
    // At most 1 MiB per call and never past limit: with limit 1500000 the first pass offers
    // 1048576 bytes and the second 451424.
    const std::size_t room = std::min<std::size_t>(1 << 20, limit - used);
    out.resize(used + room);
    stream.next_out = Writable(out) + used;
    stream.avail_out = static_cast<uInt>(room);
    const int result = inflate(&stream, Z_NO_FLUSH);
    out.resize(out.size() - stream.avail_out);
    if (result != Z_OK) {
      break;
    }
  }
  inflateEnd(&stream);
  return out;
}

std::uint32_t Crc32(std::string_view bytes) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A fixed seed gives the same text on every run: words of 1 to 9 lowercase letters, a newline
// after each 9-letter word and a space after others, and a number below 1000 after each 1-letter
// word.
std::string TextLikeBytes(std::size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  std::uniform_int_distribution<int> letter('a', 'z');
  std::uniform_int_distribution<int> wordLength(1, 9);
  std::string text;
  while (text.size() < size) {
    const int length = wordLength(generator);
    for (int i = 0; i < length; ++i) {
      text.push_back(static_cast<char>(letter(generator)));
    }
    text.push_back(length == 9 ? '\n' : ' ');
    if (length == 1) {
      text += std::to_string(generator() % 1000);
    }
  }
  text.resize(size);
  return text;
}

// Writes in place at offset, unlike AppendLe16, so a test can change a field of an archive already
// built; offset and offset + 1 must lie within bytes.
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}

void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

ZipEntryPlacement ZipFixture::AddStored(std::string_view name, std::string_view content,
                                        const ZipEntryOptions& options) {
  return AddEntry(name, 0, content, content, options);
}

ZipEntryPlacement ZipFixture::AddDeflated(std::string_view name, std::string_view content,
                                          const ZipEntryOptions& options) {
  // Method 8 with RawDeflate's default level; the CRC and size still come from the uncompressed
  // content.
  return AddEntry(name, 8, RawDeflate(content), content, options);
}

ZipEntryPlacement ZipFixture::AddEntry(std::string_view name, std::uint16_t method,
                                       std::string_view data, std::string_view content,
                                       const ZipEntryOptions& options) {
  ZipEntryPlacement placement;
  placement.method = method;
  placement.crc = Crc32(content);
  placement.size = static_cast<std::uint32_t>(content.size());
  placement.dataLength = data.size();
  const std::uint16_t flags = options.streamed ? kStreamedFlag : 0;
  const auto compressed = static_cast<std::uint32_t>(data.size());

  // Offsets are recorded as pieces are appended so tests can find the header, name, data and
  // descriptor later; the central directory reuses headerOffset.
  placement.headerOffset = bytes_.size();
  bytes_ += "PK\x03\x04";
  AppendLe16(bytes_, options.versionNeeded);
  AppendLe16(bytes_, flags);
  AppendLe16(bytes_, method);
  AppendLe16(bytes_, options.dosTime);
  AppendLe16(bytes_, options.dosDate);
  // A streamed entry leaves CRC and both sizes zero here; they appear only in the descriptor after
  // the data.
  AppendLe32(bytes_, options.streamed ? 0 : placement.crc);
  AppendLe32(bytes_, options.streamed ? 0 : compressed);
  AppendLe32(bytes_, options.streamed ? 0 : placement.size);
  AppendLe16(bytes_, static_cast<std::uint16_t>(name.size()));
  AppendLe16(bytes_, static_cast<std::uint16_t>(options.extra.size()));
  placement.nameOffset = bytes_.size();
  bytes_ += name;
  bytes_ += options.extra;
  placement.dataOffset = bytes_.size();
  bytes_ += data;
  if (options.streamed) {
    placement.descriptorOffset = bytes_.size();
    bytes_ += "PK\x07\x08";
    AppendLe32(bytes_, placement.crc);
    AppendLe32(bytes_, compressed);
    AppendLe32(bytes_, placement.size);
  }
  placement.end = bytes_.size();
  entries_.push_back(placement);
  centrals_.push_back({std::string(name), placement, options, flags});
  return placement;
}

std::string ZipFixture::Finish(bool withCentralDirectory) const {
  // Works on a copy, so Finish can be called again after more entries are added; without a central
  // directory the result is the local entries alone.
  std::string package = bytes_;
  if (!withCentralDirectory) {
    return package;
  }
  const std::size_t directoryOffset = package.size();
  for (const Central& central : centrals_) {
    package += "PK\x01\x02";
    // Version made by is 20; the remaining fields mirror the local header, with the real CRC and
    // sizes even for streamed entries.
    AppendLe16(package, 20);
    AppendLe16(package, central.options.versionNeeded);
    AppendLe16(package, central.flags);
    AppendLe16(package, central.placement.method);
    AppendLe16(package, central.options.dosTime);
    AppendLe16(package, central.options.dosDate);
    AppendLe32(package, central.placement.crc);
    AppendLe32(package, static_cast<std::uint32_t>(central.placement.dataLength));
    AppendLe32(package, central.placement.size);
    AppendLe16(package, static_cast<std::uint16_t>(central.name.size()));
    AppendLe16(package, 0);  // extra
    AppendLe16(package, 0);  // comment
    AppendLe16(package, 0);  // disk
    AppendLe16(package, 0);  // internal attributes
    AppendLe32(package, 0);  // external attributes
    AppendLe32(package, static_cast<std::uint32_t>(central.placement.headerOffset));
    package += central.name;
  }
  const std::size_t directorySize = package.size() - directoryOffset;
  package += "PK\x05\x06";
  // Disk numbers are 0 and the entry count is written twice, for this disk and in total, as in a
  // one-disk archive; the last field is an empty comment's length.
  AppendLe16(package, 0);
  AppendLe16(package, 0);
  AppendLe16(package, static_cast<std::uint16_t>(centrals_.size()));
  AppendLe16(package, static_cast<std::uint16_t>(centrals_.size()));
  AppendLe32(package, static_cast<std::uint32_t>(directorySize));
  AppendLe32(package, static_cast<std::uint32_t>(directoryOffset));
  AppendLe16(package, 0);
  return package;
}

bool WriteWithMinizip(const std::string& path,
                      const std::vector<std::pair<std::string, std::string>>& files) {
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    return false;
  }
  bool ok = true;
  for (const auto& [name, content] : files) {
    zip_fileinfo info{};
    info.tmz_date.tm_year = 2021;
    info.tmz_date.tm_mon = 5;  // June, counted from 0
    info.tmz_date.tm_mday = 15;
    info.tmz_date.tm_hour = 10;
    info.tmz_date.tm_min = 30;
    info.tmz_date.tm_sec = 20;
    // Once a step fails, ok stays false and short-circuiting skips the later files, but zipClose
    // below still runs, so the file is always closed.
    ok = ok &&
         zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                               Z_DEFLATED, 8, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) ==
             ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace wexolt::test_support
