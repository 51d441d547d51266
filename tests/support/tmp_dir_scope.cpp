/*
 * Sets or unsets TMPDIR for one scope, remembering the earlier value so the destructor can restore
 * it, or unset the variable when there was none.
 */
#include "support/tmp_dir_scope.h"

#include <cstdlib>

namespace wexolt::test_support {

TmpDirScope::TmpDirScope(const char* value) {
  if (const char* previous = std::getenv("TMPDIR"); previous != nullptr) {
    previous_ = previous;
  }
  if (value == nullptr) {
    ::unsetenv("TMPDIR");
  } else {
    ::setenv("TMPDIR", value, 1);
  }
}

TmpDirScope::~TmpDirScope() {
  if (previous_) {
    ::setenv("TMPDIR", previous_->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace wexolt::test_support
