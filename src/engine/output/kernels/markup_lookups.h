// The lookups for the ends of markup over a 16-byte lane type L (Sse2Lanes): a tag's close,
// an escape's final byte, the end of an entity of plain ASCII. Most markup is a few bytes
// long, so each looks at one lane first. Included inside a level's namespace after the lane
// types, byte_loops.h and run_finders.h; it includes nothing itself.

// The first `close` in [p, end), or null.
template <class L>
inline const unsigned char* FindCloseByteBy(const unsigned char* p, const unsigned char* end,
                                            unsigned char close) {
    static_assert(L::kWidth == 16);
    if (end - p >= 16) {
        const unsigned found = L::Bits(L::Equal(L::Load(p), L::Splat(close)));
        if (found) return p + __builtin_ctz(found);
        p += 16;
    }
    return ByteLookups::FindCloseByte(p, end, close);
}

// The first byte from 0x40 to 0x7E in [p, end), the final byte of an escape's parameters,
// or null.
template <class L>
inline const unsigned char* FindFinalByteBy(const unsigned char* p, const unsigned char* end) {
    static_assert(L::kWidth == 16);
    while (end - p >= 16) {
        const unsigned found =
            L::Bits(InRange<L>(L::Load(p), L::Splat(0x40), L::Splat(0x7E - 0x40)));
        if (found) return p + __builtin_ctz(found);
        p += 16;
    }
    return ByteLookups::FindFinalByte(p, end);
}

// Where an entity whose "&" is just before p ends, when its characters are ASCII: it ends
// after ";" or after its 15th character past the "&", whichever comes first. Null when that
// takes a look at each character: a byte from 0x80 up or a "<" comes first, or fewer than 16
// bytes are at hand.
template <class L>
inline const unsigned char* AsciiEntityEndBy(const unsigned char* p, const unsigned char* end) {
    static_assert(L::kWidth == 16);
    if (end - p < 16) return nullptr;
    const typename L::Vector v = L::Load(p);
    const typename L::Vector semicolons = L::Equal(v, L::Splat(';'));
    const typename L::Vector marks = L::Or(semicolons, L::Equal(v, L::Splat('<')));
    const unsigned found = L::Bits(L::Or(marks, v)) & 0x7FFFu;
    if (!found) return p + 15;
    const unsigned first = found & (0u - found);
    return first & L::Bits(semicolons) ? p + __builtin_ctz(found) + 1 : nullptr;
}
