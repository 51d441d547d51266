// Compound-file storage in direct mode. The file is held open with an exclusive advisory lock. A
// stream opened or created gets a nameless spill file next to the compound file, seeded with its
// bytes; writes go there. Commit writes a whole new compound file next to the old one, puts it in
// the old one's place by a rename, and reads it back, so that a failed write leaves the old file
// as it was.

#include "platform/compound_storage/compound_storage.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "platform/compound_storage/compound_file_layout.h"
#include "platform/compound_storage/compound_storage_io.h"
#include "platform/compound_storage/compound_storage_names.h"
#include "platform/compound_storage/compound_storage_source.h"
#include "platform/compound_storage/compound_storage_tree.h"
#include "platform/compound_storage/compound_storage_writer.h"
#include "platform/little_endian.h"
#include "platform/stream_window.h"

namespace wexolt::platform {

namespace cf = compound_file;
using storage_internal::Descriptor;
using storage_internal::DirectoryEntry;

namespace {

// What the storage keeps of a stream beyond what the file says.
struct StreamState {
  Descriptor spill;        // the stream's bytes, once it was opened or created
  std::uint64_t size = 0;  // its size while it has a spill
  bool open = false;       // a CompoundStream holds it
};

// Tells the caller how a call went, when the caller asked.
void Report(StorageStatus* status, StorageStatus value) {
  if (status != nullptr) {
    *status = value;
  }
}

// A refused call: no object, and the reason.
template <typename Refused>
std::unique_ptr<Refused> Refuse(StorageStatus* status, StorageStatus reason) {
  Report(status, reason);
  return nullptr;
}

// Locks a descriptor for this opener alone, without waiting.
bool LockExclusive(int descriptor) { return ::flock(descriptor, LOCK_EX | LOCK_NB) == 0; }

// The directory entry of a stream just created: its name, no links, no data.
DirectoryEntry NewStreamEntry(const std::u16string& name) {
  DirectoryEntry entry;
  std::uint8_t* e = entry.bytes.data();
  for (std::size_t i = 0; i < name.size(); ++i) {
    StoreLe16(e + cf::kEntryNameOffset + 2 * i, name[i]);
  }
  StoreLe16(e + cf::kEntryNameLengthOffset, static_cast<std::uint16_t>(2 * (name.size() + 1)));
  e[cf::kEntryTypeOffset] = cf::kStreamEntryType;
  e[cf::kEntryColorOffset] = cf::kBlackColor;
  StoreLe32(e + cf::kEntryLeftSiblingOffset, cf::kNoStream);
  StoreLe32(e + cf::kEntryRightSiblingOffset, cf::kNoStream);
  StoreLe32(e + cf::kEntryChildOffset, cf::kNoStream);
  StoreLe32(e + cf::kEntryStartSectorOffset, storage_internal::kEndOfChain);
  entry.type = cf::kStreamEntryType;
  entry.name = name;
  return entry;
}

// The open storage, shared with its streams so that a stream that outlives it fails instead of
// touching freed memory.
struct StorageCore {
  std::string path;
  std::string folder;
  Descriptor file;
  storage_internal::SourceFile source;
  std::vector<DirectoryEntry> entries;
  std::vector<StreamState> streams;  // one per entry
  std::vector<std::uint32_t> rootChildren;
  bool dirty = false;        // something was handed over that the file does not hold yet
  bool treeChanged = false;  // a stream was added under the root
  bool broken = false;       // the file written last could not be read back

