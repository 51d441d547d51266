// The raw-text sweep and the root-entry search over large inputs: time, and the peak memory,
// which must stay the same whatever the input's size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "raw_text_sweep.h"
#include "salvage/doc/doc_repair.h"

namespace wexolt::bench {
namespace {

// An input of alternating text blocks, UTF-16 blocks and binary blocks.
std::string WriteMixedInput(std::int64_t bytes) {
  // The file is written under the same name in the scratch folder on every call.
  const std::string path = GetDocScratchFolder() + "input";
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  std::vector<std::uint8_t> block(512);
  // The input is cut into 512-byte blocks whose kind cycles 0, 1, 2 (text, UTF-16, binary). For
  // example, offset 1024 is block 2, so it is binary. Sizes are whole MiB, so the last block ends
  // exactly at bytes.
  for (std::int64_t offset = 0; offset < bytes; offset += 512) {
    const auto kind = (offset / 512) % 3;
    for (std::size_t i = 0; i < block.size(); ++i) {
      // The sentence is 44 characters long, so i % 44 stays inside it.
      const char letter = "the quick brown fox jumps over the lazy dog "[i % 44];
      if (kind == 0) {
        block[i] = static_cast<std::uint8_t>(letter);
      } else if (kind == 1) {
        // Even bytes take the 15-character "some wide text " at (i / 2) % 15 and odd bytes are
        // zero, which gives little-endian UTF-16 letters.
        block[i] = i % 2 == 0 ? static_cast<std::uint8_t>("some wide text "[(i / 2) % 15]) : 0;
      } else {
        // Every seventh byte is replaced by 0xC8 inside the plain letters to make the binary kind.
        block[i] = static_cast<std::uint8_t>(i % 7 == 0 ? 0xC8 : letter);
      }
    }
    file.Write(block.data(), block.size());
  }
  return path;
}

// Sets the engine's source file and fileLength directly, which is the state that ExtractRawText
// and FindRootEntries read.
class OpenInput {
 public:
  OpenInput(CDocRepair& engine, std::int64_t bytes) {
    const std::string path = WriteMixedInput(bytes);
    engine.sourceFile.Open(path, platform::OpenMode::kRead);
    engine.fileLength = engine.sourceFile.Length();
  }
};

void BM_ExtractRawText(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  CDocRepair engine;
  OpenInput input(engine, bytes);
  // The second argument, 0 or 1, picks text blocks only or with binary runs, so ArgsProduct yields
  // six runs.
  TimeRawTextSweep(state, engine, RawTextModeOfFlag(state.range(1)), bytes);
}
BENCHMARK(BM_ExtractRawText)
    ->ArgsProduct({{8, 64, 256}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_FindRootEntries(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  CDocRepair engine;
  OpenInput input(engine, bytes);
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    // A fresh vector on each iteration keeps hits from earlier searches from piling up.
    std::vector<std::int64_t> found;
    benchmark::DoNotOptimize(engine.FindRootEntries(&found));
    // Only the last iteration's peak survives into the counter.
    peakKib = PeakMemoryKib();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}
BENCHMARK(BM_FindRootEntries)->Arg(8)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
