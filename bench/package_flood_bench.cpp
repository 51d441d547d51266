// The carving of hostile packages that are nothing but records: a flood of local-header
// signatures, of one-byte stored entries, and of entries named 128 folders deep. Each must run at
// least at 20 MB of input a second, with a peak memory that stays the same whatever the input's
// size; the write budget ends the last two long before their end. The time includes clearing the
// scratch folder afterwards, whose share is shown beside, in milliseconds, and is the wall
// clock's: what the file system makes the program wait belongs to the cost.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "salvage/docx/docx_repair.h"

namespace wexolt::bench {
namespace {

// A stored entry's local header with its name and data.
std::string StoredEntry(const std::string& name, const std::string& data) {
  std::string bytes("PK\x03\x04\x14\x00\x00\x00\x00\x00", 10);
  bytes += std::string(8, '\0');  // time, date, CRC-32
  for (const std::size_t size : {data.size(), data.size()}) {
    for (int shift = 0; shift < 32; shift += 8) {
      bytes += static_cast<char>((size >> shift) & 0xFF);
    }
  }
  bytes += static_cast<char>(name.size() & 0xFF);
  bytes += static_cast<char>(name.size() >> 8);
  bytes += std::string(2, '\0');  // no extra field
  return bytes + name + data;
}

// Writes a flood of that many bytes, piece after piece, in windows.
void WriteFlood(const std::string& path, std::int64_t bytes,
                const std::function<std::string(int)>& piece) {
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  std::string window;
  std::int64_t written = 0;
  for (int i = 0; written < bytes; ++i) {
    window += piece(i);
    if (window.size() >= 64 * 1024 || written + static_cast<std::int64_t>(window.size()) >= bytes) {
      window.resize(static_cast<std::size_t>(
          std::min<std::int64_t>(static_cast<std::int64_t>(window.size()), bytes - written)));
      file.Write(window);
      written += static_cast<std::int64_t>(window.size());
      window.clear();
    }
  }
}

void RunFlood(benchmark::State& state, const std::function<std::string(int)>& piece) {
  const std::int64_t bytes = state.range(0) << 20;
  const std::string path = GetTempFolderPath() + "bench-package-flood.docx";
  WriteFlood(path, bytes, piece);
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    // The engine clears the scratch it filled when it goes, which belongs to the run's cost.
    state.PauseTiming();
    auto engine = std::make_unique<CDocxRepair>(".docx");
    engine->OpenSourceFile(path);
    ResetPeakMemory();
    state.ResumeTiming();
    engine->SalvageZipEntries();
    const auto clearing = std::chrono::steady_clock::now();
    engine.reset();
    state.counters["clear_ms"] = static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                              clearing)
            .count());
    state.PauseTiming();
    peakKib = PeakMemoryKib();
    state.ResumeTiming();
  }
  platform::RemoveFile(path);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}

void BM_LocalHeaderSignatureFlood(benchmark::State& state) {
  RunFlood(state, [](int) { return std::string("PK\x03\x04", 4); });
}
BENCHMARK(BM_LocalHeaderSignatureFlood)
    ->Arg(16)
    ->Arg(64)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_OneByteEntryFlood(benchmark::State& state) {
  RunFlood(state, [](int i) { return StoredEntry("t/" + std::to_string(i), "z"); });
}
BENCHMARK(BM_OneByteEntryFlood)
    ->Arg(16)
    ->Arg(64)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void BM_DeepNameFlood(benchmark::State& state) {
  RunFlood(state, [](int i) {
    std::string name = std::to_string(i);
    for (int level = 0; level < 127; ++level) {
      name += "/d";
    }
    return StoredEntry(name + "/f", "");
  });
}
BENCHMARK(BM_DeepNameFlood)->Arg(4)->Arg(16)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
