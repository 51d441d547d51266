// Raw text of European text and of real binary: text blocks give their whole text, accents and
// typographic signs included; binary blocks keep the byte rules.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_encoding.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/plain_text_reading.h"
#include "salvage/doc/printable_runs.h"
#include "salvage/doc/raw_text_extraction.h"
#include "support/child_process.h"
#include "support/compound_file_builder.h"
#include "support/png_fixture.h"
#include "support/private_temp_scope.h"
#include "support/scratch_folder.h"

namespace wexolt {
namespace {

using enum RawTextMode;

// The sectors of the file a block is taken from, for the judgement of the compound file's tables.
constexpr std::uint64_t kFileSectors = 64;

using Block = std::array<std::uint8_t, kRawTextBlockSize>;

struct Paragraph {
  const char* language;
  std::string_view text;  // UTF-8
  bool inWindows1252;     // the code page holds all its letters
};

// Each longer than a block in either encoding, with typographic quotes, dashes and ellipses.
const std::vector<Paragraph> kParagraphs = {
    // Plain English but for its quotes and dashes, each of which a UTF-16 block holds with a
    // nonzero high byte.
    {"English",
     "This isn’t hard – it’s the “typographic” problem… of the writer’s quotes; this paragraph is "
     "plain English and nothing else, but with curly quotes and dashes in it, the way a word "
     "processor writes them — long enough to fill a block, so there’s plenty of it here.",
     true},
    {"German",
     "„Größere Straßen führen über die Brücke“, sagte Jürgen – er wusste es schon… Die Bürger "
     "ärgern sich über Ölpreise, Äpfel und Übermaß; Müllers Frau nimmt’s gelassen. Beim nächsten "
     "Treffen müssen wir über die Zukunft der Fußgängerzone sprechen, während draußen der Regen "
     "fällt und die Kinder „Schnee“ rufen.",
     true},
    {"French",
     "« Où est la bibliothèque ? » demanda Hélène — l’élève qui préfère les châteaux… Ça "
     "m’étonne : les œuvres de Molière sont très appréciées en été, même à Noël. Le garçon déçu a "
     "reçu une lettre écrite à la hâte près de la fenêtre, où l’on voit la forêt et le lac gelé.",
     true},
    {"Spanish",
     "«¿Dónde está el niño?», preguntó la señora – mañana habrá canción en el jardín… El pingüino "
     "comió piña y jamón; ¡qué sorpresa! Los años pasan rápido, pero la ilusión de la educación "
     "pública sigue siendo fundamental para todos nosotros, según dijo el señor Muñoz.",
     true},
    {"Polish",
     "„Zażółć gęślą jaźń” – powiedział Łukasz… Mój przyjaciel mieszka w Gdańsku, gdzie zimą "
     "często pada śnieg. Właściciel sklepu sprzedaje świeże pieczywo, ryby i owoce; dzieci bawią "
     "się na podwórku przed szkołą każdego popołudnia, a babcia woła ich na obiad.",
     false},
    {"Russian",
     "«Съешь же ещё этих мягких французских булок», — сказал Пётр… Широкая электрификация южных "
     "губерний даст мощный толчок подъёму сельского хозяйства. В чащах юга жил бы цитрус – да, "
     "но фальшивый экземпляр! Дети играют во дворе школы каждый вечер.",
     false},
    {"Greek",
     "«Ξεσκεπάζω την ψυχοφθόρα βδελυγμία» – είπε ο Γιώργος… Η Αθήνα είναι η πρωτεύουσα της "
     "Ελλάδας και μία από τις αρχαιότερες πόλεις του κόσμου. Τα παιδιά παίζουν στην αυλή του "
     "σχολείου κάθε απόγευμα, ενώ οι γονείς πίνουν καφέ.",
     false},
};

// UTF-8 text as UTF-16LE bytes; the paragraphs hold characters of the basic plane only.
std::string Utf16Le(std::string_view text) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<std::uint8_t>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    char32_t c = length == 1 ? lead : lead & (length == 2 ? 0x1F : 0x0F);
    for (std::size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<std::uint8_t>(text[at + k]) & 0x3F);
    }
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>(c >> 8);
    at += length;
  }
  return bytes;
}

