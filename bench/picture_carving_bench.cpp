// The picture carver over inputs of different kinds: time, and the peak memory, which must stay
// the same whatever the input's size. Each signature hit costs a carve of up to 640 KiB and a load
// attempt, so the time follows the number of hits more than the size.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/image_control.h"
#include "platform/temp_folder.h"
#include "salvage/doc/ax_image.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/doc/image_extractor.h"

namespace wexolt::bench {
namespace {

enum class Filling { kRandomBytes, kBitmapSignatures };

// An input of the given size in the private temporary folder.
std::string WriteInput(std::int64_t bytes, Filling filling) {
  const std::string path = platform::GetPrivateTempFolder() + "carver input";
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  std::mt19937 random(7);
  std::vector<std::uint8_t> piece(65536);
  for (std::int64_t written = 0; written < bytes; written += 65536) {
    for (std::size_t i = 0; i < piece.size(); ++i) {
      piece[i] = filling == Filling::kRandomBytes ? static_cast<std::uint8_t>(random())
                                                  : static_cast<std::uint8_t>("BM"[i % 2]);
    }
    file.Write(piece.data(), piece.size());
  }
  return path;
}

void RunCarver(benchmark::State& state, std::int64_t bytes, Filling filling) {
  const std::string input = WriteInput(bytes, filling);
  const std::string output = platform::GetPrivateTempFolder() + "carver output/";
  CAxImage control;
  control.AttachDispatch(std::make_shared<platform::ImageControl>());
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    platform::CreateFolder(output);
    ResetPeakMemory();
    CImageExtractor extractor;
    extractor.ExtractImages(input, output, nullptr, nullptr, &control);
    peakKib = PeakMemoryKib();
    state.PauseTiming();
    DeleteFolderTree(output);
    state.ResumeTiming();
  }
  platform::RemoveFile(input);
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}

void BM_CarveRandomBytes(benchmark::State& state) {
  RunCarver(state, state.range(0) << 20, Filling::kRandomBytes);
}
BENCHMARK(BM_CarveRandomBytes)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// The worst case: a bitmap signature at every other byte.
void BM_CarveBitmapSignatures(benchmark::State& state) {
  RunCarver(state, state.range(0) << 10, Filling::kBitmapSignatures);
}
BENCHMARK(BM_CarveBitmapSignatures)->Arg(64)->Arg(256)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
