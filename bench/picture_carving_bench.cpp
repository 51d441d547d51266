// The picture carver over inputs of different kinds: time, and the peak memory, which must stay
// the same whatever the input's size. A hit whose header cannot decode costs a header read; one
// that passes costs a carve up to the picture's end and a conversion, within a budget in
// proportion to the input's size, so the time stays in proportion to the size whatever the input
// holds.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/image/image_control.h"
#include "platform/temp_folder.h"
#include "salvage/doc/ax_image.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/doc/image_extractor.h"

namespace wexolt::bench {
namespace {

enum class Filling {
  kRandomBytes,
  kBitmapSignatures,  // "BM" over and over
  kGifSignatures,     // "GIF89a" over and over
  kTiffSignatures,    // "II*\0" over and over: each header points 2.7 MB on, at a huge directory
  kTinyBitmaps,       // 1 x 1 BMPs, each a sound picture
  kTinyGifs,          // 1 x 1 GIFs, each a sound picture
};

std::string Bytes(std::initializer_list<int> values) {
  std::string bytes;
  for (const int value : values) {
    bytes += static_cast<char>(value);
  }
  return bytes;
}

// The piece that a flood repeats.
std::string FloodPiece(Filling filling) {
  switch (filling) {
    case Filling::kBitmapSignatures:
      return "BM";
    case Filling::kGifSignatures:
      return "GIF89a";
    case Filling::kTiffSignatures:
      return std::string("II*\0", 4);
    case Filling::kTinyBitmaps:
      return "BM" +
             Bytes({58, 0, 0,    0,    0, 0, 0, 0,  54, 0, 0, 0, 40, 0, 0,  0,  1,  0,    0,
                    0,  1, 0,    0,    0, 1, 0, 24, 0,  0, 0, 0, 0,  4, 0,  0,  0,  0x13, 0x0B,
                    0,  0, 0x13, 0x0B, 0, 0, 0, 0,  0,  0, 0, 0, 0,  0, 10, 20, 30, 0});
    case Filling::kTinyGifs:
      return "GIF89a" + Bytes({1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255,  255,  255, 0x2C, 0,
                               0, 0, 0, 1, 0,    1, 0, 0, 2, 2, 0x44, 0x01, 0,   0x3B});
    case Filling::kRandomBytes:
      break;
  }
  return {};
}

// An input of the given size in the private temporary folder.
std::string WriteInput(std::int64_t bytes, Filling filling) {
  const std::string path = platform::GetPrivateTempFolder() + "carver input";
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  std::mt19937 random(7);
  const std::string piece = FloodPiece(filling);
  std::vector<std::uint8_t> window(65536);
  std::size_t next = 0;
  for (std::int64_t written = 0; written < bytes; written += 65536) {
    for (std::uint8_t& byte : window) {
      byte = piece.empty() ? static_cast<std::uint8_t>(random())
                           : static_cast<std::uint8_t>(piece[next++ % piece.size()]);
    }
    file.Write(window.data(), window.size());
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

// Floods of signatures whose headers cannot decode: each hit costs a header read, no carve.
void BM_CarveBitmapSignatures(benchmark::State& state) {
  RunCarver(state, state.range(0) << 10, Filling::kBitmapSignatures);
}
BENCHMARK(BM_CarveBitmapSignatures)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_CarveGifSignatures(benchmark::State& state) {
  RunCarver(state, state.range(0) << 10, Filling::kGifSignatures);
}
BENCHMARK(BM_CarveGifSignatures)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

// Past 2.7 MB the hits' directories lie inside the input.
void BM_CarveTiffSignatures(benchmark::State& state) {
  RunCarver(state, state.range(0) << 10, Filling::kTiffSignatures);
}
BENCHMARK(BM_CarveTiffSignatures)->Arg(2048)->Arg(3072)->Arg(8192)->Unit(benchmark::kMillisecond);

// Floods of sound tiny pictures: every hit is carved and converted until the budget of carved
// bytes runs out.
void BM_CarveTinyBitmaps(benchmark::State& state) {
  RunCarver(state, state.range(0) << 10, Filling::kTinyBitmaps);
}
BENCHMARK(BM_CarveTinyBitmaps)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_CarveTinyGifs(benchmark::State& state) {
  RunCarver(state, state.range(0) << 10, Filling::kTinyGifs);
}
BENCHMARK(BM_CarveTinyGifs)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
