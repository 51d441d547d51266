/*
 * Builds a source file from repeated blocks and times the engine's raw-text sweep over it.
 * OpenRepeatedBlocks must run first, since it writes the file and attaches it as the engine's
 * source with its length. TimeRawTextSweep then resets the peak memory before each sweep and reads
 * it after. Each resulting text file is removed with timing paused.
 */
#include "raw_text_sweep.h"

#include <string>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace wexolt::bench {

void OpenRepeatedBlocks(CDocRepair& engine, const std::string& path,
                        const std::vector<std::vector<std::uint8_t>>& blocks, std::int64_t bytes) {
  {
    platform::File file;
    file.Open(path, platform::OpenMode::kCreateReadWrite);
    std::size_t next = 0;
    // Only whole blocks are written, so the file can run past bytes by part of a block; fileLength
    // is read from the file itself. blocks must be non-empty and hold no empty block, or the loop
    // cannot end.
    for (std::int64_t written = 0; written < bytes;) {
      const std::vector<std::uint8_t>& block = blocks[next];
      file.Write(block.data(), block.size());
      written += static_cast<std::int64_t>(block.size());
      next = (next + 1) % blocks.size();
    }
  }
  engine.sourceFile.Open(path, platform::OpenMode::kRead);
  engine.fileLength = engine.sourceFile.Length();
}

void TimeRawTextSweep(benchmark::State& state, CDocRepair& engine, RawTextMode mode,
                      std::int64_t bytes) {
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    ResetPeakMemory();
    // The sweep returns the path of the text file it wrote.
    const std::string text = engine.ExtractRawText(mode);
    state.PauseTiming();
    // Only the last sweep's peak is reported.
    peakKib = PeakMemoryKib();
    platform::RemoveFile(text);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}

}  // namespace wexolt::bench
