// Each level's table, for the file of levels that the build links (kernels/x86_64.cpp on
// x86-64, kernels/portable.cpp elsewhere), which defines KernelsAt and ScanLevelAvailable of
// scan_level.h by them. Only the kernels include it.
#pragma once

#include "output/scan_level.h"

namespace kernels {

// Each level's table, defined in that level's file.
extern const ScanKernels kScalar;
extern const ScanKernels kSse2;
extern const ScanKernels kAvx2;

// The colouring pass at the scalar level, and over 16-byte lanes at the SSE2 and AVX2 levels
// (kernels/colouring_x86_64.cpp; the scalar one alone in colouring_portable.cpp).
std::size_t ScalarUnitRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                          bool apartOnly, bool& ascii);
std::size_t ScalarColourPiece(const PieceRules& rules, MarkupScanner& scanner, ColouringPass& pass,
                              const unsigned char* piece, std::size_t length, char* out);
std::size_t Sse2UnitRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                        bool apartOnly, bool& ascii);
std::size_t Sse2ColourPiece(const PieceRules& rules, MarkupScanner& scanner, ColouringPass& pass,
                            const unsigned char* piece, std::size_t length, char* out);

}  // namespace kernels
