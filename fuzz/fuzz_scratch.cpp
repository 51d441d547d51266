#include "fuzz/fuzz_scratch.h"

#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "platform/write_budget.h"

namespace wexolt::fuzz {

namespace {

namespace fs = std::filesystem;

// How often the watchdog measures the folder: at disk speed a file grows a few hundred MiB past
// the limit at most before the process stops.
constexpr auto kWatchInterval = std::chrono::milliseconds(50);

// Never destroyed: the watchdog reads both until the process is gone.
std::string& ProcessFolder() {
  static std::string* const folder = new std::string;
  return *folder;
}

std::atomic<std::uint64_t>& CurrentLimit() {
  static auto* const limit = new std::atomic<std::uint64_t>{DiskLimitFor(0)};
  return *limit;
}

// Bytes of every regular file under the folder; links are not followed, files that vanish while
// they are counted are skipped.
std::uint64_t BytesUnder(const std::string& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                      error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    if (it->is_regular_file(statusError)) {
      const std::uintmax_t size = it->file_size(statusError);
      if (!statusError) {
        total += size;
      }
    }
  }
  return total;
}

// Only the first thread to see the limit passed aborts; any other waits for libFuzzer's crash
// handler to keep the input and end the process.
void CheckLimit() {
  static std::atomic<bool> tripped{false};
  const std::uint64_t used = BytesUnder(ProcessFolder());
  const std::uint64_t limit = CurrentLimit().load();
  if (used <= limit) {
    return;
  }
  if (tripped.exchange(true)) {
    while (true) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
  }
  std::fprintf(stderr, "==fuzz== disk limit exceeded: %llu bytes on disk, limit %llu\n",
               static_cast<unsigned long long>(used), static_cast<unsigned long long>(limit));
  std::abort();
}

void EmptyFolder(const std::string& folder) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    std::error_code removeError;
    // The engines leave read-only files; the folder's own permission decides removal.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add |
                    fs::perm_options::nofollow, removeError);
    fs::remove_all(entry.path(), removeError);
  }
}

void RemoveProcessFolder() {
  std::error_code error;
  fs::remove_all(ProcessFolder(), error);
}

}  // namespace

std::uint64_t DiskLimitFor(std::size_t inputSize) {
  return platform::WriteBudgetFor(inputSize) + inputSize;
}

namespace {

void InitializeProcessFolder() {
  const char* root = std::getenv("TMPDIR");
  std::string pattern = (root != nullptr && root[0] == '/') ? root : "/tmp";
  pattern += "/wexolt-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  ProcessFolder() = pattern;
  ::setenv("TMPDIR", pattern.c_str(), 1);
  std::atexit(RemoveProcessFolder);
  std::thread([] {
    while (true) {
      std::this_thread::sleep_for(kWatchInterval);
      CheckLimit();
    }
  }).detach();
}

}  // namespace

FuzzInput::FuzzInput(const std::uint8_t* data, std::size_t size, const std::string& name) {
  EmptyFolder(ProcessFolder());
  CurrentLimit().store(DiskLimitFor(size));
  path_ = Folder("input") + name;
  std::ofstream(path_, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string FuzzInput::Folder(const std::string& name) {
  const std::string folder = ProcessFolder() + "/" + name + "/";
  std::error_code error;
  fs::create_directories(folder, error);
  return folder;
}

FuzzInput::~FuzzInput() {
  CheckLimit();
  EmptyFolder(ProcessFolder());
}

}  // namespace wexolt::fuzz

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  wexolt::fuzz::InitializeProcessFolder();
  return 0;
}
