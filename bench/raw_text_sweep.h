#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "salvage/doc/doc_repair.h"

namespace wexolt::bench {

// Writes the blocks in turn, over and over, into a file of the given size at path, and opens it as
// the engine's source.
void OpenRepeatedBlocks(CDocRepair& engine, const std::string& path,
                        const std::vector<std::vector<std::uint8_t>>& blocks, std::int64_t bytes);

// Times the raw-text sweep of the engine's open source of the given size in the mode, and
// records the peak memory of one sweep; each sweep's text file is removed untimed.
void TimeRawTextSweep(benchmark::State& state, CDocRepair& engine, RawTextMode mode,
                      std::int64_t bytes);

// The mode a benchmark's "flag" argument stands for: 0 text blocks only, 1 with binary runs.
inline RawTextMode RawTextModeOfFlag(std::int64_t flag) {
  return flag == 0 ? RawTextMode::kTextBlocksOnly : RawTextMode::kWithBinaryRuns;
}

}  // namespace wexolt::bench
