// The processor level the output's kernels run at, and the one table of those kernels: every
// pass that looks at many bytes at once goes through it.
#pragma once

#include <cstddef>
#include <cstdint>

// The ways the kernels can look at the bytes, from the plainest up. SSE2 is there on every
// x86-64 processor, AVX2 only on some, and a build for another processor has the byte loops
// alone: the best level that the build and the processor both have is chosen at the first
// call.
enum class ScanLevel { Scalar = 0, Sse2 = 1, Avx2 = 2 };

struct RunStops;
struct SmoothRamp;
struct CountRules;
struct WindowMemo;
struct MarkupScanner;
struct ColouringPass;
struct PieceRules;

// The kernels of one level. Each gives the same results at every level; they differ only in
// how many bytes they look at at once.
struct ScanKernels {
    ScanLevel level;
    // The number of bytes at the start of p[0..length) that are plain ASCII (see
    // PlainAsciiRun).
    std::size_t (*plainAsciiRun)(const unsigned char* p, std::size_t length, bool ignoreSpaces);
    // The longest start of p[0..length) made of simple characters (see SimpleRun).
    std::size_t (*simpleRun)(const unsigned char* p, std::size_t length, const RunStops& stops,
                             std::size_t& units);
    // The same, with the first blocks looked at before the level's own loop takes over: the
    // way the counting pass asks, as most runs in prose are short.
    std::size_t (*shortSimpleRun)(const unsigned char* p, std::size_t length,
                                  const RunStops& stops, std::size_t& units);
    // The first `close` in [p, end), or null: the rest of a tag.
    const unsigned char* (*findCloseByte)(const unsigned char* p, const unsigned char* end,
                                          unsigned char close);
    // The Smooth colours of units first .. first + n - 1 (see SmoothColours).
    bool (*smoothColours)(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out);
    // The run of units at p that the colouring pass takes whole (see UnitRunLength in
    // unit_scanner.h).
    std::size_t (*unitRunLength)(const unsigned char* p, std::size_t length,
                                 const RunStops& stops, bool apartOnly, bool& ascii);
    // The colouring pass over a piece (see ColourPiece in gradient_writer.h).
    std::size_t (*colourPiece)(const PieceRules& rules, MarkupScanner& scanner,
                               ColouringPass& pass, const unsigned char* piece,
                               std::size_t length, char* out);
    // Whether the colouring pass hands on cluster walks that it took before over the same
    // bytes: not at the scalar level, which keeps the walk alone for the tests to check the
    // replays against.
    bool keepsWalks;
    // The counting pass over UTF-8 text outside markup (see unit_count.h).
    const unsigned char* (*countCommonCase)(const CountRules& rules, WindowMemo& memo,
                                            MarkupScanner& scanner, const unsigned char* p,
                                            const unsigned char* end, long long& count,
                                            int& last);
};

// The level in use: the best the build and the processor have, or lower if the environment
// variable MIRVO_SCAN names a lower one ("scalar", "sse2"), so that a machine with more can
// run the tests as one without it would.
ScanLevel ActiveScanLevel();
// Whether this build on this processor can run level. This and KernelsAt are defined by the
// file of levels that the build links: kernels/x86_64.cpp, or kernels/portable.cpp.
bool ScanLevelAvailable(ScanLevel level);
// The kernels of a level, which ScanLevelAvailable() must allow (the scalar ones otherwise).
const ScanKernels& KernelsAt(ScanLevel level);
// The kernels of the level in use, chosen on the first call rather than at static
// initialisation, so that a caller in another file's static initialiser finds them ready too.
inline const ScanKernels& ActiveKernels() {
    static const ScanKernels& kernels = KernelsAt(ActiveScanLevel());
    return kernels;
}
// The name MIRVO_SCAN gives a level: "scalar", "sse2" or "avx2".
const char* ScanLevelName(ScanLevel level);

// A pause in a spinning wait, as the processor prefers one spelled; nothing where it has none.
void SpinPause();
