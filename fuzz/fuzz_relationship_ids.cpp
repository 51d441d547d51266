// The package engine's blanking of relationship and picture references in a document part: both
// passes, the second over what the first rewrote, as the fixed parts are rebuilt.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "salvage/docx/docx_repair.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "document.xml");
  const std::string& path = input.Path();
  wexolt::CDocxRepair engine(".docx");
  engine.ClearEmbedIds(path);
  engine.ClearRelationshipIds(path);
  return 0;
}
