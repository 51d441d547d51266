#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace wexolt::platform::storage_internal {

// The storage works on descriptors rather than through platform::File: it holds the compound file
// under an exclusive lock for its whole life, reads and writes at offsets without a shared file
// position (streams and the source read the same descriptor in turn), keeps nameless spill files,
// and commits by writing a sibling file, copying the mode, syncing file and folder and renaming it
// over the original. File is a sequential stream with a text mode and offers none of these.

// An open file descriptor, closed when the object goes.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  ~Descriptor() { Reset(); }
  Descriptor(Descriptor&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  int Get() const { return descriptor_; }
  bool IsOpen() const { return descriptor_ >= 0; }
  void Reset();

 private:
  int descriptor_ = -1;
};

// Reads count bytes at offset; what lies past the end of the file reads as zeros. False only
// when the system refuses the read.
bool ReadAt(int descriptor, std::uint64_t offset, void* buffer, std::size_t count);
// Writes every byte at offset; false when not all of them could be written.
bool WriteAt(int descriptor, std::uint64_t offset, const void* data, std::size_t count);
// The length of an open file; false when it cannot be asked.
bool FileLength(int descriptor, std::uint64_t* length);

// A nameless scratch file in the folder, gone when its descriptor closes; not open on failure.
Descriptor CreateSpillFile(const std::string& folder);

// The folder of a path, "." for a bare name, "/" for a name in the root folder.
std::string FolderOfPath(const std::string& path);

}  // namespace wexolt::platform::storage_internal
