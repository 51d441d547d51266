// Writes the seed corpora of the fuzz targets, one folder per target under the folder given,
// from the unit tests' own fixtures and from pictures the image control writes.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/image/image_control.h"
#include "salvage/doc/rebuilt_storage.h"
#include "support/bmp_fixture.h"
#include "support/compound_file_builder.h"
#include "support/zip_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace layout = wexolt::compound_file;
using wexolt::test_support::CompoundFileBuilder;
using wexolt::test_support::ZipEntryOptions;
using wexolt::test_support::ZipFixture;

// Shorter names for the chain terminator and the two directory entry types the builders below use.
constexpr std::int32_t kEnd = layout::kEndOfChain;
constexpr std::uint8_t kStream = layout::kStreamEntryType;
constexpr std::uint8_t kRoot = layout::kRootEntryType;

// One seed folder per fuzz target, created with any missing parents. Building it again for the
// same target reuses the existing folder, which WriteRawTextSeeds relies on.
class SeedFolder {
 public:
  SeedFolder(const fs::path& root, std::string_view target) : folder_(root / target) {
    fs::create_directories(folder_);
  }
  // Binary mode, so the bytes land unchanged; a file of the same name is overwritten.
  void Add(std::string_view name, std::string_view bytes) const {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  fs::path Path(std::string_view name) const { return folder_ / name; }

 private:
  fs::path folder_;
};

// Reads back, byte for byte, files that other writers produced.
std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A small but whole compound file: the FAT in sector 0, a two-sector directory chain naming the
// four streams of a Word document, each stream a chain of its own.
CompoundFileBuilder LinkedDocument() {
  // The size is the offset where sector 12 would begin, so sectors 0 to 11 exist. Sectors 0 to 9
  // hold the document, and the difat seed reuses 10 and 11.
  CompoundFileBuilder file(CompoundFileBuilder::OffsetOf(12));
  // Header DIFAT slot 0 names sector 0 as the FAT, which matches the FAT count of 1 and the FAT
  // mark set below.
  file.SetHeaderDifat(0, 0);
  file.SetHeaderInt32(layout::kFatSectorCountOffset, 1);
  file.SetHeaderInt32(layout::kFirstDirectorySectorOffset, 1);
  // Every FAT slot starts free, then sector 0 is marked as holding the FAT itself.
  file.FillSectorInt32(0, layout::kFreeSector);
  file.SetSectorInt32(0, 0, layout::kFatSectorMark);
  // Chains: directory 1-2, WordDocument 3-4-5, 1Table 6-7, Data 8, 0Table 9. Each slot names the
  // next sector and the last one ends the chain; {3, 4, 5} writes FAT[3]=4, FAT[4]=5 and
  // FAT[5]=kEnd.
  const std::vector<std::vector<std::int32_t>> chains = {{1, 2}, {3, 4, 5}, {6, 7}, {8}, {9}};
  for (const std::vector<std::int32_t>& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i) {
      file.SetSectorInt32(0, static_cast<std::uint32_t>(chain[i]),
                          i + 1 < chain.size() ? chain[i + 1] : kEnd);
    }
  }
  // Entries are 128 bytes, four to a directory sector, so the fifth, 0Table, starts sector 2, the
  // second sector of the directory chain.
  const std::size_t directory = CompoundFileBuilder::OffsetOf(1);
  file.SetDirectoryEntry(directory, "Root Entry", kRoot, kEnd);
  file.SetDirectoryEntry(directory + 128, "WordDocument", kStream, 3);
  file.SetDirectoryEntry(directory + 256, "1Table", kStream, 6);
  file.SetDirectoryEntry(directory + 384, "Data", kStream, 8);
  file.SetDirectoryEntry(CompoundFileBuilder::OffsetOf(2), "0Table", kStream, 9);
  return file;
}

