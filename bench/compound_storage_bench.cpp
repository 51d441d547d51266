// Writing a large salvaged stream into a copy of the blank document: time, and the peak memory,
// which must stay the same whatever the stream's size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/rebuilt_storage.h"

namespace wexolt::bench {
namespace {

// Writes a file of the given size in 64 KiB pieces of varied bytes.
void WriteFileOfSize(const std::string& path, std::int64_t bytes) {
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  std::vector<std::uint8_t> piece(65536);
  for (std::int64_t written = 0; written < bytes; written += 65536) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      piece[i] = static_cast<std::uint8_t>((static_cast<std::size_t>(written) + i * 31) >> 3);
    }
    file.Write(piece.data(), piece.size());
  }
}

void BM_RebuildWithLargeWordDocument(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  CDocRepair engine;
  engine.templatePath = GetDocScratchFolder() + "template";
  WriteBlankTemplate(engine.templatePath);
  const std::string copy = GetDocScratchFolder() + "stream copy";
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteFileOfSize(copy, bytes);
    ResetPeakMemory();
    state.ResumeTiming();

    const std::string rebuilt = engine.RebuildDoc("", copy, "", "");

    state.PauseTiming();
    peakKib = PeakMemoryKib();
    benchmark::DoNotOptimize(rebuilt.data());
    platform::RemoveFile(rebuilt);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}
BENCHMARK(BM_RebuildWithLargeWordDocument)->Arg(8)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
