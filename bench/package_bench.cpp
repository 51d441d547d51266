// The package engine over large packages: the re-zip, the carving of every entry and the text
// sweep of a main document part made of many small tags. Each reports the peak memory, which
// must stay the same whatever the package's size. Bytes processed are those of the main document
// part before compression.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "peak_memory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "salvage/doc/folder_utils.h"
#include "salvage/docx/docx_repair.h"

namespace wexolt::bench {
namespace {

// Writes a file of the given size by repeating a piece, in windows.
void WriteRepeated(const std::string& path, std::int64_t bytes, const std::string& piece) {
  CPathMaker().CreatePath(path.substr(0, path.rfind('/')));
  platform::File file;
  file.Open(path, platform::OpenMode::kCreateReadWrite);
  std::string window;
  while (window.size() < 64 * 1024) {
    window += piece;
  }
  for (std::int64_t written = 0; written < bytes;) {
    const auto count = static_cast<std::size_t>(
        std::min<std::int64_t>(bytes - written, static_cast<std::int64_t>(window.size())));
    file.Write(window.data(), count);
    written += static_cast<std::int64_t>(count);
  }
}

const std::string kTextPiece = "<w:p><w:r><w:t>Salvaged words number 1234567</w:t></w:r></w:p>\n";

// A folder holding a main document part of the given size, and the package zipped from it.
struct LargePackage {
  explicit LargePackage(std::int64_t bytes) {
    WriteRepeated(folder + "word/document.xml", bytes, kTextPiece);
    CDocxRepair engine(".docx");
    engine.ZipFolder(folder, package);
  }
  ~LargePackage() {
    DeleteFolderTree(folder);
    platform::RemoveFile(package);
  }
  std::string folder = GetTempFolderPath() + "bench-folder/";
  std::string package = GetTempFolderPath() + "bench-package.docx";
};

void BM_ZipFolder(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  LargePackage input(bytes);
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    CDocxRepair engine(".docx");
    ResetPeakMemory();
    engine.ZipFolder(input.folder, input.package);
    peakKib = PeakMemoryKib();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}
BENCHMARK(BM_ZipFolder)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_SalvageZipEntries(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  LargePackage input(bytes);
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    CDocxRepair engine(".docx");
    engine.OpenSourceFile(input.package);
    ResetPeakMemory();
    engine.SalvageZipEntries();
    peakKib = PeakMemoryKib();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}
BENCHMARK(BM_SalvageZipEntries)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ExtractXmlText(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  LargePackage input(bytes);
  const std::string part = input.folder + "word/document.xml";
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    CDocxRepair engine(".docx");
    ResetPeakMemory();
    benchmark::DoNotOptimize(engine.ExtractXmlText(part));
    peakKib = PeakMemoryKib();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}
BENCHMARK(BM_ExtractXmlText)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

// A package of many tiny parts spread over folders twenty deep, zipped from a folder tree.
struct TinyEntriesPackage {
  explicit TinyEntriesPackage(int count) {
    for (int i = 0; i < count; ++i) {
      std::string path = folder;
      for (int level = 0; level < kDepth; ++level) {
        path.append("d").append(std::to_string((i / 150 + level) % 20)).append("/");
      }
      WriteRepeated(path + "part" + std::to_string(i) + ".xml", 40, "<w:t>tiny</w:t>");
    }
    CDocxRepair engine(".docx");
    engine.ZipFolder(folder, package);
    DeleteFolderTree(folder);
  }
  ~TinyEntriesPackage() { platform::RemoveFile(package); }
  static constexpr int kDepth = 20;
  std::string folder = GetTempFolderPath() + "bench-tiny/";
  std::string package = GetTempFolderPath() + "bench-tiny.docx";
};

// Carving only: every entry extracted into the scratch folder.
void BM_SalvageTinyEntries(benchmark::State& state) {
  const TinyEntriesPackage input(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CDocxRepair engine(".docx");
    engine.OpenSourceFile(input.package);
    engine.SalvageZipEntries();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SalvageTinyEntries)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole repair routine without a word processor: carving, pictures, both re-zips, text.
void BM_RepairTinyEntries(benchmark::State& state) {
  const TinyEntriesPackage input(static_cast<int>(state.range(0)));
  const std::string output = GetTempFolderPath() + "bench-tiny-output/";
  for (auto _ : state) {
    CDocxRepair engine(".docx");
    engine.RepairPackage(input.package, output, nullptr, nullptr);
    state.PauseTiming();
    DeleteFolderTree(output);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RepairTinyEntries)->Arg(3000)->Arg(20000)->Unit(benchmark::kMillisecond);

// A flood of the smallest entries a package can hold, a local header, a two-byte name and four
// bytes of data, stored and deflated by turns under a hundred names: the carving's cost for each
// entry beyond its bytes.
void BM_SalvageEntryFlood(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  const std::string path = GetTempFolderPath() + "bench-flood.docx";
  {
    platform::File file;
    file.Open(path, platform::OpenMode::kCreateReadWrite);
    // Raw deflate data of "abcd", and a local header of the given method around it.
    const std::string deflated("\x4b\x4c\x4a\x4e\x01\x00", 6);
    std::string flood;
    for (int i = 0; static_cast<std::int64_t>(flood.size()) < bytes; ++i) {
      const bool stored = i % 2 == 1;
      const std::string data = stored ? std::string("abcd") : deflated;
      std::string header("PK\x03\x04\x14\x00\x00\x00", 8);
      header += stored ? std::string("\x00\x00", 2) : std::string("\x08\x00", 2);
      header += std::string(12, '\0');
      header += static_cast<char>(data.size());
      header += std::string(3, '\0');
      header += "\x04";
      header += std::string(3, '\0');
      header += "\x02";
      header += std::string(3, '\0');
      header += static_cast<char>('0' + (i / 10) % 10);
      header += static_cast<char>('0' + i % 10);
      flood += header + data;
    }
    file.Write(flood);
  }
  for (auto _ : state) {
    CDocxRepair engine(".docx");
    engine.OpenSourceFile(path);
    engine.SalvageZipEntries();
  }
  platform::RemoveFile(path);
  state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_SalvageEntryFlood)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The blanking of reference values over lines that each open a value: half of them never close
// it, so the search for the closing quote runs to the line's end.
void BM_ClearRelationshipIds(benchmark::State& state) {
  const std::int64_t bytes = state.range(0) << 20;
  LargePackage input(0);
  const std::string part = input.folder + "word/document.xml";
  std::int64_t peakKib = 0;
  for (auto _ : state) {
    state.PauseTiming();
    WriteRepeated(part, bytes, "<w:hyperlink r:id=\"rId7\"><w:t>linked</w:t>\n<w:p r:id=\"open\n");
    state.ResumeTiming();
    CDocxRepair engine(".docx");
    ResetPeakMemory();
    engine.ClearRelationshipIds(part);
    peakKib = PeakMemoryKib();
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  state.counters["peak_kib"] = static_cast<double>(peakKib);
}
BENCHMARK(BM_ClearRelationshipIds)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace wexolt::bench