  // Takes the directory from the file just loaded; streams still held keep their spill files.
  void TakeDirectory();
  std::uint32_t FindRootChild(const std::u16string& name) const;
  bool SeedSpill(std::uint32_t index);
  bool ReadSpill(std::uint32_t index, const storage_internal::WindowSink& sink) const;
  std::vector<storage_internal::EntryToWrite> EntriesToWrite() const;
  bool WriteFile();
};

}  // namespace

void StorageCore::TakeDirectory() {
  entries = source.Entries();
  rootChildren = source.RootChildren();
  std::vector<StreamState> kept(entries.size());
  for (std::size_t i = 0; i < streams.size() && i < kept.size(); ++i) {
    if (streams[i].open) {
      kept[i] = std::move(streams[i]);
    }
  }
  streams = std::move(kept);
}

std::uint32_t StorageCore::FindRootChild(const std::u16string& name) const {
  for (const std::uint32_t index : rootChildren) {
    if (storage_internal::CompareEntryNames(entries[index].name, name) == 0) {
      return index;
    }
  }
  return cf::kNoStream;
}

bool StorageCore::SeedSpill(std::uint32_t index) {
  StreamState& stream = streams[index];
  stream.spill = storage_internal::CreateSpillFile(folder);
  stream.size = 0;
  if (!stream.spill.IsOpen()) {
    return false;
  }
  std::uint64_t written = 0;
  const bool copied = source.ReadStream(entries[index], [&](const std::uint8_t* data,
                                                            std::size_t count) {
    if (!storage_internal::WriteAt(stream.spill.Get(), written, data, count)) {
      return false;
    }
    written += count;
    return true;
  });
  if (!copied || written != entries[index].size) {
    stream.spill.Reset();
    return false;
  }
  stream.size = written;
  return true;
}

bool StorageCore::ReadSpill(std::uint32_t index, const storage_internal::WindowSink& sink) const {
  const StreamState& stream = streams[index];
  std::vector<std::uint8_t> window(kStreamWindow);
  for (std::uint64_t offset = 0; offset < stream.size;) {
    const auto count =
        static_cast<std::size_t>(std::min<std::uint64_t>(window.size(), stream.size - offset));
    if (!storage_internal::ReadAt(stream.spill.Get(), offset, window.data(), count) ||
        !sink(window.data(), count)) {
      return false;
    }
    offset += count;
  }
  return true;
}

std::vector<storage_internal::EntryToWrite> StorageCore::EntriesToWrite() const {
  std::vector<storage_internal::EntryToWrite> out(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out[i].bytes = entries[i].bytes;
    out[i].type = entries[i].type;
    out[i].size = streams[i].spill.IsOpen() ? streams[i].size : entries[i].size;
  }
  if (treeChanged) {
    std::vector<std::uint32_t> sorted = rootChildren;
    std::sort(sorted.begin(), sorted.end(), [this](std::uint32_t a, std::uint32_t b) {
      return storage_internal::CompareEntryNames(entries[a].name, entries[b].name) < 0;
    });
    std::vector<storage_internal::TreeLinks> links;
    const std::uint32_t top = storage_internal::BuildRedBlackTree(sorted, &links);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      std::uint8_t* e = out[sorted[i]].bytes.data();
      StoreLe32(e + cf::kEntryLeftSiblingOffset, links[i].left);
      StoreLe32(e + cf::kEntryRightSiblingOffset, links[i].right);
      e[cf::kEntryColorOffset] = links[i].color;
    }
    StoreLe32(out[0].bytes.data() + cf::kEntryChildOffset, top);
  }
  return out;
}

bool StorageCore::WriteFile() {
  std::string tempPath = folder + "/.wexolt-storage-XXXXXX";
  Descriptor written(::mkostemp(tempPath.data(), O_CLOEXEC));
  if (!written.IsOpen()) {
    return false;
  }
  const auto streamBytes = [this](std::uint32_t index, const storage_internal::WindowSink& sink) {
    return streams[index].spill.IsOpen() ? ReadSpill(index, sink)
                                         : source.ReadStream(entries[index], sink);
  };
  struct stat original {};
  const bool complete =
      storage_internal::WriteCompoundFile(written.Get(), EntriesToWrite(), streamBytes) &&
      ::fstat(file.Get(), &original) == 0 && ::fchmod(written.Get(), original.st_mode & 07777) == 0 &&
      ::fsync(written.Get()) == 0 && LockExclusive(written.Get()) &&
      ::rename(tempPath.c_str(), path.c_str()) == 0;
  if (!complete) {
    ::unlink(tempPath.c_str());
    return false;
  }
  // The rename is durable once the folder is; a failure here loses nothing written.
  Descriptor folderDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderDescriptor.IsOpen()) {
    ::fsync(folderDescriptor.Get());
  }
  // The new file is locked already; the old one goes, and its lock with it.
  file = std::move(written);
  if (!source.Load(file.Get())) {
    broken = true;
    return false;
  }
  TakeDirectory();
  dirty = false;
  treeChanged = false;
  return true;
}