// A block holding the bytes from its start, zeros after them.
Block BlockOf(std::string_view bytes) {
  Block block{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), block.size()), block.begin());
  return block;
}

// The characters of the paragraph that fill a block, or the first `characters` of them.
std::string Prefix(const Paragraph& p, bool wide, std::size_t characters) {
  std::string text;
  std::size_t bytes = 0;
  for (std::size_t at = 0, count = 0; at < p.text.size() && count < characters; ++count) {
    const auto lead = static_cast<std::uint8_t>(p.text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
    bytes += wide ? 2 : 1;
    if (bytes > kRawTextBlockSize) break;
    text.append(p.text.substr(at, length));
    at += length;
  }
  return text;
}

std::string Encoded(std::string_view text, bool wide) {
  return wide ? Utf16Le(text) : platform::Utf8ToWindows1252(text);
}

struct TextBlockCase {
  std::string name;
  Block block;
  std::string text;
};

// Every paragraph filling a block, and its first sentence alone followed by the zeros that pad a
// stream's last block, in UTF-16 and, where the code page holds it, in Windows-1252.
std::vector<TextBlockCase> TextBlocks() {
  std::vector<TextBlockCase> cases;
  for (const Paragraph& p : kParagraphs) {
    for (const bool wide : {true, false}) {
      if (!wide && !p.inWindows1252) continue;
      const std::string encoding = wide ? " UTF-16" : " Windows-1252";
      const std::string full = Prefix(p, wide, kRawTextBlockSize);
      cases.push_back({p.language + encoding + " block", BlockOf(Encoded(full, wide)), full});
      const std::string sentence = Prefix(p, wide, 60);
      cases.push_back({p.language + encoding + " sentence and padding",
                       BlockOf(Encoded(sentence, wide)), sentence});
    }
  }
  return cases;
}

TEST(RawTextOfLanguages, ATextBlockGivesItsWholeTextInBothModes) {
  // In a file of 8 GiB every four bytes of UTF-16 text of ASCII letters read as a sector number
  // inside it: text is still not taken for a FAT sector.
  constexpr std::uint64_t kLargeFileSectors = std::uint64_t{1} << 24;
  std::vector<TextBlockCase> cases = TextBlocks();
  std::string ascii;
  while (ascii.size() < kRawTextBlockSize / 2) ascii += "plain words of a letter, nothing else ";
  ascii.resize(kRawTextBlockSize / 2);
  cases.push_back({"ASCII UTF-16 block", BlockOf(Utf16Le(ascii)), ascii});
  cases.push_back({"ASCII UTF-16 sentence and padding", BlockOf(Utf16Le(ascii.substr(0, 60))),
                   ascii.substr(0, 60)});
  for (const TextBlockCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::uint64_t sectors : {kFileSectors, kLargeFileSectors}) {
      EXPECT_EQ(ExtractBlockText(c.block, kTextBlocksOnly, sectors), c.text);
      EXPECT_EQ(ExtractBlockText(c.block, kWithBinaryRuns, sectors), c.text);
    }
  }
}

// Followed by nothing but zeros, a text of 16 characters is long enough to be taken whole; a
// shorter one keeps the byte rules, where the packed reading counts the quote twice and wins.
TEST(RawTextOfLanguages, AShortTextBeforeTheZerosOfABlockNeedsSixteenCharacters) {
  EXPECT_EQ(ExtractBlockText(BlockOf(Utf16Le("It’s a rainy day")), kTextBlocksOnly, kFileSectors),
            "It’s a rainy day");
  EXPECT_EQ(ExtractBlockText(BlockOf(Utf16Le("It’s a rainy da")), kTextBlocksOnly, kFileSectors),
            "It  s a rainy da");
}

