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

// Times the raw-text sweep of the engine's open source of the given size with the flag, and
// records the peak memory of one sweep; each sweep's text file is removed untimed.
void TimeRawTextSweep(benchmark::State& state, CDocRepair& engine, int flag, std::int64_t bytes);

}  // namespace wexolt::bench
