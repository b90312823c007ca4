// The byte loops: the whole of the scalar level, and the tails that the other levels leave
// to it. Included inside a level's namespace (kernels/scalar.cpp, sse2.cpp, avx2.cpp), after
// output/plain_run.h, output/byte_classes.h and output/byte_lookups.h; it includes nothing itself.

inline bool PlainAscii(unsigned char c, bool ignoreSpaces) {
    if (c >= 0x80 || c == '<' || c == '&') return false;
    return !(ignoreSpaces && IsSpaceByte(c));
}

inline std::size_t ScalarRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    std::size_t n = 0;
    while (n < length && PlainAscii(p[n], ignoreSpaces)) ++n;
    return n;
}

inline bool SimpleLeadByte(unsigned char c) { return c >= 0xC2 && c <= 0xCB; }
inline bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

inline std::size_t ScalarSimpleRun(const unsigned char* p, std::size_t length,
                                   const RunStops& stops, std::size_t& units) {
    std::size_t n = 0;
    std::size_t count = 0;
    while (n < length) {
        const unsigned char c = p[n];
        if (c < 0x80) {
            if (c == stops.first || c == stops.second) break;
            if (stops.ignoreSpaces && IsSpaceByte(c)) break;
            n += 1;
        } else if (SimpleLeadByte(c) && n + 1 < length && Continuation(p[n + 1])) {
            n += 2;
        } else {
            break;
        }
        ++count;
    }
    units = count;
    return n;
}
