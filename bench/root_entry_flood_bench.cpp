// The binary repair routine on an input that holds a "Root Entry" at every 512-byte boundary,
// without a word processor: time, scratch written, rebuilds made and peak memory. Three floods:
// one directory repeated, distinct directories whose chains all break and run on to the end of
// the file, and distinct directories with sound one-sector chains.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "peak_memory.h"
#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/little_endian.h"
#include "platform/temp_folder.h"
#include "platform/write_budget.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/word_processor.h"

namespace wexolt::bench {
namespace {

namespace cf = compound_file;

enum class Flood { kOneDirectory, kDistinctBrokenChains, kDistinctSoundChains };

constexpr char kRootEntry[] = "Root Entry";
constexpr char kWordDocument[] = "WordDocument";

void PutEntry(std::vector<std::uint8_t>& bytes, std::size_t at, const char* name,
              std::uint8_t type, std::int32_t start) {
  std::size_t length = 0;
  for (; name[length] != '\0'; ++length) {
    platform::StoreLe16(bytes.data() + at + 2 * length, static_cast<std::uint8_t>(name[length]));
  }
  platform::StoreLe16(bytes.data() + at + cf::kEntryNameLengthOffset,
                      static_cast<std::uint16_t>(2 * (length + 1)));
  bytes[at + cf::kEntryTypeOffset] = type;
  platform::StoreLe32(bytes.data() + at + cf::kEntryStartSectorOffset,
                      static_cast<std::uint32_t>(start));
}

// Writes the flood sector by sector, so that no copy of the whole input stays in memory: every
// sector a directory block. With sound chains the last sectors are the FAT instead, every entry an
// end of chain, listed by the header and, past its 109 entries, by DIFAT sectors just before them.
void WriteFlood(Flood flood, std::size_t length, const std::string& path) {
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  const auto sectors = static_cast<std::int32_t>(length / cf::kSectorSize - 1);
  const bool sound = flood == Flood::kDistinctSoundChains;
  const std::int32_t fatSectors = sound ? (sectors + 127) / 128 : 0;
  const std::int32_t pastHeader = std::max<std::int32_t>(0, fatSectors - cf::kHeaderDifatCount);
  const std::int32_t difatSectors =
      (pastHeader + cf::kFatSectorsPerDifatSector - 1) / cf::kFatSectorsPerDifatSector;
  const std::int32_t firstDifatSector = sectors - fatSectors - difatSectors;
  const std::int32_t firstFatSector = sectors - fatSectors;
  const auto store = [](std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
    platform::StoreLe32(bytes.data() + at, static_cast<std::uint32_t>(value));
  };

  std::vector<std::uint8_t> sector(cf::kSectorSize, 0);
  for (std::int32_t k = 0; k < std::min<std::int32_t>(fatSectors, cf::kHeaderDifatCount); ++k) {
    store(sector, cf::kHeaderDifatOffset + 4 * k, firstFatSector + k);
  }
  store(sector, cf::kFirstDifatSectorOffset, difatSectors > 0 ? firstDifatSector : cf::kEndOfChain);
  file.Write(sector.data(), sector.size());
  for (std::int32_t number = 0; number < sectors; ++number) {
    std::fill(sector.begin(), sector.end(), std::uint8_t{0});
    if (number >= firstFatSector) {
      for (std::uint32_t e = 0; e < cf::kEntriesPerSector; ++e) {
        store(sector, 4 * e, cf::kEndOfChain);
      }
    } else if (sound && number >= firstDifatSector) {
      const std::int32_t d = number - firstDifatSector;
      for (std::int32_t e = 0; e < static_cast<std::int32_t>(cf::kFatSectorsPerDifatSector); ++e) {
        const std::int32_t listed =
            cf::kHeaderDifatCount + d * cf::kFatSectorsPerDifatSector + e;
        store(sector, 4 * e, listed < fatSectors ? firstFatSector + listed : cf::kFreeSector);
      }
      store(sector, 4 * cf::kNextDifatIndex, d + 1 < difatSectors ? number + 1 : cf::kEndOfChain);
    } else {
      PutEntry(sector, 0, kRootEntry, cf::kRootEntryType, cf::kEndOfChain);
      PutEntry(sector, cf::kDirectoryEntrySize, kWordDocument, cf::kStreamEntryType,
               flood == Flood::kOneDirectory ? 3 : number);
    }
    file.Write(sector.data(), sector.size());
  }
}

// No word processor, as without one, but counting the documents the engine hands over to be saved:
// the input's copy, then each rebuild.
class CountingAbsentWordProcessor final : public WordProcessor {
 public:
  bool SaveDocument(std::string_view, std::string_view, int*, const SavedTextCheck&) override {
    ++saves;
    return false;
  }
  bool SavePackage(std::string_view, std::string_view, bool* notStarted) override {
    *notStarted = true;
    return false;
  }
  bool WriteDocTextDocument(std::string_view, std::string_view, std::string_view, int*) override {
    return false;
  }
  bool WritePackageTextDocument(std::string_view, std::string_view, std::string_view) override {
    return false;
  }
  void EndProcesses() override {}

  std::size_t saves = 0;
};

void BM_RootEntryFlood(benchmark::State& state) {
  const auto flood = static_cast<Flood>(state.range(0));
  const std::size_t length = static_cast<std::size_t>(state.range(1)) << 20;
  // Beside the engine's scratch folder, which goes with each engine.
  const std::string folder = platform::GetPrivateTempFolder() + "root entry flood/";
  platform::CreateFolder(folder);
  const std::string input = folder + "input.doc";
  WriteFlood(flood, length, input);

  std::uint64_t scratchWritten = 0;
  std::size_t rebuilds = 0;
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    {
      CountingAbsentWordProcessor word;
      CDocRepair engine(word);
      engine.RepairCompoundFile(input, nullptr, nullptr, folder);
      scratchWritten = platform::WriteBudgetFor(engine.fileLength) - engine.ScratchBytesLeft();
      rebuilds = word.saves > 0 ? word.saves - 1 : 0;
    }
    peakKib = PeakMemoryKib();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(length));
  state.counters["scratch_mib"] = static_cast<double>(scratchWritten) / (1 << 20);
  state.counters["rebuilds"] = static_cast<double>(rebuilds);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
  platform::RemoveFile(input);
  platform::RemoveFolder(folder);
}
BENCHMARK(BM_RootEntryFlood)
    ->ArgNames({"flood", "mib"})
    ->ArgsProduct({{0, 1, 2}, {1, 16}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
