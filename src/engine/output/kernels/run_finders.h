// The run finders over a lane type L (Sse2Lanes, Avx2Lanes): one algorithm, built by each
// level for its own lanes. Included inside a level's namespace after the lane types and
// byte_loops.h; it includes nothing itself.

// The whitespace bytes among a lane's.
template <class L>
inline typename L::Vector SpaceBytes(typename L::Vector v) {
    typename L::Vector space = L::Equal(v, L::Splat(kSpaceBytes[0]));
    for (unsigned i = 1; i < sizeof kSpaceBytes; ++i) {
        space = L::Or(space, L::Equal(v, L::Splat(kSpaceBytes[i])));
    }
    return space;
}

// The bytes of v from first to first + span, by an unsigned comparison.
template <class L>
inline typename L::Vector InRange(typename L::Vector v, typename L::Vector first,
                                  typename L::Vector span) {
    const typename L::Vector offset = L::Sub(v, first);
    return L::Equal(L::Min(offset, span), offset);
}

// The bytes of v below 0xC0 that are from 0x80 up, continuations: the signed bytes below -64.
template <class L>
inline typename L::Vector Continuations(typename L::Vector v) {
    return L::Greater(L::Splat(0xC0), v);
}

// The bits below bit `at` of a lane's mask.
template <class L>
inline typename L::Mask BitsBelow(unsigned at) {
    return typename L::Mask((typename L::Mask(1) << at) - 1);
}
template <class L>
inline constexpr typename L::Mask kAllBits =
    typename L::Mask(~typename L::Mask(0) >> (8 * sizeof(typename L::Mask) - L::kWidth));

// Plain ASCII a lane at a time, then the narrower lanes (Rest), then the byte loop.
template <class L, class... Rest>
std::size_t PlainRunBy(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    std::size_t n = 0;
    for (; n + L::kWidth <= length; n += L::kWidth) {
        const typename L::Vector v = L::Load(p + n);
        typename L::Vector stop =
            L::Or(L::Equal(v, L::Splat('<')), L::Equal(v, L::Splat('&')));
        if (ignoreSpaces) stop = L::Or(stop, SpaceBytes<L>(v));
        // The top bit of a byte from 0x80 up is its own stop mark.
        const typename L::Mask mask = L::Bits(L::Or(stop, v));
        if (mask) return n + std::size_t(__builtin_ctz(mask));
    }
    if constexpr (sizeof...(Rest) > 0) {
        return n + PlainRunBy<Rest...>(p + n, length - n, ignoreSpaces);
    } else {
        return n + ScalarRun(p + n, length - n, ignoreSpaces);
    }
}

// A lane of bytes as the simple-character finders see them, a bit a byte: the stops, the
// bytes equal to stops.first and to stops.second, the leads of simple pairs (whose next
// byte, the one past the lane for the last, is a continuation), and the bytes from 0x80 up.
template <class L>
struct SimpleBlock {
    typename L::Mask stops;
    typename L::Mask pairs;
    typename L::Mask high;
};

template <class L>
inline SimpleBlock<L> LookAtSimpleBlock(const unsigned char* p, const RunStops& stops) {
    const typename L::Vector v = L::Load(p);
    const typename L::Vector next = L::Load(p + 1);
    typename L::Vector stop = L::Or(L::Equal(v, L::Splat(stops.first)),
                                    L::Equal(v, L::Splat(stops.second)));
    if (stops.ignoreSpaces) stop = L::Or(stop, SpaceBytes<L>(v));
    const typename L::Vector lead = InRange<L>(v, L::Splat(0xC2), L::Splat(0xCB - 0xC2));
    return SimpleBlock<L>{L::Bits(stop), L::Bits(L::And(lead, Continuations<L>(next))),
                          L::Bits(v)};
}

// The simple-character finders look at a lane and the lane one byte on: a lead byte from
// 0xC2 to 0xCB whose next byte is a continuation starts a pair, and a byte from 0x80 up that
// is neither such a lead nor the continuation of one ends the run, as a stop byte does. A
// pair may straddle two lanes: `carry` marks the next lane's first byte as taken.
// Up to `blocks` lanes from p, which must have one byte more behind them: true when a lane
// ends the run, with its length in `length`; false when none does, with `carry` set when a
// pair straddles the end of the last. units receives the characters looked at.
template <class L>
inline bool SimpleBlocks(const unsigned char* p, std::size_t blocks, const RunStops& stops,
                         std::size_t& length, std::size_t& units, unsigned& carry) {
    using Mask = typename L::Mask;
    std::size_t count = 0;
    Mask carried = 0;
    for (std::size_t n = 0; n < L::kWidth * blocks; n += L::kWidth) {
        const SimpleBlock<L> block = LookAtSimpleBlock<L>(p + n, stops);
        const Mask continuations = Mask((block.pairs << 1) | carried) & kAllBits<L>;
        const Mask bad = block.stops | (block.high & ~(block.pairs | continuations));
        if (bad) {
            const unsigned at = unsigned(__builtin_ctz(bad));
            units = count + at - L::CountBits(continuations & BitsBelow<L>(at));
            length = n + at;
            carry = 0;
            return true;
        }
        count += L::kWidth - L::CountBits(continuations);
        carried = block.pairs >> (L::kWidth - 1);
    }
    units = count;
    carry = unsigned(carried);
    return false;
}

// Simple characters a lane at a time, then the narrower lanes (Rest), then the byte loop.
template <class L, class... Rest>
std::size_t SimpleRunBy(const unsigned char* p, std::size_t length, const RunStops& stops,
                        std::size_t& units) {
    std::size_t n = 0;
    std::size_t count = 0;
    if (length >= L::kWidth + 1) {
        std::size_t run = 0;
        unsigned carry = 0;
        const std::size_t blocks = (length - 1) / L::kWidth;
        if (SimpleBlocks<L>(p, blocks, stops, run, units, carry)) return run;
        n = L::kWidth * blocks + carry;
        count = units;
    }
    std::size_t rest = 0;
    if constexpr (sizeof...(Rest) > 0) {
        n += SimpleRunBy<Rest...>(p + n, length - n, stops, rest);
    } else {
        n += ScalarSimpleRun(p + n, length - n, stops, rest);
    }
    units = count + rest;
    return n;
}

// Most runs in prose are short, ended by a tag, an entity or a character of another script
// within a few bytes: their first lanes (of L) are looked at first, and only a run longer
// than those goes on with the level's finder, Full.
template <class L, std::size_t (*Full)(const unsigned char*, std::size_t, const RunStops&,
                                       std::size_t&)>
std::size_t ShortSimpleRunBy(const unsigned char* p, std::size_t length, const RunStops& stops,
                             std::size_t& units) {
    constexpr std::size_t kInlineBlocks = 64 / L::kWidth;
    if (length >= L::kWidth * kInlineBlocks + 1) {
        std::size_t run = 0;
        unsigned carry = 0;
        if (SimpleBlocks<L>(p, kInlineBlocks, stops, run, units, carry)) return run;
        // The continuation of a pair cut by the last lane was counted with its lead.
        const std::size_t taken = L::kWidth * kInlineBlocks + carry;
        std::size_t more = 0;
        const std::size_t rest = Full(p + taken, length - taken, stops, more);
        units += more;
        return taken + rest;
    }
    return Full(p, length, stops, units);
}
