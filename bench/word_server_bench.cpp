// The word-processor server on LibreOffice: how long an application object takes to start (on a
// new profile, on a profile that has started before, and from a waiting process), what a text
// document and an open-and-save take, and what the word processor adds to the run of one small
// damaged file. Run by hand:
//   build/release/bench/word_server_bench --benchmark_repetitions=5
// The whole run of a small and a large intact file, against LibreOffice's own conversion of it:
//   bench/side_by_side.py build/release/tests/repair_harness 3 --made
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/automation_registry.h"
#include "platform/desktop/desktop.h"
#include "platform/image/image_control.h"
#include "platform/office/word_server.h"
#include "run/repair_host.h"
#include "salvage/doc/ax_image.h"
#include "wordout/word_calls.h"
#include "wordout/word_wrappers.h"

namespace wexolt {
namespace {

namespace fs = std::filesystem;

std::string NewFolder() {
  std::string name = (fs::temp_directory_path() / "wexolt-bench-XXXXXX").string();
  return ::mkdtemp(name.data()) == nullptr ? std::string() : name + "/";
}

void Register(const std::string& profileFolder) {
  platform::WordServerSettings settings;
  settings.profileFolder = profileFolder;
  platform::RegisterWordServer(platform::SystemAutomationRegistry(), platform::SystemDesktop(),
                               settings);
}

void Unregister() { platform::UnregisterWordServer(platform::SystemAutomationRegistry()); }

// The time to the first answer of a new application object, which then quits.
double StartAndQuit() {
  const auto start = std::chrono::steady_clock::now();
  CWordApplication word;
  if (!word.CreateDispatch(kWordProgId)) {
    return -1;
  }
  word.GetVersion();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  QuitWord(word);
  return elapsed.count();
}

void SetTime(benchmark::State& state, double seconds) {
  if (seconds < 0) {
    state.SkipWithError("the word processor cannot be started");
    return;
  }
  state.SetIterationTime(seconds);
}

void BM_StartOnANewProfile(benchmark::State& state) {
  platform::InitializeAutomationForThread();
  for (auto _ : state) {
    const std::string folder = NewFolder();
    Register(folder);
    SetTime(state, StartAndQuit());
    Unregister();
    fs::remove_all(folder);
  }
}
BENCHMARK(BM_StartOnANewProfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_StartOnAStartedProfile(benchmark::State& state) {
  platform::InitializeAutomationForThread();
  const std::string folder = NewFolder();
  Register(folder);
  StartAndQuit();
  Unregister();
  for (auto _ : state) {
    Register(folder);
    SetTime(state, StartAndQuit());
    Unregister();
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_StartOnAStartedProfile)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StartFromAWaitingProcess(benchmark::State& state) {
  platform::InitializeAutomationForThread();
  const std::string folder = NewFolder();
  Register(folder);
  StartAndQuit();
  for (auto _ : state) {
    SetTime(state, StartAndQuit());
  }
  Unregister();
  fs::remove_all(folder);
}
BENCHMARK(BM_StartFromAWaitingProcess)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// A text document from a waiting process: new document, the text file inserted, its font set,
// saved as a package and closed.
void BuildTextDocument(CWordApplication& word, const std::string& textPath,
                       const std::string& savePath) {
  CWordDocument document = word.GetDocuments().Add(OmittedArguments<4>());
  CWordSelection selection = word.GetSelection();
  selection.InsertFile(textPath, OmittedArguments<4>());
  selection.SetStart(1);
  selection.GetRange().GetFont().SetName("Times New Roman");
  SaveAndClose(document, savePath);
}

void BM_TextDocument(benchmark::State& state) {
  platform::InitializeAutomationForThread();
  const std::string folder = NewFolder();
  Register(folder);
  std::ofstream(folder + "text.txt", std::ios::binary) << std::string(2000, 'w') << "\r\nend\r\n";
  CWordApplication word;
  word.CreateDispatch(kWordProgId);
  for (auto _ : state) {
    BuildTextDocument(word, folder + "text.txt", folder + "text.docx");
  }
  QuitWord(word);
  Unregister();
  fs::remove_all(folder);
}
BENCHMARK(BM_TextDocument)->Unit(benchmark::kMillisecond)->Iterations(10);

// An open with repair and a save of a small package, as a binary document, from a waiting process.
void BM_OpenWithRepairAndSave(benchmark::State& state) {
  platform::InitializeAutomationForThread();
  const std::string folder = NewFolder();
  Register(folder);
  std::ofstream(folder + "text.txt", std::ios::binary) << "Words of a small report\r\n";
  CWordApplication word;
  word.CreateDispatch(kWordProgId);
  BuildTextDocument(word, folder + "text.txt", folder + "report.docx");
  CWordDocuments documents = word.GetDocuments();
  for (auto _ : state) {
    CWordDocument document = documents.Open(OpenAndRepairArguments(folder + "report.docx"));
    SaveAndClose(document, folder + "saved.doc");
  }
  documents.ReleaseDispatch();
  QuitWord(word);
  Unregister();
  fs::remove_all(folder);
}
BENCHMARK(BM_OpenWithRepairAndSave)->Unit(benchmark::kMillisecond)->Iterations(10);

class QuietStatus final : public platform::StatusWindow {
 public:
  void SetText(std::string_view text) override { text_ = text; }
  std::string GetText() const override { return text_; }

 private:
  std::string text_;
};

class QuietProgress final : public platform::ProgressBar {
 public:
  void SetRange(int, int) override {}
  void SetPosition(int) override {}
  void StepIt() override {}
};

class QuietHost final : public CRepairHost {
 public:
  void SetPopupTimer() override {}
  void KillPopupTimer() override {}
};

void PutLe(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) {
    bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  }
}

// A package whose central directory is lost: one stored document part.
std::string DamagedPackage() {
  const std::string name = "word/document.xml";
  const std::string part =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document xmlns:w=\"http://schemas."
      "openxmlformats.org/wordprocessingml/2006/main\"><w:body><w:p><w:r><w:t>Salvaged words of "
      "a report</w:t></w:r></w:p></w:body></w:document>";
  std::string bytes;
  PutLe(bytes, 0x04034b50, 4);
  PutLe(bytes, 10, 2);
  PutLe(bytes, 0, 2);
  PutLe(bytes, 0, 2);  // stored
  PutLe(bytes, 0, 4);
  PutLe(bytes, 0, 4);  // no CRC: the carver does not check it
  PutLe(bytes, static_cast<std::uint32_t>(part.size()), 4);
  PutLe(bytes, static_cast<std::uint32_t>(part.size()), 4);
  PutLe(bytes, static_cast<std::uint32_t>(name.size()), 2);
  PutLe(bytes, 0, 2);
  return bytes + name + part;
}

// A binary document whose header is wiped: a block of text and nothing else.
std::string DamagedDocument() {
  std::string bytes(512, '\0');
  std::string text = "Salvaged words of a damaged letter";
  text.resize(3584, '\0');
  return bytes + text;
}

// The per-file driver over small damaged files, with the word processor (1) or without it (0).
void BM_RepairSmallDamagedFile(benchmark::State& state) {
  platform::InitializeAutomationForThread();
  const bool withWordProcessor = state.range(0) == 1;
  // The engines' fixed scratch names belong to this run alone.
  const char* previous = ::getenv("TMPDIR");
  const std::string previousTemp = previous == nullptr ? "" : previous;
  const std::string scratch = NewFolder();
  ::setenv("TMPDIR", scratch.c_str(), 1);
  const std::string inputs = NewFolder();
  const std::vector<std::pair<std::string, std::string>> files = {
      {"report.docx", DamagedPackage()}, {"letter.doc", DamagedDocument()}};
  for (const auto& [name, bytes] : files) {
    std::ofstream(inputs + name, std::ios::binary) << bytes;
  }
  const std::string profiles = NewFolder();
  if (withWordProcessor) {
    Register(profiles);
    StartAndQuit();  // the run's first start is not the files' work
  }
  QuietHost host;
  CAxImage image(std::make_shared<platform::ImageControl>());
  host.m_pImageControl = &image;
  QuietStatus status;
  QuietProgress progress;
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string output = NewFolder();
    const std::string source = inputs + files[next++ % files.size()].first;
    std::vector<std::string> packageFiles;
    host.RepairFile(source, &progress, &status, output, &packageFiles);
    state.PauseTiming();
    fs::remove_all(output);
    state.ResumeTiming();
  }
  Unregister();
  fs::remove_all(inputs);
  fs::remove_all(profiles);
  fs::remove_all(scratch);
  if (previousTemp.empty()) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", previousTemp.c_str(), 1);
  }
}
BENCHMARK(BM_RepairSmallDamagedFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
}  // namespace wexolt
