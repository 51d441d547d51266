#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace wexolt::platform {

// What an open or a stream call of a compound-file storage came to.
enum class StorageStatus {
  kOk,
  kFileNotFound,  // the file, or the named stream, does not exist
  kAccessDenied,  // held by another opener, or not readable and writable
  kInvalidFile,   // not a compound file this module can read
  kWriteFault,    // the disk refused a write
};

class CompoundStorage;

// One stream of an open storage, opened for exclusive reading and writing. Writes overwrite in
// place and grow the stream; nothing ever truncates it. Release every stream before its storage.
class CompoundStream {
 public:
  ~CompoundStream();
  CompoundStream(const CompoundStream&) = delete;
  CompoundStream& operator=(const CompoundStream&) = delete;

  // Moves the write position to an offset from the stream's start.
  bool Seek(std::uint64_t offset);
  // Writes every byte at the write position and moves past them; false when not all were taken.
  bool Write(const void* data, std::size_t count);
  // Hands what was written to the storage; the storage's own commit puts it in the file.
  bool Commit();

 private:
  friend class CompoundStorage;
  struct State;
  explicit CompoundStream(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// An existing compound file opened for reading and writing with exclusive access, in direct
// mode: what streams hand over reaches the file at the latest when the storage is released.
// Stream data moves through 64 KiB windows, so memory does not grow with the streams' sizes.
class CompoundStorage {
 public:
  // Opens the file at path; null with the reason in status when it cannot be opened.
  static std::unique_ptr<CompoundStorage> Open(std::string_view path, StorageStatus* status);
  ~CompoundStorage();
  CompoundStorage(const CompoundStorage&) = delete;
  CompoundStorage& operator=(const CompoundStorage&) = delete;

  // Opens a stream of the root storage by name (compared as compound files compare names,
  // without regard to letter case); null with kFileNotFound when there is none.
  std::unique_ptr<CompoundStream> OpenStream(std::string_view name, StorageStatus* status);
  // Creates an empty stream of the root storage, replacing one of the same name.
  std::unique_ptr<CompoundStream> CreateStream(std::string_view name, StorageStatus* status);
  // Writes every stream handed over so far into the file, which stays a valid compound file.
  bool Commit();

 private:
  struct State;
  explicit CompoundStorage(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace wexolt::platform
