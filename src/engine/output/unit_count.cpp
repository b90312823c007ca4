// The gradient writer's counting pass: the number of visible units of a text, by the same
// unit rules as the colouring pass, with a common case that goes by runs and stops.
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "output/gradient_writer.h"
#include "output/markup_scanner.h"
#include "output/plain_run.h"
#include "output/unit_scanner.h"

using namespace writer_units;

namespace {

// What ignored whitespace makes of the writer's last output.
constexpr int AfterIgnoredSpace(int last) {
    return last == AfterUnit ? AfterSpace : last == NothingYet ? OnlySpaceYet : last;
}

// The counting pass's sink: the units, and what the writer was handed last (a LastOutput),
// which a chunk that starts at a checkpoint needs.
struct CountingSink {
    static constexpr bool kWantsBytes = false;
    long long count = 0;
    int lastOutput = NothingYet;
    void Begin() {
        ++count;
        lastOutput = AfterUnit;
    }
    void Text(const unsigned char*, std::size_t) {}
    void Pass(const unsigned char*, std::size_t, bool markup) {
        lastOutput = markup ? int(AfterMarkup) : AfterIgnoredSpace(lastOutput);
    }
    void SimpleRun(const unsigned char* p, const unsigned char* end) {
        for (; p < end; p += *p < 0x80 ? 1 : 2) Begin();
    }
};

// What the counting pass's common case needs to know of the rules.
struct CountRules {
    RunStops stops;
    bool simd;
    bool avx2;
    bool grapheme;
    bool entities;             // "&" opens an entity (the HTML rules)
    unsigned char tagOpener;   // 0: no tags
    unsigned char tagClose;
    bool markupStops;          // stops.first and stops.second open markup the scanner takes
    bool codes;                // "&" and a formatting code after it are markup, which the
                               // windows take: "&" before anything else is a character
    // Three ranges of leads (first..first + span) whose characters are units of their own
    // once their continuations are there, under the unit rule in use.
    unsigned char quietFirst[3];
    unsigned char quietSpan[3];
};


#if defined(__x86_64__)
// The bits below bit `count`, count from 0 to 64.
inline std::uint64_t LowBits(unsigned count) {
    return count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
}

inline unsigned LowestBit(std::uint64_t x) { return unsigned(__builtin_ctzll(x)); }
inline unsigned HighestBit(std::uint64_t x) { return 63u - unsigned(__builtin_clzll(x)); }

// Bit i set when an odd number of the bits 0..i of x are.
inline std::uint64_t PrefixParity(std::uint64_t x) {
    x ^= x << 1;
    x ^= x << 2;
    x ^= x << 4;
    x ^= x << 8;
    x ^= x << 16;
    x ^= x << 32;
    return x;
}

// The bytes a window reads: its 64, and the three after them, as the code point of a
// character that ends at its last byte is read four bytes at a time.
constexpr std::ptrdiff_t kWindowReach = 67;

// The simple characters' leads, and under the grapheme rule the leads whose characters all
// stand apart; under the code point rule, every lead but those whose continuations are not
// all well formed.
void SetQuietLeads(CountRules& rules) {
    if (!rules.grapheme) {
        const unsigned char first[3] = {0xC2, 0xE1, 0xEE};
        const unsigned char span[3] = {0xDF - 0xC2, 0xEC - 0xE1, 0xEF - 0xEE};
        std::memcpy(rules.quietFirst, first, 3);
        std::memcpy(rules.quietSpan, span, 3);
        return;
    }
    const ApartLeads& apart = ApartLeadRanges();
    const unsigned char first[3] = {0xC2, apart.twoFirst, apart.threeFirst};
    const unsigned char span[3] = {0xCB - 0xC2, apart.twoSpan, apart.threeSpan};
    std::memcpy(rules.quietFirst, first, 3);
    std::memcpy(rules.quietSpan, span, 3);
}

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

// The bytes of v from first to first + span.
inline __m128i InRange(__m128i v, char first, char span) {
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(first));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(span)), offset);
}

