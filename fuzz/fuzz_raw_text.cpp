// The binary engine's raw text: every block of the input judged and written out as text, in both
// modes.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "platform/file.h"
#include "salvage/doc/doc_repair.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "input.doc");
  const std::string& path = input.Path();
  wexolt::CDocRepair engine;
  if (engine.sourceFile.Open(path, wexolt::platform::OpenMode::kRead)) {
    engine.fileLength = engine.sourceFile.Length();
    engine.ExtractRawText(wexolt::RawTextMode::kTextBlocksOnly);
    engine.ExtractRawText(wexolt::RawTextMode::kWithBinaryRuns);
  }
  return 0;
}
