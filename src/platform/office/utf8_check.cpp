/*
 * Tells whether a file is entirely valid UTF-8 by streaming it through Utf8Checker one window at a
 * time. The checker remembers how many continuation bytes are still due and the range the next one
 * may take, so the check is the same wherever the windows split the file.
 */
#include "platform/office/utf8_check.h"

#include <vector>
#include <cstdint>

#include "platform/file.h"
#include "platform/stream_window.h"

namespace wexolt::platform::office {

namespace {

// Checks UTF-8 a byte at a time, so that a character split between two windows is fine.
class Utf8Checker {
 public:
  bool Feed(std::uint8_t byte) {
    if (pending_ == 0) {
      if (byte < 0x80) return true;
      // Lead bytes C0 and C1 are refused because they could only start overlong encodings.
      if (byte >= 0xC2 && byte <= 0xDF) return Expect(1, 0x80, 0xBF);
      // Some lead bytes narrow the first continuation byte: E0 needs A0 to BF (no overlong forms),
      // F0 needs 90 to BF, and F4 needs 80 to 8F (nothing above U+10FFFF).
      if (byte == 0xE0) return Expect(2, 0xA0, 0xBF);
      if (byte == 0xED) return Expect(2, 0x80, 0x9F);  // no surrogates
      if (byte >= 0xE1 && byte <= 0xEF) return Expect(2, 0x80, 0xBF);
      if (byte == 0xF0) return Expect(3, 0x90, 0xBF);
      if (byte >= 0xF1 && byte <= 0xF3) return Expect(3, 0x80, 0xBF);
      if (byte == 0xF4) return Expect(3, 0x80, 0x8F);
      return false;
    }
    if (byte < low_ || byte > high_) return false;
    --pending_;
    // Only the first continuation byte uses the narrowed range. For example, E0 A0 80: E0 expects
    // two bytes in A0 to BF, A0 passes and the range resets to 80 to BF, then 80 completes the
    // character.
    low_ = 0x80;
    high_ = 0xBF;
    return true;
  }
  bool Complete() const { return pending_ == 0; }

 private:
  bool Expect(int pending, std::uint8_t low, std::uint8_t high) {
    pending_ = pending;
    low_ = low;
    high_ = high;
    return true;
  }

  int pending_ = 0;
  std::uint8_t low_ = 0x80;
  std::uint8_t high_ = 0xBF;
};

}  // namespace

std::optional<bool> IsUtf8File(const std::string& path) {
  File file;
  if (!file.Open(path, OpenMode::kRead)) {
    return std::nullopt;
  }
  Utf8Checker checker;
  std::vector<std::uint8_t> window(kStreamWindow);
  for (;;) {
    const std::size_t count = file.Read(window.data(), window.size());
    // A failed read gives nullopt, the same as a file that cannot be opened.
    if (file.ReadFailed()) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    for (std::size_t i = 0; i < count; ++i) {
      if (!checker.Feed(window[i])) {
        return false;
      }
    }
  }
  // An empty file counts as UTF-8, and a file that ends partway through a character does not.
  return checker.Complete();
}

}  // namespace wexolt::platform::office