struct CompoundStorage::State {
  std::shared_ptr<StorageCore> core;
};

struct CompoundStream::State {
  std::weak_ptr<StorageCore> core;
  std::uint32_t entry = 0;
  std::uint64_t position = 0;
};

CompoundStream::CompoundStream(std::unique_ptr<State> state) : state_(std::move(state)) {}

CompoundStream::~CompoundStream() {
  if (const auto core = state_->core.lock()) {
    core->streams[state_->entry].open = false;
  }
}

bool CompoundStream::Seek(std::uint64_t offset) {
  if (state_->core.expired() || offset > cf::kMaxStreamSizeV3) {
    return false;
  }
  state_->position = offset;
  return true;
}

bool CompoundStream::Write(const void* data, std::size_t count) {
  const auto core = state_->core.lock();
  if (!core) {
    return false;
  }
  if (count == 0) {
    return true;
  }
  StreamState& stream = core->streams[state_->entry];
  const std::uint64_t position = state_->position;
  if (position > cf::kMaxStreamSizeV3 || count > cf::kMaxStreamSizeV3 - position) {
    return false;
  }
  if (!storage_internal::WriteAt(stream.spill.Get(), position, data, count)) {
    // What a failed write left past the end goes, so that a later gap still reads as zeros.
    // Should even that fail, the length stays, and only such a gap could show stray bytes.
    (void)::ftruncate(stream.spill.Get(), static_cast<off_t>(stream.size));
    return false;
  }
  stream.size = std::max(stream.size, position + count);
  state_->position = position + count;
  core->dirty = true;
  return true;
}

bool CompoundStream::Commit() { return !state_->core.expired(); }

CompoundStorage::CompoundStorage(std::unique_ptr<State> state) : state_(std::move(state)) {}

CompoundStorage::~CompoundStorage() {
  // Direct mode: what was handed over reaches the file when the storage goes.
  Commit();
}

