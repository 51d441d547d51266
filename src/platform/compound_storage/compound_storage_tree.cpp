#include "platform/compound_storage/compound_storage_tree.h"

#include <cstddef>
#include <tuple>

#include "platform/compound_storage/compound_file_layout.h"

namespace wexolt::platform::storage_internal {

namespace cf = compound_file;

std::uint32_t BuildRedBlackTree(const std::vector<std::uint32_t>& sorted,
                                std::vector<TreeLinks>* links) {
  const std::size_t count = sorted.size();
  links->assign(count, TreeLinks{});
  if (count == 0) {
    return cf::kNoStream;
  }
  const auto middle = [](std::size_t begin, std::size_t end) { return begin + (end - begin) / 2; };
  // Each range takes its middle as its root, so the two halves differ by one entry at most and
  // every empty link lies on the last two levels.
  std::vector<std::size_t> depth(count, 0);
  std::size_t deepest = 0;
  std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> ranges = {{0, count, 0}};
  while (!ranges.empty()) {
    const auto [begin, end, level] = ranges.back();
    ranges.pop_back();
    const std::size_t node = middle(begin, end);
    depth[node] = level;
    deepest = level > deepest ? level : deepest;
    TreeLinks& link = (*links)[node];
    link.left = node > begin ? sorted[middle(begin, node)] : cf::kNoStream;
    link.right = node + 1 < end ? sorted[middle(node + 1, end)] : cf::kNoStream;
    if (node > begin) {
      ranges.emplace_back(begin, node, level + 1);
    }
    if (node + 1 < end) {
      ranges.emplace_back(node + 1, end, level + 1);
    }
  }
  // A full tree is all black; otherwise the partly filled last level is red, so that every path
  // counts the same black nodes and no red node has a red child.
  const bool full = ((count + 1) & count) == 0;
  for (std::size_t i = 0; i < count; ++i) {
    (*links)[i].color = !full && depth[i] == deepest ? cf::kRedColor : cf::kBlackColor;
  }
  return sorted[middle(0, count)];
}

}  // namespace wexolt::platform::storage_internal
