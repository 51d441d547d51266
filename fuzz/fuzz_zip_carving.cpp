// The package engine's carving: the signature scan, the local-header parse and the extraction of
// every entry found into the scratch folder.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "salvage/docx/docx_repair.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "input.docx");
  const std::string& path = input.Path();
  wexolt::CDocxRepair engine(".docx");
  if (engine.OpenSourceFile(path)) {
    engine.SalvageZipEntries();
  }
  return 0;
}
