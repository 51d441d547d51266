#pragma once

#include <string_view>

#include "platform/compound_storage/compound_storage.h"
#include "platform/file.h"

namespace wexolt {

// The rebuilt document: a copy of the built-in blank document, with the salvaged streams written
// into it.

// Writes a salvaged stream's scratch copy into the storage under the stream's name, creating the
// stream when the storage lacks it. Nothing is written when the stream can be neither opened nor
// created.
void WriteStorageStream(platform::CompoundStorage& storage, std::string_view name,
                        std::string_view path);

// Writes the whole file into the stream from its start, in 64 KiB pieces. The stream is not
// truncated: a shorter file leaves the stream's own bytes after it.
void CopyFileToStream(platform::CompoundStream& stream, platform::File& file);

// Writes the built-in blank document to the path; nothing when the file cannot be created.
void WriteBlankTemplate(std::string_view path);

}  // namespace wexolt
