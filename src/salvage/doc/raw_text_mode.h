#pragma once

namespace wexolt {

// What the raw-text reading takes from a block that its bytes mark as binary.
enum class RawTextMode {
  // Nothing: text blocks only.
  kTextBlocksOnly,
  // Also the block's printable runs, where they read as words.
  kWithBinaryRuns,
};

}  // namespace wexolt
