// The colouring pass over a piece into the fragment's buffer, written once over a level's
// lookups: the scalar level's and the SSE2 level's builds of it are the kernel table's
// colourPiece, and FinishColouring ends a pass with the same sink. All of them are built in
// one file (kernels/colouring_x86_64.cpp or colouring_portable.cpp), so that the program has
// one copy of each inline function of the sink and the scanner: the profile of a
// profile-guided build counts a function's runs in the copy that the program kept, and a
// build elsewhere would find its own copy never run and lay it out as cold.
#pragma once

#include <cstddef>

#include "output/colouring_pass.h"
#include "output/fragment_sink.h"
#include "output/markup_scanner.h"
#include "output/unit_pass.h"
#include "output/unit_scanner.h"
#include "palette/palette.h"

// What a piece's colouring takes of the settings besides the pass.
struct PieceRules {
    const Rgb* palette;  // the display palette's entries
    bool smooth;
    int ignoreSpaces;
    writer_units::UnitRule unitRule;
};

// FinishColouringPass (gradient_writer.h) with these rules.
std::size_t FinishColouring(const PieceRules& rules, MarkupScanner& scanner, ColouringPass& pass,
                            char* out);

namespace writer_units {

// The scanner is held in a local copy, so that the compiler can keep it in registers while
// the output is written through a char pointer.
template <class Body>
[[gnu::always_inline]] inline std::size_t WithFragmentSink(const PieceRules& rules,
                                                           MarkupScanner& state,
                                                           ColouringPass& pass, char* out,
                                                           Body body) {
    MarkupScanner scanner = state;
    FragmentSink sink(pass, rules.palette, rules.smooth, out);
    UnitScanner<FragmentSink> units(scanner, pass.style.markup, rules.ignoreSpaces,
                                    rules.unitRule, sink);
    body(units, sink);
    sink.Store();
    state = scanner;
    return sink.Written();
}

// ColourPiece (gradient_writer.h) with Lookups.
template <class Lookups>
std::size_t ColourPieceBy(const PieceRules& rules, MarkupScanner& state, ColouringPass& pass,
                          const unsigned char* piece, std::size_t length, char* out) {
    const bool utf8 = rules.unitRule != UnitRule::SingleByte;
    const bool ignoreSpaces = rules.ignoreSpaces != 0;
    const PlainTable& table = PlainTableOf(pass.style.markup, ignoreSpaces, !utf8);
    // Inlined, as ScanPiece is, so that the sink and scanner stay in WithFragmentSink's locals.
    const auto scan = [&](UnitScanner<FragmentSink>& units, FragmentSink& sink)
                          __attribute__((always_inline)) {
        ScanPiece<Lookups>(units, sink, table, pass, utf8,
                           RunStopsOf(pass.style.markup, ignoreSpaces), piece, length);
    };
    return WithFragmentSink(rules, state, pass, out, scan);
}

}  // namespace writer_units

// FinishColouring, built beside the colouring passes.
inline std::size_t FinishColouringBy(const PieceRules& rules, MarkupScanner& state,
                                     ColouringPass& pass, char* out) {
    const bool utf8 = rules.unitRule != writer_units::UnitRule::SingleByte;
    return writer_units::WithFragmentSink(
        rules, state, pass, out,
        [&](writer_units::UnitScanner<writer_units::FragmentSink>& units,
            writer_units::FragmentSink& sink) {
            writer_units::FinishScan(units, pass, utf8);
            sink.End();
        });
}
