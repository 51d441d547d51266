#include "platform/office/cursor_moves.h"

#include <algorithm>

namespace wexolt::platform::office {

namespace {

using css::uno::Reference;

// How many characters the text goes on for behind from, up to limit: a cursor goes right only
// when the text is long enough.
std::size_t CharactersWithin(css::text::XText& text, const Reference<css::text::XTextRange>& from,
                             std::size_t limit) {
  std::size_t reachable = 0;
  std::size_t unreachable = limit;
  while (unreachable - reachable > 1) {
    const std::size_t probe = reachable + (unreachable - reachable) / 2;
    const Reference<css::text::XTextCursor> cursor = text.createTextCursorByRange(from);
    (cursor->goRight(static_cast<sal_Int16>(probe), false) ? reachable : unreachable) = probe;
  }
  return reachable;
}

}  // namespace

std::size_t GoRight(css::text::XText& text, css::text::XTextCursor& cursor, std::size_t count,
                    bool expand) {
  std::size_t moved = 0;
  while (moved < count) {
    const auto step = static_cast<sal_Int16>(std::min<std::size_t>(count - moved, SAL_MAX_INT16));
    const Reference<css::text::XTextRange> from = cursor.getEnd();
    if (!cursor.goRight(step, expand)) {
      // The cursor went as far as the text goes, somewhere within the step.
      return moved + CharactersWithin(text, from, static_cast<std::size_t>(step));
    }
    moved += static_cast<std::size_t>(step);
  }
  return moved;
}

}  // namespace wexolt::platform::office
