// The binary engine's repair routine without a word processor: the header's directory, then every
// root entry found, each scanned and rebuilt into a copy of the blank document.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "salvage/doc/doc_repair.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "input.doc");
  const std::string& path = input.Path();
  wexolt::CDocRepair engine;
  engine.RepairCompoundFile(path, nullptr, nullptr, FuzzInput::Folder("output"));
  return 0;
}
