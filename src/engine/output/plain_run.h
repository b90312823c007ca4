// Finding runs of plain ASCII bytes, and of simple characters, which need nothing of the
// markup scanner: the kernels of the level in use (kernels/), through its table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/byte_classes.h"
#include "output/scan_level.h"

// The number of bytes at the start of p[0..length) that are plain ASCII: below 0x80 and
// neither "<" nor "&", nor with ignoreSpaces one of NUL, tab, line feed, carriage return and
// blank. Each such byte is one visible unit outside tags and entities.
inline std::size_t PlainAsciiRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    return ActiveKernels().plainAsciiRun(p, length, ignoreSpaces);
}
// The same at a given level, which the processor must have.
inline std::size_t PlainAsciiRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                                   bool ignoreSpaces) {
    return KernelsAt(level).plainAsciiRun(p, length, ignoreSpaces);
}

// What ends a run of simple characters besides the bytes that are not part of one: the two
// bytes that open markup under the format's rules (the same byte twice when there is one,
// 0xFF when there is none, which is never part of a character), and with ignoreSpaces the
// whitespace bytes NUL, tab, line feed, carriage return and blank.
struct RunStops {
    unsigned char first;
    unsigned char second;
    bool ignoreSpaces;
};

// The length in bytes of the longest start of p[0..length) made of simple characters, UTF-8
// characters that are a unit of their own under every unit rule: ASCII bytes other than the
// stops, and well-formed two-byte sequences with a lead byte from 0xC2 to 0xCB (the code
// points below U+0300, where the combining marks begin). A lead byte whose continuation is
// not in p[0..length) ends the run. units receives the number of characters in the run.
inline std::size_t SimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                             std::size_t& units) {
    return ActiveKernels().simpleRun(p, length, stops, units);
}
// The same at a given level, which the processor must have.
inline std::size_t SimpleRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                               const RunStops& stops, std::size_t& units) {
    return KernelsAt(level).simpleRun(p, length, stops, units);
}
