#include "support/private_temp_scope.h"

#include <cstdlib>

#include "platform/temp_folder.h"

namespace wexolt::test_support {

PrivateTempScope::PrivateTempScope() {
  if (const char* previous = std::getenv("TMPDIR"); previous != nullptr) {
    previous_ = previous;
  }
  ::setenv("TMPDIR", root_.Path().c_str(), 1);
}

PrivateTempScope::~PrivateTempScope() {
  if (previous_) {
    ::setenv("TMPDIR", previous_->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

std::string PrivateTempScope::PrivateFolder() const { return platform::GetPrivateTempFolder(); }

}  // namespace wexolt::test_support
