#pragma once

#include <string>
#include <string_view>

#include "support/scratch_folder.h"

namespace wexolt::test_support {

// A small tmpfs of the test's own on a scratch folder, unmounted when the object goes: a file
// system apart from the one the scratch folders lie on, or one that fills at a set size.
// Mounting it needs root; Mounted tells whether it worked.
class SmallTmpfs {
 public:
  explicit SmallTmpfs(const std::string& size);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  const std::string& Path() const { return folder_.Path(); }
  std::string operator/(std::string_view name) const { return folder_ / name; }

 private:
  ScratchFolder folder_;
  bool mounted_ = false;
};

}  // namespace wexolt::test_support
