// The colouring pass of every level of an x86-64 build: the byte lookups' at the scalar level,
// and at the SSE2 and AVX2 levels the 16-byte lanes', which every x86-64 processor has. They
// are built in this one file, with the end of a pass, for the reason colour_piece.h gives.
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "output/byte_classes.h"
#include "output/byte_lookups.h"
#include "output/colour_piece.h"
#include "output/kernels/levels.h"
#include "output/plain_run.h"
#include "output/unit_scanner.h"

namespace kernels::colouring_sse2 {
using namespace writer_units;

#include "output/kernels/byte_loops.h"
#include "output/kernels/sse2_lanes.h"
#include "output/kernels/run_finders.h"
#include "output/kernels/markup_lookups.h"
#include "output/kernels/unit_lookups.h"

}  // namespace kernels::colouring_sse2

namespace kernels {

using Sse2UnitLookups = colouring_sse2::UnitLookups<colouring_sse2::Sse2Lanes>;

std::size_t Sse2UnitRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                        bool apartOnly, bool& ascii) {
    return writer_units::UnitRunLength<Sse2UnitLookups>(p, length, Sse2UnitLookups::RunTestsOf(stops),
                                                        apartOnly, ascii);
}

std::size_t Sse2ColourPiece(const PieceRules& rules, MarkupScanner& scanner, ColouringPass& pass,
                            const unsigned char* piece, std::size_t length, char* out) {
    return writer_units::ColourPieceBy<Sse2UnitLookups>(rules, scanner, pass, piece, length, out);
}

}  // namespace kernels

#include "output/kernels/colouring_scalar.h"