TEST(RawTextOfLanguages, ControlsOfOneByteTextAreCleanedAndItsLettersKept) {
  std::string text = platform::Utf8ToWindows1252(Prefix(kParagraphs[1], false, 300));
  text[10] = 7;
  text[11] = 7;
  text[20] = 7;
  text[30] = 1;
  text[40] = 13;
  std::string expected = text;
  expected[10] = 10;
  expected[20] = 9;
  expected[30] = ' ';
  EXPECT_EQ(ExtractBlockText(BlockOf(text), kTextBlocksOnly, kFileSectors),
            platform::Windows1252ToUtf8(expected));
}

// ---------------------------------------------------------------------------------------------
// Binary blocks keep the byte rules.

void StoreLe32(Block& block, std::size_t offset, std::uint32_t value) {
  for (std::size_t k = 0; k < 4; ++k) {
    block[offset + k] = static_cast<std::uint8_t>(value >> (8 * k));
  }
}

Block FatSector() {
  Block block{};
  for (std::uint32_t i = 0; i < 128; ++i) {
    std::uint32_t next = 0xFFFFFFFF;  // free
    if (i == 0) next = 0xFFFFFFFD;    // this FAT sector
    if (i >= 1 && i < 40) next = i + 1;
    if (i == 40) next = 0xFFFFFFFE;   // end of chain
    StoreLe32(block, 4 * i, next);
  }
  return block;
}

Block DirectorySector() {
  test_support::CompoundFileBuilder file(1024);
  file.SetDirectoryEntry(512, "Root Entry", 5, 3);
  file.SetDirectoryEntry(640, "WordDocument", 2, 4);
  file.SetDirectoryEntry(768, "1Table", 2, 20);
  file.SetDirectoryEntry(896, "Data", 2, 30);
  return BlockOf(std::string_view(file.Bytes()).substr(512));
}

