#include "platform/office/child_reaper.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace wexolt::platform::office {

namespace {

constexpr auto kLookPeriod = std::chrono::milliseconds(100);

// The watches and the thread that looks at them. Made once and never destroyed: its thread
// may still be waiting while the program's statics go.
class Reaper {
 public:
  static Reaper& Instance() {
    static Reaper* const reaper = new Reaper;
    return *reaper;
  }

  void Add(const std::function<void()>* look) {
    const std::lock_guard lock(mutex_);
    looks_.push_back(look);
    if (!started_) {
      started_ = true;
      std::thread([this] { Run(); }).detach();
    }
    wake_.notify_all();
  }

  // Once this returns, the look is not running and will not run again.
  void Remove(const std::function<void()>* look) {
    const std::lock_guard lock(mutex_);
    looks_.erase(std::remove(looks_.begin(), looks_.end(), look), looks_.end());
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    while (true) {
      wake_.wait(lock, [this] { return !looks_.empty(); });
      for (const std::function<void()>* look : looks_) {
        (*look)();
      }
      wake_.wait_for(lock, kLookPeriod);
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<const std::function<void()>*> looks_;
  bool started_ = false;
};

}  // namespace

ReapWatch::ReapWatch(std::function<void()> look) : look_(std::move(look)) {
  Reaper::Instance().Add(&look_);
}

ReapWatch::~ReapWatch() { Reaper::Instance().Remove(&look_); }

}  // namespace wexolt::platform::office
