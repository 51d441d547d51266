// The package engine's text scan of a document part.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "salvage/docx/docx_repair.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "document.xml");
  const std::string& path = input.Path();
  wexolt::CDocxRepair engine(".docx");
  engine.ExtractXmlText(path);
  return 0;
}
