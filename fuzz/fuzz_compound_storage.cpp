// The compound storage stand-in: open a hostile file, open and create streams, write and commit.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_scratch.h"
#include "platform/compound_storage/compound_storage.h"

using wexolt::fuzz::FuzzInput;
namespace platform = wexolt::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const FuzzInput input(data, size, "storage.doc");
  const std::string& path = input.Path();
  platform::StorageStatus status = platform::StorageStatus::kOk;
  std::unique_ptr<platform::CompoundStorage> storage =
      platform::CompoundStorage::Open(path, &status);
  if (storage != nullptr) {
    // The rebuild's own calls: an existing stream rewritten, a missing one created.
    static const char kBytes[] = "fuzzed stream bytes";
    for (const char* name : {"WordDocument", "1Table", "Data"}) {
      std::unique_ptr<platform::CompoundStream> stream = storage->OpenStream(name, &status);
      if (stream == nullptr && status == platform::StorageStatus::kFileNotFound) {
        stream = storage->CreateStream(name, &status);
      }
      if (stream != nullptr) {
        stream->Seek(0);
        stream->Write(kBytes, sizeof kBytes);
        stream->Commit();
      }
    }
    storage->Commit();
  }
  return 0;
}
