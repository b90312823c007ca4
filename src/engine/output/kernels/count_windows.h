// The counting pass's windows of 64 bytes over a lane type L (Sse2Lanes, Avx2Lanes): one
// algorithm, built by each level for its own lanes. Included inside a level's namespace after
// the lane types and run_finders.h; it includes nothing itself.

// The bits below bit `count`, count from 0 to 64.
inline std::uint64_t LowBits(unsigned count) {
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

inline unsigned LowestBit(std::uint64_t x) { return unsigned(__builtin_ctzll(x)); }
inline unsigned HighestBit(std::uint64_t x) { return 63u - unsigned(__builtin_clzll(x)); }

// Sixty-four bytes as masks of one bit a byte (bit i for p[i]).
struct WindowBytes {
    std::uint64_t high;          // 0x80 and up
    std::uint64_t continuation;  // 0x80..0xBF
    std::uint64_t threeUp;       // 0xE0 and up: a lead of three bytes or more
    std::uint64_t fourUp;        // 0xF0 and up
    std::uint64_t quiet;         // leads in the rules' quiet ranges
    std::uint64_t opener;        // the rules' tag opener and close
    std::uint64_t close;
    std::uint64_t amp;           // "&" and ";", under the HTML rules
    std::uint64_t semicolon;
    std::uint64_t space;         // the whitespace bytes, with Ignore Whitespace
    std::uint64_t stop;          // the rules' other markup openers ("&", ESC)
    std::uint64_t code;          // formatting codes, under the rules with codes
    std::uint64_t inside;        // PrefixParity(opener | close): after an odd number of them
};


// The formatting codes among a lane's bytes: 0-9, and a-f, k-o, r in either case, which
// setting bit 5 makes lower case (and no other byte into one of them).
template <class L>
inline typename L::Vector FormattingCodes(typename L::Vector v) {
    const auto in = [](typename L::Vector x, char first, char span) {
        return InRange<L>(x, L::Splat(first), L::Splat(span));
    };
    const typename L::Vector lower = L::Or(v, L::Splat(0x20));
    return L::Or(L::Or(in(v, '0', 9), in(lower, 'a', 5)),
                 L::Or(in(lower, 'k', 4), L::Equal(lower, L::Splat('r'))));
}

// A mask of a lane at lane `block` of the window.
template <class L>
inline std::uint64_t WindowBits(typename L::Vector m, unsigned block) {
    return std::uint64_t(L::Bits(m)) << (L::kWidth * block);
}

template <class L>
[[gnu::always_inline]] inline WindowBytes LookAtWindow(const unsigned char* p,
                                                       const CountRules& rules) {
    using V = typename L::Vector;
    WindowBytes w{};
    for (unsigned block = 0; block < 64 / L::kWidth; ++block) {
        const V v = L::Load(p + L::kWidth * block);
        // Bits 6, 5 and 4 of each byte, moved up to bit 7 by doubling: 0x80..0xBF have bit 7
        // without bit 6, the leads from 0xE0 up bits 7 to 5, from 0xF0 up bits 7 to 4.
        const V six = L::Add(v, v);
        const V five = L::Add(six, six);
        const V four = L::Add(five, five);
        w.high |= WindowBits<L>(v, block);
        w.continuation |= WindowBits<L>(L::AndNot(six, v), block);
        w.threeUp |= WindowBits<L>(L::And(six, five), block);
        w.fourUp |= WindowBits<L>(L::And(L::And(six, five), four), block);
        V quiet = L::Zero();
        for (int range = 0; range < 3; ++range) {
            quiet = L::Or(quiet, InRange<L>(v, L::Splat(rules.quietFirst[range]),
                                            L::Splat(rules.quietSpan[range])));
        }
        w.quiet |= WindowBits<L>(quiet, block);
        if (rules.tagOpener != 0) {
            w.opener |= WindowBits<L>(L::Equal(v, L::Splat(rules.tagOpener)), block);
            w.close |= WindowBits<L>(L::Equal(v, L::Splat(rules.tagClose)), block);
        }
        if (rules.entities) {
            w.amp |= WindowBits<L>(L::Equal(v, L::Splat('&')), block);
            w.semicolon |= WindowBits<L>(L::Equal(v, L::Splat(';')), block);
        }
        if (rules.markupStops) {
            w.stop |= WindowBits<L>(L::Or(L::Equal(v, L::Splat(rules.stops.first)),
                                          L::Equal(v, L::Splat(rules.stops.second))),
                                    block);
        }
        if (rules.codes) w.code |= WindowBits<L>(FormattingCodes<L>(v), block);
        if (rules.stops.ignoreSpaces) w.space |= WindowBits<L>(SpaceBytes<L>(v), block);
    }
    w.threeUp &= w.high;
    w.fourUp &= w.high;
    w.inside = L::PrefixParity(w.opener | w.close);
    return w;
}

inline WindowReading ReadWindow(const WindowBytes& w, const CountRules& rules) {
    unsigned stop = 64;
    unsigned cut = 64;
    // A tag runs from an opener outside a tag to the next close. While openers and closes take
    // turns, the bytes inside are those after an odd number of them; the first one out of
    // turn ends the reading: an opener inside a tag, at the tag it is in, or a close outside
    // one, which is a character (of an entity, if one holds it, below).
    std::uint64_t tagBytes = 0;
    std::uint64_t tagStarts = 0;
    unsigned looseClose = 64;
    if (rules.tagOpener != 0) {
        const std::uint64_t inside = w.inside;
        tagStarts = w.opener & inside;
        tagBytes = inside | w.close;
        const std::uint64_t inner = w.opener & ~inside;
        const std::uint64_t loose = w.close & inside;
        if (inner | loose) {
            const unsigned at = LowestBit(inner | loose);
            if ((inner >> at) & 1) {
                stop = HighestBit(tagStarts & LowBits(at));
            } else {
                stop = at;
                looseClose = at;
            }
        }
        // (Without a tag start, the parity comes from a close out of turn, which stops the
        // reading before.)
        if ((inside >> 63) && tagStarts) cut = HighestBit(tagStarts);
    }
    // An entity runs from an "&" outside tags to the next ";": adding the "&"s to the bytes
    // that are not ";" carries from each "&" up to its ";", so the carries mark its bytes
    // after the "&", and an "&" reached by a carry is one inside an entity. A carry out of
    // the top is an entity that goes on past the window.
    std::uint64_t entityBytes = 0;
    std::uint64_t entityStarts = 0;
    if (rules.entities) {
        const std::uint64_t amps = w.amp & ~tagBytes;
        const std::uint64_t others = ~w.semicolon;
        unsigned long long sum = 0;
        const bool open = __builtin_uaddll_overflow(others, amps, &sum);
        const std::uint64_t carried = sum ^ others ^ amps;
        entityStarts = amps & ~carried;
        entityBytes = carried | amps;
        // Bit i of run: the carries reach from i over 16 bytes, past the 15 characters after
        // the "&" that an entity ends at. Those, a byte from 0x80 up and a tag inside an
        // entity, are the scanner's, from the entity's "&" on.
        std::uint64_t run = carried & (carried >> 1);
        run &= run >> 2;
        run &= run >> 4;
        run &= run >> 8;
        std::uint64_t scanners = (entityBytes & (tagBytes | w.high)) | run;
        if (looseClose < 64 && ((entityBytes >> looseClose) & 1)) scanners |= std::uint64_t(1) << looseClose;
        if (scanners) {
            const unsigned at = HighestBit(entityStarts & LowBits(LowestBit(scanners) + 1));
            stop = at < stop ? at : stop;
        }
        if (open) {
            const unsigned at = HighestBit(entityStarts);
            cut = at < cut ? at : cut;
        }
    }
    // Outside tags and entities, each lead claims the continuations its length needs. A lead
    // short of them, a continuation no lead claims and another markup opener are the
    // scanner's; a character that goes on past the window is the next window's.
    const std::uint64_t text = ~(tagBytes | entityBytes);
    // Under the rules with codes, an "&" and the code after it are markup, taken as a tag
    // is, and an "&" before anything else is a character of its own. One at the last byte
    // waits for the next window, which sees what follows it.
    std::uint64_t codeStarts = 0;
    std::uint64_t codeBytes = 0;
    std::uint64_t ampUnits = 0;
    std::uint64_t stops = w.stop & text;
    if (rules.codes) {
        codeStarts = stops & (w.code >> 1);
        codeBytes = codeStarts | codeStarts << 1;
        ampUnits = stops & ~codeStarts & ~(std::uint64_t(1) << 63);
        if (stops >> 63) cut = 63 < cut ? 63 : cut;
        stops = 0;
    }
    const std::uint64_t leads = w.high & ~w.continuation & text;
    const std::uint64_t three = leads & w.threeUp;
    const std::uint64_t four = leads & w.fourUp;
    const std::uint64_t claimed = leads << 1 | three << 2 | four << 3;
    const std::uint64_t across =
        (leads & (std::uint64_t(1) << 63)) | (three & (std::uint64_t(3) << 62)) |
        (four & (std::uint64_t(7) << 61));
    const std::uint64_t shortLeads =
        ((leads & ~(w.continuation >> 1)) | (three & ~(w.continuation >> 2)) |
         (four & ~(w.continuation >> 3))) &
        ~across;
    const std::uint64_t scanners =
        shortLeads | (w.continuation & text & ~claimed) | stops;
    if (scanners) {
        const unsigned at = LowestBit(scanners);
        stop = at < stop ? at : stop;
    }
    if (across) {
        const unsigned at = LowestBit(across);
        cut = at < cut ? at : cut;
    }
    const std::uint64_t spaces = w.space & text;
    WindowReading reading{};
    reading.units = (text & ~w.continuation & ~spaces & ~w.stop & ~codeBytes) | ampUnits;
    reading.entities = entityStarts;
    reading.tags = tagStarts | codeStarts;
    reading.spaces = spaces;
    reading.looked = leads & ~w.quiet;
    reading.limit = stop < cut ? stop : cut;
    reading.scannerAtLimit = stop < 64 && stop <= cut;
    return reading;
}


// Whether the multi-byte character whose lead is at c (its continuations checked, c[0..3]
// readable) is well formed, with its code point. It is worked out for every length at once,
// with no branch on the length.
inline bool WellFormed(const unsigned char* c, std::int32_t& cpOut) {
    const std::uint32_t lead = c[0];
    const std::uint32_t b1 = c[1] & 0x3Fu;
    const std::uint32_t b2 = c[2] & 0x3Fu;
    const std::uint32_t b3 = c[3] & 0x3Fu;
    const std::uint32_t two = (lead & 0x1Fu) << 6 | b1;
    const std::uint32_t three = (lead & 0x0Fu) << 12 | b1 << 6 | b2;
    const std::uint32_t four = (lead & 0x07u) << 18 | b1 << 12 | b2 << 6 | b3;
    const std::uint32_t cp = lead < 0xE0 ? two : lead < 0xF0 ? three : four;
    const std::uint32_t least = lead < 0xE0 ? 0x80u : lead < 0xF0 ? 0x800u : 0x10000u;
    cpOut = std::int32_t(cp);
    return lead <= 0xF4 && cp >= least && cp <= 0x10FFFF && (cp & 0x1FF800u) != 0xD800u;
}

// The code point of a character the windows took, whole and well formed, at c.
inline std::int32_t TakenCodePoint(const unsigned char* c) {
    const unsigned char lead = c[0];
    if (lead < 0x80) return lead;
    return CodePointOf(c, lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4);
}

// Whether the windows took a tag or a formatting code at c, where c[1] is in the window.
inline bool MarkupAt(const CountRules& rules, const unsigned char* c) {
    return (rules.tagOpener != 0 && *c == rules.tagOpener) ||
           (rules.codes && *c == '&' && IsFormattingCode(c[1]));
}

// The code point of the cluster that the unit, entity, tag or ignored whitespace the windows
// took at c leaves open, or -1.
inline std::int32_t OpenAfter(const CountRules& rules, const unsigned char* c) {
    const unsigned char lead = *c;
    if (!rules.grapheme || IsSpaceByte(lead) || (rules.entities && lead == '&') ||
        MarkupAt(rules, c)) {
        return -1;
    }
    return TakenCodePoint(c);
}

// The cluster that the character at `at` (which does not stand apart) joins or opens, taken
// by the grapheme rules as the scanner asks them, from `before` (the code point of the
// cluster open before it with the rules at rest, or -1), up to the next character that
// starts with the rules at rest again and stands apart or is simple, or up to a tag, an
// entity or ignored whitespace. Returns where that is, and in joined the characters that
// joined a cluster before them; kPastLimit when the cluster reaches `limit`, and 0 when it
// holds a character that is not well formed, which the scanner then takes.
constexpr unsigned kPastLimit = 65;
inline unsigned TakeCluster(const CountRules& rules, const unsigned char* base,
                            const WindowReading& reading, unsigned at, unsigned limit,
                            std::int32_t before, unsigned& joined) {
    std::int32_t state = 0;
    std::int32_t last = before;
    bool lastApart = true;  // last is below U+0300 or stands apart: the rules are at rest before `at`
    unsigned count = 0;
    for (unsigned q = at;;) {
        if (q >= limit) return kPastLimit;
        if (!((reading.units >> q) & 1)) {
            joined += count;
            return q;
        }
        const unsigned char* c = base + q;
        const unsigned char lead = *c;
        std::int32_t cp = lead;
        // Simple characters and those of the quiet ranges stand apart or are below U+0300.
        bool apart = true;
        if ((reading.looked >> q) & 1) {
            if (!WellFormed(c, cp)) return 0;
            apart = StandsApart(cp);
        } else if (lead >= 0x80) {
            cp = TakenCodePoint(c);
        }
        if (q > at && apart && (last < 0 || (state == 0 && lastApart))) {
            joined += count;
            return q;
        }
        // Joins() of the scanner: whitespace and an "&" that could have opened a code never
        // join, and two code points below U+0300 always break.
        const bool joins = last >= 0 && !IsSpaceByte(lead) && !(rules.codes && lead == '&') &&
                           !(cp < 0x300 && last < 0x300) && !GraphemeBreak(last, cp, &state);
        if (joins) {
            ++count;
        } else {
            state = 0;
        }
        last = IsSpaceByte(lead) ? -1 : cp;
        lastApart = apart;
        q += lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    }
}

// The clusters the windows took last on this thread, so that text that repeats the same
// marks, flags and joined emoji walks each once: a cluster is the same where the code point
// open before it, the bytes it was read from and the window's units among them are. Each
// thread has its own, so no thread waits for another or sees a slot half written.
struct KnownCluster {
    unsigned char bytes[32];  // from the cluster's first character on; those past `read` unused
    std::uint64_t units;      // the window's units from the first character on
    // What it was taken from and what came of it, in one word that one load reads: the code
    // point open before it (bits 0-31), whether the rules had formatting codes (32), a mark
    // that the slot is filled (33), then the bytes the walk looked at (40-47, 1..32), its
    // length from its first character to where the walk stopped (48-55) and the characters
    // that joined (56-63).
    std::uint64_t word;
};
constexpr int kKnownClusterBits = 6;
thread_local KnownCluster knownClusters[1 << kKnownClusterBits];

// The low bits of a known cluster's word: what a cluster must have been taken from.
constexpr std::uint64_t kKnownFrom = (std::uint64_t(1) << 34) - 1;
inline std::uint64_t KnownFrom(std::int32_t before, bool codes) {
    return std::uint64_t(std::uint32_t(before)) | std::uint64_t(codes) << 32 | std::uint64_t(1) << 33;
}

inline KnownCluster& KnownClusterSlot(const unsigned char* c, std::int32_t before) {
    std::uint32_t first = 0;
    std::memcpy(&first, c, sizeof first);
    const std::uint64_t key = std::uint64_t(first) << 22 ^ std::uint64_t(std::uint32_t(before + 1));
    return knownClusters[(key * 0x9E3779B97F4A7C15ull) >> (64 - kKnownClusterBits)];
}

// Whether the first `count` bytes (1..32) at p and at known agree.
template <class L>
inline bool SameBytes(const unsigned char* p, const unsigned char* known, unsigned count) {
    typename L::Vector differ = L::Zero();
    for (unsigned at = 0; at < 32; at += L::kWidth) {
        differ = L::Or(differ, L::And(L::Xor(L::Load(p + at), L::Load(known + at)),
                                      L::Load(known_walks::kKeep + 32 - count + at)));
    }
    return L::AllZero(differ);
}

// TakeCluster() through the clusters known on this thread, where 32 bytes from `at` on are
// in the text.
template <class L>
inline unsigned TakeKnownCluster(const CountRules& rules, const unsigned char* base,
                                 const WindowReading& reading, unsigned at, unsigned limit,
                                 std::int32_t before, unsigned& joined) {
    const unsigned char* c = base + at;
    KnownCluster& known = KnownClusterSlot(c, before);
    const std::uint64_t units = reading.units >> at;
    const std::uint64_t word = known.word;
    const unsigned read = unsigned(word >> 40) & 0xFF;
    if ((word & kKnownFrom) == KnownFrom(before, rules.codes) &&
        SameBytes<L>(c, known.bytes, read)) {
        const unsigned length = unsigned(word >> 48) & 0xFF;
        const unsigned to = at + length;
        if (to < limit) {
            if (((units ^ known.units) & LowBits(length + 1u)) == 0) {
                joined += unsigned(word >> 56);
                return to;
            }
        } else if (((units ^ known.units) & LowBits(limit - at)) == 0) {
            // The walk would go the known way up to the limit, which it reaches before the
            // cluster ends: a cluster that goes on past the window.
            return kPastLimit;
        }
    }
    unsigned walked = 0;
    const unsigned to = TakeCluster(rules, base, reading, at, limit, before, walked);
    joined += walked;
    if (to == 0 || to == kPastLimit) return to;
    // The walk looked at each character up to where it stopped, and at the one there when
    // that is a unit.
    const unsigned char stop = base[to];
    const unsigned last = (reading.units >> to) & 1
                              ? (stop < 0x80 ? 1u : stop < 0xE0 ? 2u : stop < 0xF0 ? 3u : 4u)
                              : 0u;
    const unsigned taken = to - at + last;
    if (taken > 32) return to;
    std::memcpy(known.bytes, c, sizeof known.bytes);
    known.units = units;
    known.word = KnownFrom(before, rules.codes) | std::uint64_t(taken) << 40 |
                 std::uint64_t(to - at) << 48 | std::uint64_t(walked) << 56;
    return to;
}

// The reading of the last window, which the counting pass goes on from when it comes back
// to the windows within it after the scanner took a character that joins or does not stand

// A place in no window.
constexpr unsigned kNowhere = 66;

// The common case by windows of 64 bytes, whose masks do not wait for the characters before
// them: the units, entities, tags and ignored whitespace of a window are counted from its
// masks, and only multi-byte characters that are not simple are looked at one by one. Stops
// before what needs the caller's loop (the scanner's rules, a character that does not stand
// apart, or fewer than kWindowReach bytes); open, entityEnded and last as CountCommonCase
// keeps them.
template <class L>
inline const unsigned char* CountWindowsAt(const CountRules& rulesIn, WindowMemo& memo,
                                           const unsigned char* p, const unsigned char* end,
                                           long long& unitsOut, std::int32_t& openOut,
                                           bool& endedOut, int& lastOut) {
    // Locals, so that no store through the references makes the compiler read the rules
    // again.
    const CountRules rules = rulesIn;
    long long units = unitsOut;
    // The first bytes of the last unit, entity, tag or ignored whitespace taken, and of the
    // last of them that is not ignored whitespace.
    const unsigned char* lastTaken = nullptr;
    const unsigned char* lastMarked = nullptr;
    // The reading in locals too, stored back to the memo when the windows stop.
    const unsigned char* base = memo.base;
    WindowReading reading = memo.reading;
    // Only where the windows start may the last reading go on: further on, each window
    // starts where the one before ended its reading.
    bool resumed = base != nullptr && p > base && p < base + reading.limit;
    for (;; resumed = false) {
        unsigned from = 0;
        if (resumed) {
            from = unsigned(p - base);
        } else {
            if (end - p < kWindowReach) break;
            base = p;
            reading = ReadWindow(LookAtWindow<L>(p, rules), rules);
        }
        unsigned limit = reading.limit;
        bool scanner = reading.scannerAtLimit;
        unsigned joined = 0;
        std::uint64_t look = reading.looked & LowBits(limit) & ~LowBits(from);
        // The last character looked at that stands apart, whose code point a cluster right
        // after it (a skin tone, a joiner) is taken from.
        unsigned apartAt = kNowhere;
        std::int32_t apartCp = 0;
        while (look) {
            const unsigned at = LowestBit(look);
            std::int32_t cp = 0;
            const bool wellFormed = WellFormed(base + at, cp);
            if (wellFormed && (!rules.grapheme || StandsApart(cp))) {
                apartAt = at;
                apartCp = cp;
                look &= look - 1;
                continue;
            }
            // A character that joins or does not stand apart: its cluster is taken here
            // when it ends in the window, from what the last thing taken left open.
            unsigned to = 0;
            if (wellFormed) {
                const std::uint64_t before =
                    (reading.units | reading.entities | reading.tags | reading.spaces) &
                    LowBits(at) & ~LowBits(from);
                const unsigned previousAt = before ? HighestBit(before) : 64;
                const unsigned char* previous = before ? base + previousAt : lastTaken;
                const std::int32_t open = previousAt == apartAt ? apartCp
                                          : previous == nullptr ? openOut
                                                                : OpenAfter(rules, previous);
                to = end - (base + at) >= 32
                         ? TakeKnownCluster<L>(rules, base, reading, at, limit, open, joined)
                         : TakeCluster(rules, base, reading, at, limit, open, joined);
            }
            if (to == kPastLimit && !scanner && at > from) {
                // The next window starts with the cluster.
                limit = at;
                break;
            }
            if (to == 0 || to == kPastLimit) {
                // The scanner takes a character that is not well formed as bytes of their
                // own, which the reading took for one character: it holds only up to here.
                if (to == 0) reading.limit = at;
                limit = at;
                scanner = true;
                break;
            }
            look &= ~LowBits(to);
        }
        const std::uint64_t range = LowBits(limit) & ~LowBits(from);
        const std::uint64_t marked = (reading.units | reading.entities | reading.tags) & range;
        const std::uint64_t taken = marked | (reading.spaces & range);
        units += CountBits64((reading.units | reading.entities) & range) - joined;
        if (marked) lastMarked = base + HighestBit(marked);
        if (taken) lastTaken = base + HighestBit(taken);
        p = base + limit;
        if (scanner || limit == from) break;
    }
    // Field by field: a copy of the whole reading would be read back 16 bytes at a time from
    // the fields just stored, which the processor cannot forward and waits for.
    memo.base = base;
    memo.reading.units = reading.units;
    memo.reading.entities = reading.entities;
    memo.reading.tags = reading.tags;
    memo.reading.spaces = reading.spaces;
    memo.reading.looked = reading.looked;
    memo.reading.limit = reading.limit;
    memo.reading.scannerAtLimit = reading.scannerAtLimit;
    if (lastTaken != nullptr) {
        const unsigned char lead = *lastTaken;
        const bool entity = rules.entities && lead == '&';
        if (lastMarked != nullptr) {
            lastOut = MarkupAt(rules, lastMarked) ? int(AfterMarkup) : int(AfterUnit);
        }
        if (lastTaken != lastMarked) lastOut = AfterIgnoredSpace(lastOut);
        endedOut = lastTaken == lastMarked && entity;
        openOut = OpenAfter(rules, lastTaken);
    }
    unitsOut = units;
    return p;
}
