#pragma once

#include <optional>
#include <string>

namespace wexolt::test_support {

// Points TMPDIR at the given value for as long as the object lives (unset for none), and puts
// back what it was afterwards.
class TmpDirScope {
 public:
  explicit TmpDirScope(const char* value);
  ~TmpDirScope();
  TmpDirScope(const TmpDirScope&) = delete;
  TmpDirScope& operator=(const TmpDirScope&) = delete;

 private:
  std::optional<std::string> previous_;
};

}  // namespace wexolt::test_support