void WriteCompoundSeeds(const fs::path& root) {
  std::vector<std::pair<std::string, std::string>> seeds;

  // The blank template comes from the program's own writer in a scratch folder. It is read back
  // and the folder removed, so "blank" never becomes a target folder.
  const SeedFolder scratch(root, "blank");
  wexolt::WriteBlankTemplate(scratch.Path("blank.doc").string());
  seeds.emplace_back("blank.doc", ReadWhole(scratch.Path("blank.doc")));
  fs::remove_all(root / "blank");

  seeds.emplace_back("linked.doc", LinkedDocument().Bytes());

  // FAT[4]=3 turns WordDocument into the cycle 3-4-3, and FAT[2]=1 turns the directory chain into
  // 1-2-1.
  CompoundFileBuilder loop = LinkedDocument();
  loop.SetSectorInt32(0, 4, 3);
  loop.SetSectorInt32(0, 2, 1);
  seeds.emplace_back("loops.doc", loop.Bytes());

  // Adds DIFAT sector 10. Its first slot names sector 11 as a second FAT sector and its next-DIFAT
  // slot ends the DIFAT chain; sector 11 holds only end-of-chain values.
  CompoundFileBuilder difat = LinkedDocument();
  difat.SetFirstDifatSector(10);
  difat.FillSectorInt32(10, layout::kFreeSector);
  difat.SetSectorInt32(10, 0, 11);
  difat.SetSectorInt32(10, layout::kNextDifatIndex, kEnd);
  difat.FillSectorInt32(11, kEnd);
  seeds.emplace_back("difat.doc", difat.Bytes());

  CompoundFileBuilder wiped = LinkedDocument();
  // Every sector is intact, but the header is zeroed.
  wiped.ZeroHeader();
  seeds.emplace_back("wiped_header.doc", wiped.Bytes());

  CompoundFileBuilder cut = LinkedDocument();
  // Cut 100 bytes into sector 4, in the middle of the WordDocument chain 3-4-5.
  cut.CutAt(CompoundFileBuilder::OffsetOf(4) + 100);
  seeds.emplace_back("cut.doc", cut.Bytes());

  // Three copies of a directory, in sectors 2, 9 and 15, each naming streams that start in the
  // sectors just after it. The header is zeroed, so nothing in it points at any of them.
  CompoundFileBuilder roots(CompoundFileBuilder::OffsetOf(20));
  roots.ZeroHeader();
  for (const std::int32_t sector : {2, 9, 15}) {
    const std::size_t block = CompoundFileBuilder::OffsetOf(sector);
    roots.SetDirectoryEntry(block, "Root Entry", kRoot, kEnd);
    roots.SetDirectoryEntry(block + 128, "WordDocument", kStream, sector + 1);
    roots.SetDirectoryEntry(block + 256, "1Table", kStream, sector + 2);
  }
  seeds.emplace_back("root_entries.doc", roots.Bytes());

  // Each of the four targets gets every compound seed.
  for (const std::string_view target :
       {"fuzz_compound_file_reader", "fuzz_compound_storage", "fuzz_directory_scan",
        "fuzz_raw_text"}) {
    const SeedFolder folder(root, target);
    for (const auto& [name, bytes] : seeds) {
      folder.Add(name, bytes);
    }
  }
}

void WriteRawTextSeeds(const fs::path& root) {
  const SeedFolder folder(root, "fuzz_raw_text");
  const std::string text = wexolt::test_support::TextLikeBytes(2048, 7);
  folder.Add("text.bin", text);
  std::string wide;
  // Each of the first 1024 bytes is followed by a zero byte, giving 2048 bytes at two bytes per
  // character.
  for (const char c : text.substr(0, 1024)) {
    wide += c;
    wide += '\0';
  }
  folder.Add("utf16.bin", wide);
  std::string mixed(2048, '\0');
  // Byte i is (i * 37) % 256. Since 37 is odd, the first 256 bytes take every value once; for
  // example, i = 7 gives 259 % 256 = 3.
  for (std::size_t i = 0; i < mixed.size(); ++i) {
    mixed[i] = static_cast<char>((i * 37) % 256);
  }
  mixed.replace(100, 22, "printable run ~vexta^@204~");
  // The literal is split so that a letter after \x07 or \x08 is not swallowed by the hex escape;
  // joined, \x07 followed by c would read as the single escape \x7c.
  mixed.replace(700, 14, "a]b\x07\x07" "c\x07" "d\x08" "efgh");
  // The count runs past the end of the string, so replace stops at the end and the file ends in
  // 512 'x' bytes starting at offset 1600.
  mixed.replace(1600, 512, std::string(512, 'x'));
  folder.Add("mixed.bin", mixed);
}

