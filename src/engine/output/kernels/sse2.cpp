// The SSE2 level, which every x86-64 processor has: the generic kernels over 16-byte lanes.
#include <emmintrin.h>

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

namespace kernels::sse2 {
using namespace writer_units;

#include "output/kernels/byte_loops.h"
#include "output/kernels/sse2_lanes.h"
#include "output/kernels/run_finders.h"
#include "output/kernels/markup_lookups.h"
#include "output/kernels/count_windows.h"
#include "output/kernels/smooth_colours.h"
#include "output/kernels/sse2_colours.h"

// Has a plain function's address for kSse2 to hold as plainAsciiRun; the lane width is fixed here,
// by the template argument.
std::size_t PlainRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    return PlainRunBy<Sse2Lanes>(p, length, ignoreSpaces);
}
// Has to be declared before short_lookups.h is included, since ShortSimpleRun there passes this
// function by name as a template argument to ShortSimpleRunBy.
std::size_t SimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                      std::size_t& units) {
    return SimpleRunBy<Sse2Lanes>(p, length, stops, units);
}

// The counting pass's lookups at this level.
constexpr bool kWindows = true;
// Takes the same parameters as the scalar level's version, which hands p back unmoved under a
// false kWindows. Here the generic code gets units, open, ended and last by reference, so the
// caller's own counters can change along with the returned position.
[[gnu::noinline]] const unsigned char* CountWindows(const CountRules& rules, WindowMemo& memo,
                                                   const unsigned char* p,
                                                   const unsigned char* end, long long& units,
                                                   std::int32_t& open, bool& ended, int& last) {
    return CountWindowsAt<Sse2Lanes>(rules, memo, p, end, units, open, ended, last);
}
#include "output/kernels/short_lookups.h"
#include "output/kernels/count_common.h"

}  // namespace kernels::sse2

namespace kernels {

// Designated initialisers must keep the order in which ScanKernels declares its fields.
// smoothColours returns true only when a whole batch was written as one held colour; false
// promises nothing about the colours differing.
const ScanKernels kSse2 = {
    .level = ScanLevel::Sse2,
    .plainAsciiRun = sse2::PlainRun,
    .simpleRun = sse2::SimpleRun,
    .shortSimpleRun = sse2::ShortSimpleRunKernel,
    .findCloseByte = sse2::FindCloseByteKernel,
    .smoothColours = sse2::Sse2Colours,
    .unitRunLength = Sse2UnitRun,
    .colourPiece = Sse2ColourPiece,
    .keepsWalks = true,
    .countCommonCase = sse2::CountCommonCase,
};

}  // namespace kernels
