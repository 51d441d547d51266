#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wexolt::test_support {

// One stream as an independent compound-file reader saw it.
struct IndependentStream {
  std::string path;  // entry names below the root joined with "/", as UTF-8
  std::uint64_t size = 0;
  std::string bytes;
};

// What an independent reader made of a compound file.
struct IndependentReading {
  bool opened = false;     // read without any defect or warning
  std::string rootClsid;   // the root entry's class id, e.g. "00020906-0000-0000-C000-000000000046"
  std::string diagnostics; // what the reader said when it refused the file
  std::vector<IndependentStream> streams;  // in directory-walk order

  // The stream at a path; null when there is none.
  const IndependentStream* Find(std::string_view path) const;
};

// Reads a compound file with Debian's python3-olefile (tests/tools/ole_dump.py), strict about
// every defect, through a folder of its own that is removed afterwards.
IndependentReading ReadWithIndependentReader(const std::string& path);

}  // namespace wexolt::test_support
