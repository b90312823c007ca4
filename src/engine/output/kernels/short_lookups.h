// The counting pass's lookups over the SSE2 level's 16-byte lanes, which the AVX2 level
// shares: markup is mostly short, and so are most runs in prose. Included inside a level's
// namespace after markup_lookups.h and the level's SimpleRun; it includes nothing itself.

inline const unsigned char* FindCloseByte(const unsigned char* p, const unsigned char* end,
                                          unsigned char close) {
    return FindCloseByteBy<Sse2Lanes>(p, end, close);
}
inline const unsigned char* AsciiEntityEnd(const unsigned char* p, const unsigned char* end) {
    return AsciiEntityEndBy<Sse2Lanes>(p, end);
}
inline std::size_t ShortSimpleRun(const unsigned char* p, std::size_t length,
                                  const RunStops& stops, std::size_t& units) {
    return ShortSimpleRunBy<Sse2Lanes, SimpleRun>(p, length, stops, units);
}
