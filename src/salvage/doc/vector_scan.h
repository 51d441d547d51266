#pragma once

// The text scans test sixteen bytes at a time with SSE2 where the target has it. Defining
// WEXOLT_SCALAR_SCAN builds the portable byte-by-byte path instead, so that its tests can run
// on a machine that has SSE2.
#if defined(__SSE2__) && !defined(WEXOLT_SCALAR_SCAN)
#define WEXOLT_SSE2_SCAN 1
#include <emmintrin.h>
#endif
