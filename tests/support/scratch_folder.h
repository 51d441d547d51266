#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wexolt::test_support {

// A fresh, empty folder for one test, removed with everything in it when the object goes.
// Built on std::filesystem so that the code under test never cleans up after its own tests.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // The folder's path, without a trailing separator.
  const std::string& Path() const { return path_; }
  // The path of a name inside the folder.
  std::string operator/(std::string_view name) const;

 private:
  std::string path_;
};

// Writes a file with the given bytes, creating nothing but the file itself.
void WriteFileBytes(const std::string& path, std::string_view bytes);
// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);

}  // namespace wexolt::test_support
