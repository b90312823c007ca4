// The AVX2 level: the generic kernels over 32-byte lanes where they gain by them, and over
// the SSE2 level's 16-byte lanes for the short lookups; the colouring pass, whose lookups
// are all short, is the SSE2 level's. Built with the AVX2, BMI, BMI2,
// LZCNT, POPCNT and PCLMUL instructions (src/CMakeLists.txt), which BestLevel() checks for.
// Everything here is in this level's namespace, so that none of its code, built for those
// instructions, can stand in for the same code of another level.
#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/byte_classes.h"
#include "output/byte_lookups.h"
#include "output/kernels/levels.h"
#include "output/plain_run.h"
#include "output/unit_colours.h"
#include "output/unit_count.h"
#include "output/unit_scanner.h"

// The Smooth rule rounds every double operation on its own (see smooth_colours.h).
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace kernels::avx2 {
using namespace writer_units;

#include "output/kernels/byte_loops.h"
#include "output/kernels/sse2_lanes.h"
#include "output/kernels/avx2_lanes.h"
#include "output/kernels/run_finders.h"
#include "output/kernels/markup_lookups.h"
#include "output/kernels/count_windows.h"
#include "output/kernels/smooth_colours.h"
#include "output/kernels/sse2_colours.h"
#include "output/kernels/avx2_colours.h"

std::size_t PlainRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    return PlainRunBy<Avx2Lanes, Sse2Lanes>(p, length, ignoreSpaces);
}
std::size_t SimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                      std::size_t& units) {
    return SimpleRunBy<Avx2Lanes, Sse2Lanes>(p, length, stops, units);
}

// The counting pass's lookups at this level: the windows with all of it inlined, so that a
// window's reading stays in registers and the bit counts and searches are single
// instructions.
constexpr bool kWindows = true;
[[gnu::noinline, gnu::flatten]] const unsigned char* CountWindows(
    const CountRules& rules, WindowMemo& memo, const unsigned char* p, const unsigned char* end,
    long long& units, std::int32_t& open, bool& ended, int& last) {
    return CountWindowsAt<Avx2Lanes>(rules, memo, p, end, units, open, ended, last);
}
#include "output/kernels/short_lookups.h"
#include "output/kernels/count_common.h"

}  // namespace kernels::avx2

namespace kernels {

const ScanKernels kAvx2 = {
    .level = ScanLevel::Avx2,
    .plainAsciiRun = avx2::PlainRun,
    .simpleRun = avx2::SimpleRun,
    .shortSimpleRun = avx2::ShortSimpleRunKernel,
    .findCloseByte = avx2::FindCloseByteKernel,
    .smoothColours = avx2::Avx2Colours,
    .unitRunLength = Sse2UnitRun,
    .colourPiece = Sse2ColourPiece,
    .keepsWalks = true,
    .countCommonCase = avx2::CountCommonCase,
};

}  // namespace kernels