// The start of a file information block: its magic, version and language, then offsets and
// counts of its tables.
Block FileInformationBlock() {
  Block block{};
  const std::vector<std::uint8_t> head = {0xEC, 0xA5, 0xC1, 0x00, 0x47, 0x00, 0x09, 0x04,
                                          0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
  std::copy(head.begin(), head.end(), block.begin());
  for (std::size_t offset = 32; offset + 4 <= block.size(); offset += 8) {
    StoreLe32(block, offset, static_cast<std::uint32_t>(0x600 + 37 * offset));
    StoreLe32(block, offset + 4, static_cast<std::uint32_t>(offset % 96));
  }
  return block;
}

Block PngPiece() {
  const std::string png = test_support::MakePng(64, 64);
  return BlockOf(std::string_view(png).substr(0, kRawTextBlockSize));
}

Block RandomBlock(unsigned seed) {
  std::mt19937 random(seed);
  Block block;
  for (std::uint8_t& byte : block) byte = static_cast<std::uint8_t>(random());
  return block;
}

// Text from the block's start up to the given offset, then the binary block from its start.
Block Mixed(std::string_view textBytes, std::size_t offset, const Block& binary) {
  Block block{};
  std::copy_n(textBytes.begin(), offset, block.begin());
  std::copy_n(binary.begin(), block.size() - offset,
              block.begin() + static_cast<std::ptrdiff_t>(offset));
  return block;
}

TEST(RawTextOfLanguages, BinaryBlocksAreJudgedByTheirBytes) {
  const std::string german = Utf16Le(kParagraphs[1].text);
  struct BinaryCase {
    std::string name;
    Block block;
  };
  std::vector<BinaryCase> cases = {
      {"FAT sector", FatSector()},
      {"directory sector", DirectorySector()},
      {"file information block", FileInformationBlock()},
      {"piece of a PNG", PngPiece()},
      {"UTF-16 text up to a quarter, random bytes after", Mixed(german, 128, RandomBlock(3))},
      {"one-byte text up to a quarter, random bytes after",
       Mixed(platform::Utf8ToWindows1252(kParagraphs[2].text), 128, RandomBlock(4))},
  };
  for (unsigned seed = 0; seed < 20; ++seed) {
    cases.push_back({"random bytes " + std::to_string(seed), RandomBlock(seed)});
  }
  for (const BinaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(FindPlainTextReading(c.block).has_value());
  }
}

// What the byte rules give for some of them, taken from the rules and not from a reading.
TEST(RawTextOfLanguages, BinaryBlocksGiveWhatTheByteRulesGive) {
  // Binary by the window of offsets: nothing with text blocks only, the kept runs with binary
  // runs. The names of styles stand among binary bytes in this way.
  Block fib = FileInformationBlock();
  const std::string_view names = "Default Paragraph Font, Heading 1";
  std::copy(names.begin(), names.end(), fib.begin() + 440);
  WorkCopy runs{};
  std::copy(fib.begin(), fib.end(), runs.begin());
  CollectPrintableRuns(runs);
  ASSERT_NE(runs[0], 0) << "the block has runs to keep";
  EXPECT_EQ(ExtractBlockText(fib, kTextBlocksOnly, kFileSectors), "");
  EXPECT_EQ(ExtractBlockText(fib, kWithBinaryRuns, kFileSectors),
            std::string(reinterpret_cast<const char*>(runs.data())));
  // Random bytes, as compressed data is, and the compound file's tables give nothing at all,
  // though the tables' packed readings and the random runs are not empty.
  std::vector<Block> noise = {FatSector(), DirectorySector()};
  for (unsigned seed = 0; seed < 20; ++seed) noise.push_back(RandomBlock(seed));
  for (std::size_t k = 0; k < noise.size(); ++k) {
    SCOPED_TRACE(k);
    for (const RawTextMode mode : {kTextBlocksOnly, kWithBinaryRuns}) {
      EXPECT_EQ(ExtractBlockText(noise[k], mode, kFileSectors), "");
    }
  }
  EXPECT_NE(ReadBlockPrefixText(DirectorySector()).find("WordDocument"), std::string::npos);
}

TEST(RawTextOfLanguages, TextRunningIntoBinaryAtTheMiddleKeepsItsText) {
  struct MixedCase {
    const char* name;
    std::string textBytes;
    bool wide;
    const Block binary;
  };
  const Paragraph& german = kParagraphs[1];
  const Paragraph& russian = kParagraphs[5];
  const std::vector<MixedCase> cases = {
      {"UTF-16 into a FAT sector", Utf16Le(german.text), true, FatSector()},
      {"UTF-16 into a file information block", Utf16Le(russian.text), true, FileInformationBlock()},
      {"Windows-1252 into a FAT sector", platform::Utf8ToWindows1252(german.text), false,
       FatSector()},
  };
  for (const MixedCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Block block = Mixed(c.textBytes, kRawTextBlockSize / 2, c.binary);
    const std::string text =
        c.wide ? platform::Utf16LeToUtf8(block.data(), kRawTextBlockSize / 2)
               : platform::Windows1252ToUtf8(
                     std::string_view(reinterpret_cast<const char*>(block.data()), 256));
    for (const RawTextMode mode : {kTextBlocksOnly, kWithBinaryRuns}) {
      EXPECT_EQ(ExtractBlockText(block, mode, kFileSectors).substr(0, text.size()), text);
    }
  }
}

// One-byte text whose one zero byte lies at an odd offset reads two bytes at a time as
// ideographs; those are not taken for text, and the byte rules give the one-byte text.
TEST(RawTextOfLanguages, OneByteTextIsNotReadAsIdeographs) {
  std::string english(kRawTextBlockSize, ' ');
  const std::string_view words = "the quick brown fox jumps over the lazy dog ";
  for (std::size_t i = 0; i < english.size(); ++i) english[i] = words[i % words.size()];
  english[101] = '\0';
  const Block block = BlockOf(english);
  english.erase(101, 1);
  EXPECT_FALSE(FindPlainTextReading(block).has_value());
  EXPECT_EQ(ExtractBlockText(block, kTextBlocksOnly, kFileSectors), english);
}

// A short document's text, followed by a few bytes of its binary data and then the zeros that pad
// the stream, reads two bytes at a time as ideographs before the padding; the one-byte words must
// still come out.
TEST(RawTextOfLanguages, ShortOneByteTextBeforeBinaryAndPaddingIsNotReadAsIdeographs) {
  std::string bytes = "Words of an intact letter\r$";
  bytes += '\0';
  bytes += std::string("\x1F\xB0\xD0/ \xB0\xE0=!\xB0\xA0\x05\"\xB0\xA0\x05#\x90\xA0\x05$\x90\xA0\x05", 23);
  bytes.resize(kRawTextBlockSize, '\0');
  const Block block = BlockOf(bytes);
  EXPECT_FALSE(FindPlainTextReading(block).has_value());
  EXPECT_NE(
      ExtractBlockText(block, kWithBinaryRuns, kFileSectors).find("Words of an intact letter"),
      std::string::npos);
}

// ---------------------------------------------------------------------------------------------
// Whole files: every word that a search for UTF-16 strings finds is in one of the two raw texts.

class RawTextOfDocuments : public testing::Test {
 protected:
  // The two raw texts of the file: of text blocks only, then with binary runs.
  std::array<std::string, 2> RawTexts(const std::string& path) {
    CDocRepair repair;
    EXPECT_TRUE(repair.sourceFile.Open(path, platform::OpenMode::kRead));
    repair.fileLength = repair.sourceFile.Length();
    std::array<std::string, 2> texts;
    for (const RawTextMode mode : {kTextBlocksOnly, kWithBinaryRuns}) {
      const std::string scratch = repair.ExtractRawText(mode);
      texts[mode == kTextBlocksOnly ? 0 : 1] = test_support::ReadFileBytes(scratch);
      platform::RemoveFile(scratch);
    }
    return texts;
  }

  // The words that `strings -el` finds in the file and that belong to the document's text, with
  // "]" and backspaces taken out as the raw text takes them out. The names of styles, fonts and
  // streams stand in blocks of structure, which keep the byte rules.
  std::vector<std::string> Utf16Words(const std::string& path, std::string_view documentText) {
    const std::string listing = folder_ / "strings.txt";
    EXPECT_EQ(test_support::RunChildProcess({"/usr/bin/strings", "-el", path}, listing,
                                            folder_ / "strings-errors.txt"),
              0);
    std::istringstream in(test_support::ReadFileBytes(listing));
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
      std::erase(word, ']');
      std::erase(word, '\b');
      if (!word.empty() && documentText.find(word) != std::string_view::npos) {
        words.push_back(word);
      }
    }
    return words;
  }

  // Returns how many words were looked for.
  std::size_t ExpectEveryWordFound(const std::string& path, std::string_view documentText) {
    const std::array<std::string, 2> texts = RawTexts(path);
    const std::vector<std::string> words = Utf16Words(path, documentText);
    for (const std::string& word : words) {
      EXPECT_TRUE(texts[0].find(word) != std::string::npos ||
                  texts[1].find(word) != std::string::npos)
          << "missing: " << word;
    }
    return words.size();
  }

  test_support::PrivateTempScope temp_;
  test_support::ScratchFolder folder_;
};

