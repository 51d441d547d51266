#pragma once

#include <cstdint>
#include <vector>

namespace wexolt::platform::storage_internal {

// The links and colour one entry gets in a storage's red-black tree.
struct TreeLinks {
  std::uint32_t left = 0;
  std::uint32_t right = 0;
  std::uint8_t color = 0;
};

// Arranges entries, given in name order, as a red-black tree: a tree of least height whose
// deepest level is red when it is not full, every other node black. Fills links with one item
// per entry of sorted, in the same order, and returns the entry at the root (kNoStream when
// there is none).
std::uint32_t BuildRedBlackTree(const std::vector<std::uint32_t>& sorted,
                                std::vector<TreeLinks>* links);

}  // namespace wexolt::platform::storage_internal
