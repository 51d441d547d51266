#include "support/private_temp_scope.h"

#include <cstdlib>

#include "platform/temp_folder.h"

namespace wexolt::test_support {

PrivateTempScope::PrivateTempScope() : root_(std::in_place) { PointAt(root_->Path()); }

PrivateTempScope::PrivateTempScope(const std::string& root) { PointAt(root); }

void PrivateTempScope::PointAt(const std::string& root) {
  if (const char* previous = std::getenv("TMPDIR"); previous != nullptr) {
    previous_ = previous;
  }
  ::setenv("TMPDIR", root.c_str(), 1);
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
