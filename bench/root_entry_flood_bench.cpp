// The binary repair routine on an input that holds a "Root Entry" at every 512-byte boundary,
// without a word processor: time, scratch written, rebuilds made and peak memory. Three floods:
// one directory repeated, distinct directories whose chains all break and run on to the end of
// the file, and distinct directories with sound one-sector chains.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "platform/compound_file_layout.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/little_endian.h"
#include "platform/temp_folder.h"
#include "salvage/doc/doc_repair.h"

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

// Every sector a directory block; with sound chains the last sectors are the FAT instead, every
// entry an end of chain, and the header names them.
std::vector<std::uint8_t> MakeFlood(Flood flood, std::size_t length) {
  std::vector<std::uint8_t> bytes(length, 0);
  const auto sectors = static_cast<std::int32_t>(length / cf::kSectorSize - 1);
  std::int32_t firstFatSector = sectors;
  if (flood == Flood::kDistinctSoundChains) {
    const std::int32_t fatSectors = (sectors + 127) / 128;
    firstFatSector = sectors - fatSectors;
    for (std::int32_t k = 0; k < fatSectors; ++k) {
      platform::StoreLe32(bytes.data() + cf::kHeaderDifatOffset + 4 * k,
                          static_cast<std::uint32_t>(firstFatSector + k));
      for (std::uint32_t e = 0; e < cf::kEntriesPerSector; ++e) {
        platform::StoreLe32(bytes.data() + cf::SectorOffset(firstFatSector + k) + 4 * e,
                            static_cast<std::uint32_t>(cf::kEndOfChain));
      }
    }
  }
  for (std::int32_t sector = 0; sector < firstFatSector; ++sector) {
    const std::size_t block = cf::SectorOffset(sector);
    PutEntry(bytes, block, kRootEntry, cf::kRootEntryType, cf::kEndOfChain);
    PutEntry(bytes, block + cf::kDirectoryEntrySize, kWordDocument, cf::kStreamEntryType,
             flood == Flood::kOneDirectory ? 3 : sector);
  }
  return bytes;
}

void BM_RootEntryFlood(benchmark::State& state) {
  const auto flood = static_cast<Flood>(state.range(0));
  const std::size_t length = static_cast<std::size_t>(state.range(1)) << 20;
  // Beside the engine's scratch folder, which goes with each engine.
  const std::string folder = platform::GetPrivateTempFolder() + "root entry flood/";
  platform::CreateFolder(folder);
  const std::string input = folder + "input.doc";
  {
    const std::vector<std::uint8_t> bytes = MakeFlood(flood, length);
    platform::File file;
    file.Open(input, platform::OpenMode::kCreateReadWrite);
    file.Write(bytes.data(), bytes.size());
  }

  std::uint64_t scratchWritten = 0;
  std::size_t rebuilds = 0;
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    {
      CDocRepair engine;
      engine.RepairCompoundFile(input, nullptr, nullptr, folder);
      scratchWritten = engine.scratchWritten;
      rebuilds = engine.rebuiltStarts.size();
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
