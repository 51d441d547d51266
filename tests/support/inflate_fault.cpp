#include "support/inflate_fault.h"

#include <zlib.h>

// zlib's set-up behind the inflateInit2 macro, as the linker's --wrap hands it to the wrapper.
extern "C" int __real_inflateInit2_(z_streamp stream, int windowBits, const char* version,
                                    int streamSize);

namespace wexolt::test_support {
namespace {

thread_local bool inflateInitFails = false;

}  // namespace

InflateInitFault::InflateInitFault() { inflateInitFails = true; }

InflateInitFault::~InflateInitFault() { inflateInitFails = false; }

}  // namespace wexolt::test_support

extern "C" int __wrap_inflateInit2_(z_streamp stream, int windowBits, const char* version,
                                    int streamSize) {
  if (wexolt::test_support::inflateInitFails) {
    return Z_MEM_ERROR;
  }
  return __real_inflateInit2_(stream, windowBits, version, streamSize);
}
