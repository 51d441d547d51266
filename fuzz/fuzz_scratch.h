#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wexolt::fuzz {

// What one input may leave on disk at any moment while it runs: the per-input write budget the
// engines keep, plus the input's own copy.
std::uint64_t DiskLimitFor(std::size_t inputSize);

// Every fuzz target runs in a folder of its own process, made at start-up (libFuzzer's
// LLVMFuzzerInitialize, defined in fuzz_scratch.cpp) under $TMPDIR (or /tmp) and removed when the
// process exits normally. TMPDIR then points at it, so the program's private temporary folder, and
// the fixed scratch names in it, belong to this process alone even while other fuzzing processes
// run beside it. A watchdog aborts the process, and libFuzzer keeps the input, when the folder
// grows past the disk limit of the input being run.

// One input as a file in the process folder, which is emptied before and after it. Declare it
// before the engine objects, so that they are gone before the folder is checked and emptied.
class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size, const std::string& name);
  // Checks the disk limit once more, then empties the folder.
  ~FuzzInput();
  FuzzInput(const FuzzInput&) = delete;
  FuzzInput& operator=(const FuzzInput&) = delete;

  const std::string& Path() const { return path_; }
  // A folder of the given name inside the process folder, created; with a trailing separator.
  static std::string Folder(const std::string& name);

 private:
  std::string path_;
};

}  // namespace wexolt::fuzz