// The formatting codes among 16 bytes: 0-9, and a-f, k-o, r in either case, which setting
// bit 5 makes lower case (and no other byte into one of them).
inline __m128i FormattingCodes(__m128i v) {
    const __m128i lower = _mm_or_si128(v, _mm_set1_epi8(0x20));
    return _mm_or_si128(_mm_or_si128(InRange(v, '0', 9), InRange(lower, 'a', 5)),
                        _mm_or_si128(InRange(lower, 'k', 4),
                                     _mm_cmpeq_epi8(lower, _mm_set1_epi8('r'))));
}

inline std::uint64_t Bits16(__m128i m, int block) {
    return std::uint64_t(unsigned(_mm_movemask_epi8(m))) << (16 * block);
}

inline WindowBytes LookAtWindow(const unsigned char* p, const CountRules& rules) {
    WindowBytes w{};
    for (int block = 0; block < 4; ++block) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * block));
        // Bits 6, 5 and 4 of each byte, moved up to bit 7 by doubling: 0x80..0xBF have bit 7
        // without bit 6, the leads from 0xE0 up bits 7 to 5, from 0xF0 up bits 7 to 4.
        const __m128i six = _mm_add_epi8(v, v);
        const __m128i five = _mm_add_epi8(six, six);
        const __m128i four = _mm_add_epi8(five, five);
        w.high |= Bits16(v, block);
        w.continuation |= Bits16(_mm_andnot_si128(six, v), block);
        w.threeUp |= Bits16(_mm_and_si128(six, five), block);
        w.fourUp |= Bits16(_mm_and_si128(_mm_and_si128(six, five), four), block);
        __m128i quiet = _mm_setzero_si128();
        for (int range = 0; range < 3; ++range) {
            const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(char(rules.quietFirst[range])));
            const __m128i span = _mm_set1_epi8(char(rules.quietSpan[range]));
            quiet = _mm_or_si128(quiet, _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset));
        }
        w.quiet |= Bits16(quiet, block);
        if (rules.tagOpener != 0) {
            w.opener |= Bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(rules.tagOpener))), block);
            w.close |= Bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(rules.tagClose))), block);
        }
        if (rules.entities) {
            w.amp |= Bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8('&')), block);
            w.semicolon |= Bits16(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')), block);
        }
        if (rules.markupStops) {
            w.stop |= Bits16(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(rules.stops.first))),
                                          _mm_cmpeq_epi8(v, _mm_set1_epi8(char(rules.stops.second)))),
                             block);
        }
        if (rules.codes) w.code |= Bits16(FormattingCodes(v), block);
        if (rules.stops.ignoreSpaces) {
            w.space |= Bits16(SpaceBytes16(v), block);
        }
    }
    w.threeUp &= w.high;
    w.fourUp &= w.high;
    w.inside = PrefixParity(w.opener | w.close);
    return w;
}

inline std::uint64_t Bits32(__m256i m, int half) __attribute__((target("avx2")));
inline std::uint64_t Bits32(__m256i m, int half) {
    return std::uint64_t(unsigned(_mm256_movemask_epi8(m))) << (32 * half);
}

