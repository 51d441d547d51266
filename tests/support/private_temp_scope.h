#pragma once

#include <optional>
#include <string>

#include "support/scratch_folder.h"
#include "support/tmp_dir_scope.h"

namespace wexolt::test_support {

// Points TMPDIR at a fresh folder of this test for as long as the object lives, so that the
// program's private temporary folder, and the fixed scratch names inside it, belong to this test
// alone even while other test programs run at the same time.
class PrivateTempScope {
 public:
  PrivateTempScope();
  // Points TMPDIR at the given folder instead, such as a small disk the test mounted.
  explicit PrivateTempScope(const std::string& root);
  PrivateTempScope(const PrivateTempScope&) = delete;
  PrivateTempScope& operator=(const PrivateTempScope&) = delete;

  // The program's private temporary folder under this scope, with its trailing separator.
  std::string PrivateFolder() const;

 private:
  // The fresh folder, when the scope made its own.
  std::optional<ScratchFolder> root_;
  TmpDirScope tmpDir_;
};

}  // namespace wexolt::test_support