constexpr std::int32_t kFreeSector = -1;
constexpr std::int32_t kEndOfChain = -2;
constexpr std::int32_t kFatSectorMark = -3;

// A compound file: sector 0 its FAT, sector 1 its directory, then the WordDocument stream: a file
// information block, the text in UTF-16 (and again in Windows-1252 where the code page holds it)
// with the zeros that pad its last block, and a sector of formatting bytes.
std::string MakeDocument(const Paragraph& p) {
  std::string text;
  for (int k = 0; k < 3; ++k) {
    text += p.text;
    text += '\r';
  }
  std::string stream(kRawTextBlockSize, '\0');
  const Block fib = FileInformationBlock();
  stream.replace(0, fib.size(), reinterpret_cast<const char*>(fib.data()), fib.size());
  const auto appendPadded = [&](const std::string& bytes) {
    stream += bytes;
    stream.resize((stream.size() + kRawTextBlockSize - 1) / kRawTextBlockSize * kRawTextBlockSize,
                  '\0');
  };
  appendPadded(Utf16Le(text));
  if (p.inWindows1252) appendPadded(platform::Utf8ToWindows1252(text));
  const std::int32_t streamSectors = static_cast<std::int32_t>(stream.size() / kRawTextBlockSize);
  const std::int32_t sectors = 2 + streamSectors + 1;  // and a last sector of the builder's bytes

  test_support::CompoundFileBuilder file(kRawTextBlockSize * static_cast<std::size_t>(1 + sectors));
  file.SetHeaderInt32(44, 1);  // one FAT sector
  file.SetHeaderDifat(0, 0);
  file.SetHeaderInt32(48, 1);  // the directory
  file.FillSectorInt32(0, kFreeSector);
  file.SetSectorInt32(0, 0, kFatSectorMark);
  file.SetSectorInt32(0, 1, kEndOfChain);
  for (std::int32_t s = 2; s < 2 + streamSectors; ++s) {
    const std::int32_t next = s + 1 < 2 + streamSectors ? s + 1 : kEndOfChain;
    file.SetSectorInt32(0, static_cast<std::uint32_t>(s), next);
  }
  const std::size_t directory = test_support::CompoundFileBuilder::OffsetOf(1);
  file.SetDirectoryEntry(directory, "Root Entry", 5, kEndOfChain);
  file.SetDirectoryEntry(directory + 128, "WordDocument", 2, 2);
  file.SetDirectoryEntry(directory + 256, "1Table", 2, kEndOfChain);
  file.SetDirectoryEntry(directory + 384, "Data", 2, kEndOfChain);
  std::string bytes = file.Bytes();
  bytes.replace(test_support::CompoundFileBuilder::OffsetOf(2), stream.size(), stream);
  return bytes;
}