[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i
InRangeAvx2(__m256i v, char first, char span) {
    const __m256i offset = _mm256_sub_epi8(v, _mm256_set1_epi8(first));
    return _mm256_cmpeq_epi8(_mm256_min_epu8(offset, _mm256_set1_epi8(span)), offset);
}

// The same at the AVX2 level, 32 bytes at a time.
[[gnu::always_inline]] inline __attribute__((target("avx2,pclmul"))) WindowBytes
LookAtWindowAvx2(const unsigned char* p, const CountRules& rules) {
    WindowBytes w{};
    for (int half = 0; half < 2; ++half) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * half));
        const __m256i six = _mm256_add_epi8(v, v);
        const __m256i five = _mm256_add_epi8(six, six);
        const __m256i four = _mm256_add_epi8(five, five);
        w.high |= Bits32(v, half);
        w.continuation |= Bits32(_mm256_andnot_si256(six, v), half);
        w.threeUp |= Bits32(_mm256_and_si256(six, five), half);
        w.fourUp |= Bits32(_mm256_and_si256(_mm256_and_si256(six, five), four), half);
        __m256i quiet = _mm256_setzero_si256();
        for (int range = 0; range < 3; ++range) {
            const __m256i offset =
                _mm256_sub_epi8(v, _mm256_set1_epi8(char(rules.quietFirst[range])));
            const __m256i span = _mm256_set1_epi8(char(rules.quietSpan[range]));
            quiet = _mm256_or_si256(quiet, _mm256_cmpeq_epi8(_mm256_min_epu8(offset, span), offset));
        }
        w.quiet |= Bits32(quiet, half);
        if (rules.tagOpener != 0) {
            w.opener |= Bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(rules.tagOpener))), half);
            w.close |= Bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(rules.tagClose))), half);
        }
        if (rules.entities) {
            w.amp |= Bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('&')), half);
            w.semicolon |= Bits32(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(';')), half);
        }
        if (rules.markupStops) {
            w.stop |= Bits32(
                _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(rules.stops.first))),
                                _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(rules.stops.second)))),
                half);
        }
        if (rules.codes) {
            const __m256i lower = _mm256_or_si256(v, _mm256_set1_epi8(0x20));
            w.code |= Bits32(_mm256_or_si256(_mm256_or_si256(InRangeAvx2(v, '0', 9),
                                                             InRangeAvx2(lower, 'a', 5)),
                                             _mm256_or_si256(InRangeAvx2(lower, 'k', 4),
                                                             _mm256_cmpeq_epi8(lower, _mm256_set1_epi8('r')))),
                             half);
        }
        if (rules.stops.ignoreSpaces) {
            w.space |= Bits32(SpaceBytes32(v), half);
        }
    }
    w.threeUp &= w.high;
    w.fourUp &= w.high;
    // The prefix parity as one carry-less product by all ones, which every processor with
    // AVX2 has.
    w.inside = std::uint64_t(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
        _mm_cvtsi64_si128(static_cast<long long>(w.opener | w.close)), _mm_set1_epi8(-1), 0)));
    return w;
}

// What a window's bytes hold, read from its start as the scanner would read them from there
// outside markup. The reading holds below `limit`: there the bytes need the scanner's own
// rules (a tag inside a tag, a close outside one, an entity that is long or holds a tag or
// UTF-8, a broken sequence, another markup opener), or a character, tag or entity goes on
// past the window and the next window starts with it.
struct WindowReading {
    std::uint64_t units;     // the first bytes of characters outside tags and entities
    std::uint64_t entities;  // the "&" that starts each entity
    std::uint64_t tags;      // the opener of each tag
    std::uint64_t spaces;    // ignored whitespace
    std::uint64_t looked;    // leads of multi-byte characters outside the quiet ranges
    unsigned limit;
    bool scannerAtLimit;     // whether what starts at limit is the scanner's, not the next window's
};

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

// A window's reading at the AVX2 level.
inline __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt,pclmul"))) WindowReading
ReadWindowAvx2(const unsigned char* p, const CountRules& rules) {
    return ReadWindow(LookAtWindowAvx2(p, rules), rules);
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

// Ones for the first `count` bytes (1..32) read at kKeep + 32 - count.
alignas(32) constexpr unsigned char kKeep[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Whether the first `count` bytes (1..32) at p and at known agree.
inline bool SameBytes(const unsigned char* p, const unsigned char* known, unsigned count) {
    const auto load = [](const unsigned char* q) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    };
    const __m128i low = _mm_and_si128(_mm_xor_si128(load(p), load(known)), load(kKeep + 32 - count));
    const __m128i high =
        _mm_and_si128(_mm_xor_si128(load(p + 16), load(known + 16)), load(kKeep + 48 - count));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(low, high), _mm_setzero_si128())) == 0xFFFF;
}

