// The raw-text sweep over European text: blocks of UTF-16 and of Windows-1252 text with accented
// letters and typographic punctuation, each of which is judged by its readings.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text_encoding.h"
#include "raw_text_sweep.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/raw_text_extraction.h"

namespace wexolt::bench {
namespace {

// Every character here fits in one char16_t; EuropeanBlocks writes each one low byte first.
constexpr std::u16string_view kWideTexts[] = {
    u"„Größere Straßen führen über die Brücke“, sagte Jürgen – er wusste es schon… ",
    u"«Съешь же ещё этих мягких французских булок», — сказал Пётр… ",
    u"«Ξεσκεπάζω την ψυχοφθόρα βδελυγμία» – είπε ο Γιώργος… ",
    u"„Zażółć gęślą jaźń” – powiedział Łukasz… Mój przyjaciel mieszka w Gdańsku. ",
};

// These literals are UTF-8 in the source and are turned into Windows-1252 below, so each accented
// letter, curly quote, dash and ellipsis becomes a single byte.
constexpr std::string_view kOneByteTexts[] = {
    "« Où est la bibliothèque ? » demanda Hélène – l’élève qui préfère les châteaux… ",
    "«¿Dónde está el niño?», preguntó la señora – mañana habrá canción en el jardín… ",
};

// A block filled with the text, over and over.
std::vector<std::uint8_t> FilledBlock(std::string_view bytes) {
  // The text repeats from its start until the block is full, so the last copy is cut wherever the
  // block ends.
  std::vector<std::uint8_t> block(kRawTextBlockSize);
  for (std::size_t i = 0; i < block.size(); ++i) {
    block[i] = static_cast<std::uint8_t>(bytes[i % bytes.size()]);
  }
  return block;
}

// Gives six blocks, the four UTF-16 ones first and then the two one-byte ones; OpenRepeatedBlocks
// writes them in this order, over and over.
std::vector<std::vector<std::uint8_t>> EuropeanBlocks() {
  std::vector<std::vector<std::uint8_t>> blocks;
  for (const std::u16string_view text : kWideTexts) {
    std::string bytes;
    for (const char16_t c : text) {
      // For example, 'ö' (U+00F6) becomes F6 00 and 'С' (U+0421) becomes 21 04.
      bytes += static_cast<char>(c & 0xFF);
      bytes += static_cast<char>(c >> 8);
    }
    blocks.push_back(FilledBlock(bytes));
  }
  for (const std::string_view text : kOneByteTexts) {
    // Converting at run time lets the one-byte blocks keep the single-byte forms that UTF-8 would
    // spread over several bytes.
    blocks.push_back(FilledBlock(platform::Utf8ToWindows1252(text)));
  }
  return blocks;
}

void BM_ExtractRawTextOfEuropeanText(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  CDocRepair engine;
  // The file lives in the engine's scratch folder, and its size is given by the "mib" argument.
  OpenRepeatedBlocks(engine, GetDocScratchFolder() + "european input", EuropeanBlocks(), bytes);
  TimeRawTextSweep(state, engine, RawTextModeOfFlag(state.range(1)), bytes);
}
BENCHMARK(BM_ExtractRawTextOfEuropeanText)
    ->ArgNames({"mib", "flag"})
    ->ArgsProduct({{8, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