std::unique_ptr<CompoundStorage> CompoundStorage::Open(std::string_view path,
                                                       StorageStatus* status) {
  const auto fail = [status](StorageStatus reason) {
    return Refuse<CompoundStorage>(status, reason);
  };
  auto core = std::make_shared<StorageCore>();
  core->path = std::string(path);
  if (core->path.empty() || core->path.find('\0') != std::string::npos) {
    return fail(StorageStatus::kFileNotFound);
  }
  // Not blocking, so that a pipe cannot hold the open; no link is followed, since the file is
  // replaced by a rename at each commit.
  core->file = Descriptor(
      ::open(core->path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!core->file.IsOpen()) {
    switch (errno) {
      case ENOENT:
      case ENOTDIR:
        return fail(StorageStatus::kFileNotFound);
      case EISDIR:
        return fail(StorageStatus::kInvalidFile);
      default:
        return fail(StorageStatus::kAccessDenied);
    }
  }
  const int descriptor = core->file.Get();
  struct stat opened {};
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (::fstat(descriptor, &opened) != 0 || !S_ISREG(opened.st_mode) || flags < 0 ||
      ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    return fail(StorageStatus::kInvalidFile);
  }
  // A file replaced between the open and the lock (by another opener's commit) is not the file
  // at the path any more.
  struct stat named {};
  if (!LockExclusive(descriptor) || ::lstat(core->path.c_str(), &named) != 0 ||
      named.st_dev != opened.st_dev || named.st_ino != opened.st_ino) {
    return fail(StorageStatus::kAccessDenied);
  }
  if (!core->source.Load(descriptor)) {
    return fail(StorageStatus::kInvalidFile);
  }
  core->folder = storage_internal::FolderOfPath(core->path);
  core->TakeDirectory();
  Report(status, StorageStatus::kOk);
  auto state = std::make_unique<State>();
  state->core = std::move(core);
  return std::unique_ptr<CompoundStorage>(new CompoundStorage(std::move(state)));
}

std::unique_ptr<CompoundStream> CompoundStorage::OpenStream(std::string_view name,
                                                            StorageStatus* status) {
  const auto fail = [status](StorageStatus reason) {
    return Refuse<CompoundStream>(status, reason);
  };
  StorageCore& core = *state_->core;
  if (core.broken) {
    return fail(StorageStatus::kInvalidFile);
  }
  std::u16string entryName;
  const std::uint32_t index = storage_internal::EntryNameFromUtf8(name, &entryName)
                                  ? core.FindRootChild(entryName)
                                  : cf::kNoStream;
  if (index == cf::kNoStream || core.entries[index].type != cf::kStreamEntryType) {
    return fail(StorageStatus::kFileNotFound);
  }
  StreamState& stream = core.streams[index];
  if (stream.open) {
    return fail(StorageStatus::kAccessDenied);
  }
  if (!stream.spill.IsOpen() && !core.SeedSpill(index)) {
    return fail(StorageStatus::kWriteFault);
  }
  stream.open = true;
  Report(status, StorageStatus::kOk);
  auto state = std::make_unique<CompoundStream::State>();
  state->core = state_->core;
  state->entry = index;
  return std::unique_ptr<CompoundStream>(new CompoundStream(std::move(state)));
}

std::unique_ptr<CompoundStream> CompoundStorage::CreateStream(std::string_view name,
                                                              StorageStatus* status) {
  const auto fail = [status](StorageStatus reason) {
    return Refuse<CompoundStream>(status, reason);
  };
  StorageCore& core = *state_->core;
  if (core.broken) {
    return fail(StorageStatus::kInvalidFile);
  }
  std::u16string entryName;
  if (!storage_internal::EntryNameFromUtf8(name, &entryName)) {
    return fail(StorageStatus::kAccessDenied);
  }
  std::uint32_t index = core.FindRootChild(entryName);
  if (index != cf::kNoStream) {
    // A storage of that name is never thrown away for a stream, nor a stream still held.
    if (core.entries[index].type != cf::kStreamEntryType || core.streams[index].open) {
      return fail(StorageStatus::kAccessDenied);
    }
  }
  Descriptor spill = storage_internal::CreateSpillFile(core.folder);
  if (!spill.IsOpen()) {
    return fail(StorageStatus::kWriteFault);
  }
  if (index == cf::kNoStream) {
    const auto unused = std::find_if(core.entries.begin() + 1, core.entries.end(),
                                     [](const DirectoryEntry& entry) {
                                       return entry.type == cf::kEmptyEntryType;
                                     });
    if (unused == core.entries.end()) {
      if (core.entries.size() >= storage_internal::kMaxDirectoryEntries) {
        return fail(StorageStatus::kWriteFault);
      }
      core.entries.emplace_back();
      core.streams.emplace_back();
      index = static_cast<std::uint32_t>(core.entries.size() - 1);
    } else {
      index = static_cast<std::uint32_t>(unused - core.entries.begin());
    }
    core.entries[index] = NewStreamEntry(entryName);
    core.rootChildren.push_back(index);
    core.treeChanged = true;
  }
  StreamState& stream = core.streams[index];
  stream.spill = std::move(spill);
  stream.size = 0;
  stream.open = true;
  core.dirty = true;
  Report(status, StorageStatus::kOk);
  auto state = std::make_unique<CompoundStream::State>();
  state->core = state_->core;
  state->entry = index;
  return std::unique_ptr<CompoundStream>(new CompoundStream(std::move(state)));
}

bool CompoundStorage::Commit() {
  StorageCore& core = *state_->core;
  if (core.broken) {
    return false;
  }
  return !core.dirty || core.WriteFile();
}

}  // namespace wexolt::platform
