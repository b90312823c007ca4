// The colouring pass's lookups over a 16-byte lane type L (Sse2Lanes), which the SSE2 and
// AVX2 levels share: the ends of markup, the blocks of a run of units, and the bytes of a
// kept cluster walk. Included inside a
// level's namespace after the lane types, run_finders.h and markup_lookups.h; it includes
// nothing itself.

template <class L>
struct UnitLookups {
    static_assert(L::kWidth == 16);
    static constexpr bool kBlocks = true;

    // The stops of a run and the leads that stand apart, each spread over a lane once for
    // many blocks: the loop of short runs would otherwise spread them again for every run.
    // Lead bytes, besides those of the simple pairs, of characters that the runs take in
    // blocks: two-byte leads from twoFirst to twoFirst + twoSpan and three-byte leads
    // likewise, each range one whose every continuation makes a well-formed character. A
    // range that starts at 0x80 (never a lead) is empty.
    struct RunTests {
        RunStops stops;
        typename L::Vector first;
        typename L::Vector second;
        typename L::Vector twoFirst;
        typename L::Vector twoSpan;
        typename L::Vector threeFirst;
        typename L::Vector threeSpan;
        bool moreTwos;  // twoFirst is a range
        bool threes;    // and threeFirst
    };

    static RunTests RunTestsOf(const RunStops& stops) {
        static const ApartLeads leads = ApartLeadRanges();
        return RunTests{stops,
                        L::Splat(stops.first),
                        L::Splat(stops.second),
                        L::Splat(leads.twoFirst),
                        L::Splat(leads.twoSpan),
                        L::Splat(leads.threeFirst),
                        L::Splat(leads.threeSpan),
                        leads.twoFirst != 0x80,
                        leads.threeFirst != 0x80};
    }

    // The 16 bytes at p as the runs see them, with the two bytes after them read too: ends
    // marks the bytes that end a run (the stops, and the bytes from 0x80 up that are neither
    // the lead of a whole character of the leads that stand apart or a simple pair, nor one
    // of its continuations or of those carried in from the block before), high the bytes
    // from 0x80 up, and carry the continuations that the block's last characters carry into
    // the next.
    static UnitBlock LookAtUnitBlock(const unsigned char* p, const RunTests& tests,
                                     unsigned carried) {
        using V = typename L::Vector;
        const V v = L::Load(p);
        const V next = L::Load(p + 1);
        const V after = L::Load(p + 2);
        V stop = L::Or(L::Equal(v, tests.first), L::Equal(v, tests.second));
        if (tests.stops.ignoreSpaces) stop = L::Or(stop, SpaceBytes<L>(v));
        const V continued = Continuations<L>(next);
        V twos = InRange<L>(v, L::Splat(0xC2), L::Splat(0xCB - 0xC2));
        if (tests.moreTwos) twos = L::Or(twos, InRange<L>(v, tests.twoFirst, tests.twoSpan));
        const unsigned pairs = L::Bits(L::And(twos, continued));
        unsigned threes = 0;
        if (tests.threes) {
            const V twice = L::And(continued, Continuations<L>(after));
            threes = L::Bits(L::And(InRange<L>(v, tests.threeFirst, tests.threeSpan), twice));
        }
        const unsigned high = L::Bits(v);
        const unsigned continuations =
            ((pairs << 1) | (threes << 1) | (threes << 2) | carried) & 0xFFFFu;
        const unsigned ends = L::Bits(stop) | (high & ~(pairs | threes | continuations));
        const unsigned carry =
            ((pairs | threes) >> 15) | ((threes >> 14) & 1u) | ((threes >> 15) << 1);
        return UnitBlock{ends, high, carry};
    }

    // Whether the first `count` bytes (1..32) of p, with known_walks::kReach bytes at hand,
    // are the walk's.
    static bool SameBytes(const known_walks::Walk& walk, const unsigned char* p, unsigned count) {
        const unsigned low = L::Bits(L::Equal(L::Load(p), L::Load(walk.bytes)));
        const unsigned high = L::Bits(L::Equal(L::Load(p + 16), L::Load(walk.bytes + 16)));
        const std::uint32_t wanted = std::uint32_t((std::uint64_t(1) << count) - 1);
        return ((low | high << 16) & wanted) == wanted;
    }

    static const unsigned char* FindCloseByte(const unsigned char* p, const unsigned char* end,
                                              unsigned char close) {
        return FindCloseByteBy<L>(p, end, close);
    }
    static const unsigned char* FindFinalByte(const unsigned char* p, const unsigned char* end) {
        return FindFinalByteBy<L>(p, end);
    }
    static const unsigned char* AsciiEntityEnd(const unsigned char* p, const unsigned char* end) {
        return AsciiEntityEndBy<L>(p, end);
    }
};
