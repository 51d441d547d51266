// The salvage reader of a package's first entry: the central records through minizip, then the
// entry's data through the reader's own inflate.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_scratch.h"
#include "salvage/docx/zip_salvage_reader.h"

using wexolt::fuzz::FuzzInput;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "input.zip");
  const std::string& path = input.Path();
  wexolt::ZipSalvageReader reader;
  if (reader.Open(path) && reader.ReadFirstEntryRecord()) {
    reader.ExtractFirstEntry(FuzzInput::Folder("output") + "entry");
  }
  return 0;
}
