// Finding runs of plain ASCII bytes, which need nothing of the markup scanner, with SIMD
// where the processor has it and a byte loop where it has not.
#pragma once

#include <cstddef>

// The ways the run finder can look at the bytes, from the plainest up. SSE2 is there on every
// x86-64 processor, AVX2 only on some: the best one the processor has is chosen at start-up.
enum class ScanLevel { Scalar = 0, Sse2 = 1, Avx2 = 2 };

// The level in use: the best the processor has, or lower if the environment variable
// MIRVO_SCAN names a lower one ("scalar", "sse2"), so that a machine with more can run the
// tests as one without it would.
ScanLevel ActiveScanLevel();
// Whether this processor can run level.
bool ScanLevelAvailable(ScanLevel level);

// The number of bytes at the start of p[0..length) that are plain ASCII: below 0x80 and
// neither "<" nor "&", nor with ignoreSpaces one of NUL, tab, line feed, carriage return and
// blank. Each such byte is one visible unit outside tags and entities.
std::size_t PlainAsciiRun(const unsigned char* p, std::size_t length, bool ignoreSpaces);
// The same at a given level, which the processor must have.
std::size_t PlainAsciiRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                            bool ignoreSpaces);