void WriteZipSeeds(const fs::path& root) {
  const std::string documentXml =
      "<?xml version=\"1.0\"?>\r\n<w:document><w:body><w:p><w:r><w:t>Hello</w:t></w:r></w:p>"
      "<w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:body></w:document>";
  const std::string text = wexolt::test_support::TextLikeBytes(3000, 3);
  std::vector<std::pair<std::string, std::string>> seeds;

  // Finishing the same entries with true and with false gives two seeds; the false one is the seed
  // named for having no central directory.
  ZipFixture plain;
  plain.AddDeflated("[Content_Types].xml", "<Types/>");
  plain.AddDeflated("word/document.xml", documentXml);
  plain.AddStored("word/media/image1.bmp", wexolt::test_support::MakeBmp(2, 2));
  seeds.emplace_back("package.docx", plain.Finish(true));
  seeds.emplace_back("no_central.docx", plain.Finish(false));

  // Streamed entries, loose bytes between entries and a backslash in a name, all in one package.
  ZipFixture streamed;
  ZipEntryOptions options;
  options.streamed = true;
  streamed.AddDeflated("word/document.xml", documentXml, options);
  streamed.AddStored("docProps/app.xml", text.substr(0, 200), options);
  streamed.AddRaw("damage between entries");
  streamed.AddDeflated("word\\styles.xml", text);
  seeds.emplace_back("streamed.docx", streamed.Finish(true));

  ZipFixture cut;
  cut.AddDeflated("word/document.xml", text);
  std::string cutBytes = cut.Finish(false);
  // Keeps the first half of a package finished with false.
  cutBytes.resize(cutBytes.size() / 2);
  seeds.emplace_back("cut.docx", cutBytes);

  // A package written by minizip is read back, and its scratch folder is removed before the target
  // folder is written.
  const SeedFolder scratch(root, "minizip");
  wexolt::test_support::WriteWithMinizip(scratch.Path("written.docx").string(),
                                         {{"[Content_Types].xml", "<Types/>"},
                                          {"word/document.xml", documentXml},
                                          {"word/_rels/document.xml.rels", text.substr(0, 300)}});
  seeds.emplace_back("minizip.docx", ReadWhole(scratch.Path("written.docx")));
  fs::remove_all(root / "minizip");

  const SeedFolder folder(root, "fuzz_zip_carving");
  for (const auto& [name, bytes] : seeds) {
    folder.Add(name, bytes);
  }
}

void WritePartSeeds(const fs::path& root) {
  // Shared by both XML targets: CRLF, lone CR and LF line ends, a > inside a quoted attribute, an
  // unclosed attribute and zero bytes. The zeros.xml string is built with length 27, the whole
  // literal; without the length it would stop at the first zero byte, after "<t>".
  const std::vector<std::pair<std::string, std::string>> seeds = {
      {"document.xml",
       "<?xml version=\"1.0\"?>\r\n<w:document><w:body><w:p r:id=\"rId3\"><w:r><w:t>one</w:t>"
       "<w:t>two &amp; three</w:t></w:r></w:p>\n<w:p><a:blip r:embed=\"rId5\" r:id=\"rId7\"/>"
       "</w:p></w:body></w:document>"},
      {"lines.xml",
       "<p r:id=\"a\"/><b r:embed=\"x\"/>\r\n<p r:id=\"b\"/>\n<b r:embed=\"y\"/>\r<t>a\r\r\nb</t>"},
      {"attributes.xml", "<a t=\"x>y\">z</a><t>\nb</t><t>a\nb</t><u r:id=\"unclosed"},
      {"zeros.xml", std::string("<t>\0x</t><u>y</u><t>a\0b</t>", 27)},
  };
  for (const std::string_view target : {"fuzz_xml_text", "fuzz_relationship_ids"}) {
    const SeedFolder folder(root, target);
    for (const auto& [name, bytes] : seeds) {
      folder.Add(name, bytes);
    }
  }
}

