#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/file.h"
#include "platform/stream_window.h"

namespace wexolt {

// Bytes for a file, written in pieces of one stream window rather than one at a time. Once a
// write has failed nothing more is written.
class BufferedWriter {
 public:
  explicit BufferedWriter(platform::File& file) : file_(file) {
    pending_.reserve(platform::kStreamWindow);
  }

  void Put(std::uint8_t byte) {
    if (pending_.size() >= platform::kStreamWindow) {
      Flush();
    }
    pending_.push_back(byte);
  }

  void Put(const std::uint8_t* bytes, std::size_t count) {
    while (count > 0) {
      if (pending_.size() >= platform::kStreamWindow) {
        Flush();
      }
      const std::size_t taken = std::min(count, platform::kStreamWindow - pending_.size());
      pending_.insert(pending_.end(), bytes, bytes + taken);
      bytes += taken;
      count -= taken;
    }
  }

  // Writes what is waiting; false when a write failed, now or before.
  bool Flush() {
    if (!failed_ && !pending_.empty()) {
      failed_ = !file_.Write(pending_.data(), pending_.size());
      written_ += pending_.size();
    }
    pending_.clear();
    return !failed_;
  }

  bool Failed() const { return failed_; }
  // The bytes handed to the file so far.
  std::uint64_t Written() const { return written_; }

 private:
  platform::File& file_;
  std::vector<std::uint8_t> pending_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
};

}  // namespace wexolt
