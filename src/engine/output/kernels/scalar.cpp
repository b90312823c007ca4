// The scalar level: the byte loops, which every build has, and the only level of a build for
// a processor without kernels of its own (the 32-bit Windows program's).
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

// The Smooth rule rounds every double operation on its own; a fused multiply-add would move
// blends across an integer and change the colour. The build also passes -ffp-contract=off.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace kernels::scalar {
using namespace writer_units;

#include "output/kernels/byte_loops.h"
#include "output/kernels/smooth_colours.h"

// The counting pass's lookups at this level: no windows, and the markup's ends byte by byte.
constexpr bool kWindows = false;
inline const unsigned char* CountWindows(const CountRules&, WindowMemo&, const unsigned char* p,
                                         const unsigned char*, long long&, std::int32_t&, bool&,
                                         int&) {
    return p;
}
inline const unsigned char* FindCloseByte(const unsigned char* p, const unsigned char* end,
                                          unsigned char close) {
    return ByteLookups::FindCloseByte(p, end, close);
}
inline const unsigned char* AsciiEntityEnd(const unsigned char*, const unsigned char*) {
    return nullptr;
}
inline std::size_t ShortSimpleRun(const unsigned char* p, std::size_t length,
                                  const RunStops& stops, std::size_t& units) {
    return ScalarSimpleRun(p, length, stops, units);
}

#include "output/kernels/count_common.h"

}  // namespace kernels::scalar

std::uint32_t SmoothColourOf(const SmoothRamp& ramp, long long k) {
    return kernels::scalar::SmoothColourInline(ramp, k);
}

namespace kernels {

const ScanKernels kScalar = {
    .level = ScanLevel::Scalar,
    .plainAsciiRun = scalar::ScalarRun,
    .simpleRun = scalar::ScalarSimpleRun,
    .shortSimpleRun = scalar::ShortSimpleRunKernel,
    .findCloseByte = scalar::FindCloseByteKernel,
    .smoothColours = scalar::ScalarColours,
    .unitRunLength = ScalarUnitRun,
    .colourPiece = ScalarColourPiece,
    .keepsWalks = false,
    .countCommonCase = scalar::CountCommonCase,
};

}  // namespace kernels
