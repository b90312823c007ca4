// The colouring pass at the scalar level, and the end of a pass, which every build has.
// Included once, at the end of the build's colouring file (kernels/colouring_x86_64.cpp or
// colouring_portable.cpp); it includes nothing itself.

namespace kernels {

std::size_t ScalarUnitRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                          bool apartOnly, bool& ascii) {
    return writer_units::UnitRunLength<ByteLookups>(p, length, ByteLookups::RunTestsOf(stops),
                                                    apartOnly, ascii);
}

std::size_t ScalarColourPiece(const PieceRules& rules, MarkupScanner& scanner, ColouringPass& pass,
                              const unsigned char* piece, std::size_t length, char* out) {
    return writer_units::ColourPieceBy<ByteLookups>(rules, scanner, pass, piece, length, out);
}

}  // namespace kernels

std::size_t FinishColouring(const PieceRules& rules, MarkupScanner& scanner, ColouringPass& pass,
                            char* out) {
    return FinishColouringBy(rules, scanner, pass, out);
}