// An 8-bit BMP of 4 x 2 pixels with RLE8 data that keeps inside its rows.
std::string RleBmp() {
  using wexolt::test_support::PutLe;
  // Sixteen RLE8 bytes for the 4 x 2 picture, counted in the file size and image size fields
  // below.
  const std::string pixels = {2, 1, 0, 2, 1, 2, 0, 0, 0, 4, 3, 4, 5, 6, 0, 1};
  // File header: signature, file size 54 + 8 + 16 = 78, a reserved zero, and pixel offset 62. That
  // offset lies past the 14-byte file header, the 40-byte info header and two 4-byte palette
  // entries.
  std::string bmp = "BM";
  PutLe(bmp, static_cast<std::uint32_t>(54 + 8 + pixels.size()), 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 54 + 8, 4);
  // Info header: its own size 40, width 4, height 2, one plane, 8 bits per pixel, compression,
  // image size 16, two zero resolutions, two colours used and zero important colours.
  PutLe(bmp, 40, 4);
  PutLe(bmp, 4, 4);
  PutLe(bmp, 2, 4);
  PutLe(bmp, 1, 2);
  PutLe(bmp, 8, 2);
  PutLe(bmp, 1, 4);  // RLE8
  PutLe(bmp, static_cast<std::uint32_t>(pixels.size()), 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 0, 4);
  PutLe(bmp, 2, 4);
  PutLe(bmp, 0, 4);
  // The two palette entries that the colours-used field counts.
  PutLe(bmp, 0x00FF0000, 4);
  PutLe(bmp, 0x000000FF, 4);
  return bmp + pixels;
}

void WritePictureSeeds(const fs::path& root) {
  const SeedFolder folder(root, "fuzz_picture");
  folder.Add("small.bmp", wexolt::test_support::MakeBmp(5, 3));
  folder.Add("one.bmp", wexolt::test_support::MakeBmp(1, 1));
  folder.Add("rle8.bmp", RleBmp());
  // The same picture as the image control writes each of its formats.
  wexolt::platform::ImageControl control;
  // A zero result counts as failure; with no picture loaded no other format could be written, so
  // the program exits with status 1.
  if (control.LoadImageFile(folder.Path("small.bmp").string(), control.GetImageFormat("bmp")) ==
      0) {
    std::fprintf(stderr, "the image control cannot load its own seed picture\n");
    std::exit(1);
  }
  for (const std::string_view extension : {"jpg", "tif", "png", "gif"}) {
    const std::string name = "small." + std::string(extension);
    // Each save writes the picture loaded above in the format the extension names; any failure
    // ends the program with status 1.
    if (control.SaveImageFile(folder.Path(name).string(), control.GetImageFormat(extension)) ==
        0) {
      std::fprintf(stderr, "the image control cannot write %s\n", name.c_str());
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Needs exactly one argument, the root of the seed folders; anything else gives status 2.
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
    return 2;
  }
  const fs::path root = argv[1];
  // The compound and raw text seeds share the fuzz_raw_text folder; their file names do not
  // collide.
  WriteCompoundSeeds(root);
  WriteRawTextSeeds(root);
  WriteZipSeeds(root);
  WritePartSeeds(root);
  WritePictureSeeds(root);
  return 0;
}
