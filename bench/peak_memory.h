#pragma once

#include <cstdint>

namespace wexolt::bench {

// Starts a new peak of the process's resident memory, so that the next reading shows what one
// piece of work needed at most.
void ResetPeakMemory();
// The peak resident memory since the last reset, in KiB; 0 where the system cannot tell.
std::int64_t PeakMemoryKib();

}  // namespace wexolt::bench
