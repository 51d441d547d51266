// The binary engine's compound-file reader: the FAT from the header and the DIFAT chain, then the
// directory's chain and the mini FAT's chain copied out into scratch files.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "platform/compound_storage/compound_file_layout.h"
#include "platform/file.h"
#include "platform/little_endian.h"
#include "salvage/doc/doc_repair.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "input.doc");
  const std::string& path = input.Path();
  wexolt::CDocRepair engine;
  if (engine.sourceFile.Open(path, wexolt::platform::OpenMode::kRead)) {
    engine.fileLength = engine.sourceFile.Length();
    if (engine.LoadFat()) {
      namespace layout = wexolt::compound_file;
      engine.ExtractChain(wexolt::platform::LoadLe32Signed(
          engine.headerBytes.data() + layout::kFirstDirectorySectorOffset));
      engine.ExtractChain(wexolt::platform::LoadLe32Signed(
          engine.headerBytes.data() + layout::kFirstMiniFatSectorOffset));
    }
  }
  return 0;
}