// The same at the AVX2 level, all 32 bytes at once.
inline __attribute__((target("avx2"))) bool SameBytesAvx2(const unsigned char* p,
                                                          const unsigned char* known,
                                                          unsigned count) {
    const __m256i text = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i held = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(known));
    const __m256i keep = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kKeep + 32 - count));
    return _mm256_testz_si256(_mm256_xor_si256(text, held), keep);
}

// TakeCluster() through the clusters known on this thread, where 32 bytes from `at` on are
// in the text.
template <bool kAvx2>
inline unsigned TakeKnownCluster(const CountRules& rules, const unsigned char* base,
                                 const WindowReading& reading, unsigned at, unsigned limit,
                                 std::int32_t before, unsigned& joined) {
    const unsigned char* c = base + at;
    KnownCluster& known = KnownClusterSlot(c, before);
    const std::uint64_t units = reading.units >> at;
    const std::uint64_t word = known.word;
    const unsigned read = unsigned(word >> 40) & 0xFF;
    if ((word & kKnownFrom) == KnownFrom(before, rules.codes) &&
        (kAvx2 ? SameBytesAvx2(c, known.bytes, read) : SameBytes(c, known.bytes, read))) {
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
// apart: the scanner leaves no tag or entity open there, so the reading still holds.
struct WindowMemo {
    const unsigned char* base = nullptr;
    WindowReading reading{};
};

// A place in no window.
constexpr unsigned kNowhere = 66;

// The common case by windows of 64 bytes, whose masks do not wait for the characters before
// them: the units, entities, tags and ignored whitespace of a window are counted from its
// masks, and only multi-byte characters that are not simple are looked at one by one. Stops
// before what needs the caller's loop (the scanner's rules, a character that does not stand
// apart, or fewer than kWindowReach bytes); open, entityEnded and last as CountCommonCase
// keeps them.
template <bool kAvx2>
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
            reading = kAvx2 ? ReadWindowAvx2(p, rules) : ReadWindow(LookAtWindow(p, rules), rules);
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
                         ? TakeKnownCluster<kAvx2>(rules, base, reading, at, limit, open, joined)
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

// The windows at each level, each with all of it inlined: at the AVX2 level, the window's
// reading then stays in registers, and the bit counts and searches are single instructions.
[[gnu::noinline]] const unsigned char* CountWindowsSse2(const CountRules& rules, WindowMemo& memo,
                                                       const unsigned char* p,
                                                       const unsigned char* end, long long& units,
                                                       std::int32_t& open, bool& ended, int& last) {
    return CountWindowsAt<false>(rules, memo, p, end, units, open, ended, last);
}
[[gnu::noinline, gnu::flatten]] __attribute__((target("avx2,bmi,bmi2,lzcnt,popcnt,pclmul")))
const unsigned char* CountWindowsAvx2(const CountRules& rules, WindowMemo& memo,
                                      const unsigned char* p, const unsigned char* end,
                                      long long& units, std::int32_t& open, bool& ended, int& last) {
    return CountWindowsAt<true>(rules, memo, p, end, units, open, ended, last);
}
#else
struct WindowMemo {};
#endif

// The counting pass over UTF-8 text outside markup, where it spends most of its time: runs
// of simple characters, characters that stand apart, tags, entities without a tag inside,
// and ignored whitespace, with the scanner's state in locals. Every cluster this opens is of
// a code point below U+0300 or one that stands apart, with the break state at rest, so no
// character it takes can join one: each is a unit of its own. Starts where the scanner is
// outside markup with no other cluster open, and stops before the first character that
// needs the scanner's own rules, leaving the scanner as Character() would have.
// Not inlined, so that the loop of single-byte text keeps its registers.
[[gnu::noinline]] const unsigned char* CountCommonCase(const CountRules& rules,
                                                      [[maybe_unused]] WindowMemo& memo,
                                                      MarkupScanner& scanner,
                                                      const unsigned char* p,
                                                      const unsigned char* end, long long& count,
                                                      int& last) {
    // The code point of the open cluster, or -1.
    std::int32_t open = scanner.clusterOpen ? scanner.lastCodePoint : -1;
    bool entityEnded = scanner.entityState == EntityEnded;
    long long units = 0;
    while (p < end) {
#if defined(__x86_64__)
        // Where the windows stop, the steps below take the character, or the last bytes.
        if (rules.simd && end - p >= kWindowReach) {
            p = rules.avx2 ? CountWindowsAvx2(rules, memo, p, end, units, open, entityEnded, last)
                           : CountWindowsSse2(rules, memo, p, end, units, open, entityEnded, last);
        }
        if (p >= end) break;
#endif
        const unsigned char lead = *p;
        if (lead < 0x80 || SimpleLead(lead)) {
            if (lead == rules.tagOpener && lead != 0) {
                open = -1;
                entityEnded = false;
                last = AfterMarkup;
                const unsigned char* close = FindCloseByte(p + 1, end, rules.tagClose, rules.simd);
                if (!close) {
                    scanner.inTag = 1;
                    p = end;
                    break;
                }
                p = close + 1;
                continue;
            }
            if (lead == '&' && rules.entities) {
                // An entity ends at ";" or at its 16th character; the counting pass does not
                // collect its bytes. A tag inside it is left to the scanner.
                open = -1;
                entityEnded = false;
                scanner.entityBuffer[0] = '\0';
                scanner.entityBufferLength = 0;
                if (const unsigned char* after = AsciiEntityEnd(p + 1, end, rules.simd)) {
                    p = after;
                    ++units;
                    entityEnded = true;
                    last = AfterUnit;
                    continue;
                }
                int entityLength = 1;
                const unsigned char* q = p + 1;
                bool ended = false;
                while (q < end && *q != '<') {
                    const unsigned char c = *q;
                    q += CharLength(true, q, std::size_t(end - q), false);
                    if (c == ';' || ++entityLength > 15) {
                        ended = true;
                        break;
                    }
                }
                p = q;
                if (!ended) {
                    scanner.entityState = InEntity;
                    scanner.entityLength = entityLength;
                    scanner.clusterOpen = 0;
                    count += units;
                    return p;
                }
                ++units;
                entityEnded = true;
                last = AfterUnit;
                continue;
            }
            if (rules.stops.ignoreSpaces && IsSpaceByte(lead)) {
                open = -1;
                entityEnded = false;
                last = AfterIgnoredSpace(last);
                ++p;
                continue;
            }
            std::size_t found = 0;
            const std::size_t run =
                SimpleRunFirstBlocks(p, std::size_t(end - p), rules.stops, found, rules.simd);
            if (run == 0) break;
            units += static_cast<long long>(found);
            p += run;
            open = rules.grapheme && !IsSpaceByte(LeadOfLastInRun(p)) ? LastOfRun(p) : -1;
            entityEnded = false;
            last = AfterUnit;
            continue;
        }
        if (lead < 0xCC) break;
        const std::size_t n = Utf8CharLength(p, std::size_t(end - p), false);
        if (n == 1) break;
        const std::int32_t cp = CodePointOf(p, n);
        if (rules.grapheme) {
            if (!StandsApart(cp)) break;
            open = cp;
        }
        ++units;
        entityEnded = false;
        last = AfterUnit;
        p += n;
    }
    count += units;
    scanner.clusterOpen = open >= 0;
    if (open >= 0) {
        scanner.lastCodePoint = open;
        scanner.breakState = 0;
    }
    scanner.entityState = entityEnded ? EntityEnded : NoEntity;
    return p;
}

}  // namespace

long long CountUnitsFrom(const OutputOptions& options, MarkupScanner& state, const char* text,
                         std::size_t length) {
    MarkupScanner& scanner = state;
    const MarkupRules markup = MarkupRulesOf(options);
    const UnitRule unitRule = UnitRuleOf(options);
    const bool utf8 = unitRule != UnitRule::SingleByte;
    const bool ignoreSpaces = options.ignoreSpaces != 0;
    const PlainTable& table = PlainTableOf(markup, ignoreSpaces, !utf8);
    const bool htmlRules = markup == MarkupRules::Html;
    CountRules rules{RunStopsOf(markup, ignoreSpaces),
                           ActiveScanLevel() != ScanLevel::Scalar,
                           ActiveScanLevel() == ScanLevel::Avx2,
                           unitRule == UnitRule::Grapheme,
                           htmlRules,
                           TagOpenerOf(markup),
                           static_cast<unsigned char>(markup == MarkupRules::BracketTags ? ']' : '>'),
                           markup == MarkupRules::AmpersandCodes ||
                               markup == MarkupRules::AnsiEscapes,
                           markup == MarkupRules::AmpersandCodes,
                           {},
                           {}};
#if defined(__x86_64__)
    if (rules.simd && utf8 && length >= std::size_t(kWindowReach)) SetQuietLeads(rules);
#endif
    WindowMemo memo;
    CountingSink sink;
    sink.lastOutput = scanner.lastOutput;
    UnitScanner<CountingSink> units(scanner, markup, options.ignoreSpaces, unitRule, sink);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + length;
    while (p < end) {
        if (scanner.inTag) {
            // Nothing inside a tag counts, no byte of a multi-byte character closes it, and
            // an entity that the tag sits in goes on after it.
            const unsigned char* found = FindCloseByte(p, end, rules.tagClose, rules.simd);
            if (!found) break;
            p = found + 1;
            scanner.inTag = 0;
            continue;
        }
        if (utf8 && units.OutsideMarkup() &&
            (!scanner.clusterOpen ||
             (scanner.breakState == 0 &&
              (scanner.lastCodePoint < 0x300 || StandsApart(scanner.lastCodePoint))))) {
            const unsigned char* from = p;
            p = CountCommonCase(rules, memo, scanner, p, end, sink.count, sink.lastOutput);
            if (p != from) continue;
            if (p == end) break;
        } else if (!utf8 && table.plain[*p] && units.Quiet()) {
            // A run of plain characters, each one unit; plain ASCII goes by the block.
            const unsigned char* run = p;
            if (htmlRules) p += PlainAsciiRun(p, std::size_t(end - p), ignoreSpaces);
            while (p < end && table.plain[*p]) ++p;
            sink.count += p - run;
            sink.lastOutput = AfterUnit;
            units.AfterPlainRun(p[-1]);
            continue;
        }
        const std::size_t n = CharLength(utf8, p, std::size_t(end - p), false);
        units.Character(p, n);
        p += n;
    }
    scanner.lastOutput = sink.lastOutput;
    return sink.count;
}

long long CountUnitsAtEnd(const OutputOptions& options, MarkupScanner& scanner) {
    const MarkupRules markup = MarkupRulesOf(options);
    CountingSink sink;
    sink.lastOutput = scanner.lastOutput;
    UnitScanner<CountingSink> units(scanner, markup, options.ignoreSpaces, UnitRuleOf(options),
                                    sink);
    units.End();
    scanner.lastOutput = sink.lastOutput;
    return sink.count;
}

long long CountVisibleUnits(const OutputOptions& options, MarkupScanner& scanner, const char* text,
                            std::size_t length) {
    ResetScanner(scanner);
    const long long count = CountUnitsFrom(options, scanner, text, length);
    return count + CountUnitsAtEnd(options, scanner);
}
