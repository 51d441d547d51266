#pragma once

#include <functional>

namespace wexolt::platform::office {

// Reaps the children that end while nobody waits on them, so that an office that dies on its
// own does not stay behind as a zombie until the program ends. While a watch is held, a thread
// of the reaper's own calls its look a few times a second.
class ReapWatch {
 public:
  // `look` reaps its child when that has ended. It runs on the reaper's thread, never after the
  // watch has gone, and must make or drop no watch itself.
  explicit ReapWatch(std::function<void()> look);
  ~ReapWatch();
  ReapWatch(const ReapWatch&) = delete;
  ReapWatch& operator=(const ReapWatch&) = delete;

 private:
  std::function<void()> look_;
};

}  // namespace wexolt::platform::office