TEST_F(RawTextOfDocuments, EveryWordOfAByteBuiltDocumentIsFound) {
  for (const Paragraph& p : kParagraphs) {
    SCOPED_TRACE(p.language);
    const std::string path = folder_ / (std::string(p.language) + ".doc");
    test_support::WriteFileBytes(path, MakeDocument(p));
    // Only Latin script has ASCII words for `strings` to find.
    const std::size_t words = ExpectEveryWordFound(path, p.text);
    if (std::string_view(p.language) != "Russian" && std::string_view(p.language) != "Greek") {
      EXPECT_GT(words, 50u);
    }
    // And every letter: the paragraph comes out whole.
    EXPECT_NE(RawTexts(path)[0].find(p.text), std::string::npos);
  }
}

TEST_F(RawTextOfDocuments, EveryWordOfADocumentTheWordProcessorMadeIsFound) {
  const std::string soffice = WEXOLT_OFFICE_PROGRAM_DIR "/soffice";
  if (!platform::PathExists(soffice)) {
    GTEST_SKIP() << "no word processor at " << soffice;
  }
  std::string html = "<html><head><meta charset=\"utf-8\"></head><body>";
  std::string text;
  for (const Paragraph& p : kParagraphs) {
    html += "<p>" + std::string(p.text) + "</p>";
    text += p.text;
    text += '\n';
  }
  html += "</body></html>";
  const std::string source = folder_ / "languages.html";
  test_support::WriteFileBytes(source, html);
  // Its temporary files stay in the test's folder and go with it.
  const int status = test_support::RunChildProcess(
      {"/usr/bin/env", "TMPDIR=" + folder_.Path(), soffice,
       "-env:UserInstallation=file://" + folder_ / "profile", "--headless", "--norestore",
       "--infilter=HTML (StarWriter)", "--convert-to", "doc:MS Word 97", "--outdir", folder_.Path(),
       source},
      folder_ / "soffice.txt", folder_ / "soffice-errors.txt");
  const std::string document = folder_ / "languages.doc";
  ASSERT_EQ(status, 0) << test_support::ReadFileBytes(folder_ / "soffice-errors.txt");
  ASSERT_TRUE(platform::PathExists(document));
  EXPECT_GT(ExpectEveryWordFound(document, text), 150u);
}

}  // namespace
}  // namespace wexolt
