// The raw-text sweep with binary runs over binary blocks whose printable runs are never kept: each
// block makes the run chooser try every position of a run nearly 512 bytes long. Time per input
// byte must not depend on how the runs inside a block are laid out.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raw_text_sweep.h"
#include "salvage/doc/doc_repair.h"
#include "salvage/doc/raw_text_extraction.h"

namespace wexolt::bench {
namespace {

// A binary mark at offset 56, then letters with no space up to the block's end (one-byte runs),
// or letters and zeros in turn (UTF-16 runs).
std::vector<std::uint8_t> UnkeptRunsBlock(bool wide) {
  std::vector<std::uint8_t> block(kRawTextBlockSize, 'a');
  for (std::size_t i = 1; wide && i < block.size(); i += 2) {
    block[i] = 0;
  }
  block[56] = 0xB1;
  block[57] = 0;
  return block;
}

void BM_ExtractRawTextOfUnkeptRuns(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  const std::int64_t bytes = state.range(1) << 20;
  CDocRepair engine;
  OpenRepeatedBlocks(engine, GetDocScratchFolder() + "runs input", {UnkeptRunsBlock(wide)}, bytes);
  TimeRawTextSweep(state, engine, RawTextMode::kWithBinaryRuns, bytes);
}
BENCHMARK(BM_ExtractRawTextOfUnkeptRuns)
    ->ArgNames({"wide", "mib"})
    ->ArgsProduct({{0, 1}, {1, 16}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
