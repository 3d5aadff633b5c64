// Sixteen bytes at a time where the processor surely can: SSE2 is part of
// every x86-64 processor. Elsewhere ORVANE_SSE2 is 0 and the callers take
// their word-at-a-time paths.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#define ORVANE_SSE2 1
#else
#define ORVANE_SSE2 0
#endif
