// Finding runs of plain ASCII bytes, and of simple characters, which need nothing of the
// markup scanner, with SIMD where the processor has it and a byte loop where it has not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>

// The five whitespace bytes (NUL, tab, LF, CR, space) among 16 or 32: what Ignore Whitespace
// passes uncoloured, so that a run stops there.
[[gnu::always_inline]] inline __m128i SpaceBytes16(__m128i v) {
    __m128i space = _mm_cmpeq_epi8(v, _mm_setzero_si128());
    space = _mm_or_si128(space, _mm_cmpeq_epi8(v, _mm_set1_epi8(9)));
    space = _mm_or_si128(space, _mm_cmpeq_epi8(v, _mm_set1_epi8(10)));
    space = _mm_or_si128(space, _mm_cmpeq_epi8(v, _mm_set1_epi8(13)));
    return _mm_or_si128(space, _mm_cmpeq_epi8(v, _mm_set1_epi8(32)));
}
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i SpaceBytes32(__m256i v) {
    __m256i space = _mm256_cmpeq_epi8(v, _mm256_setzero_si256());
    space = _mm256_or_si256(space, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(9)));
    space = _mm256_or_si256(space, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(10)));
    space = _mm256_or_si256(space, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(13)));
    return _mm256_or_si256(space, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(32)));
}
#endif

// The ways the run finder can look at the bytes, from the plainest up. SSE2 is there on every
// x86-64 processor, AVX2 only on some: the best one the processor has is chosen at start-up.
enum class ScanLevel { Scalar = 0, Sse2 = 1, Avx2 = 2 };

// The level in use: the best the processor has, or lower if the environment variable
// MIRVO_SCAN names a lower one ("scalar", "sse2"), so that a machine with more can run the
// tests as one without it would.
ScanLevel ActiveScanLevel();
// Whether this processor can run level.
bool ScanLevelAvailable(ScanLevel level);

// The number of bytes at the start of p[0..length) that are plain ASCII: below 0x80 and
// neither "<" nor "&", nor with ignoreSpaces one of NUL, tab, line feed, carriage return and
// blank. Each such byte is one visible unit outside tags and entities.
std::size_t PlainAsciiRun(const unsigned char* p, std::size_t length, bool ignoreSpaces);
// The same at a given level, which the processor must have.
std::size_t PlainAsciiRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                            bool ignoreSpaces);

// What ends a run of simple characters besides the bytes that are not part of one: the two
// bytes that open markup under the format's rules (the same byte twice when there is one,
// 0xFF when there is none, which is never part of a character), and with ignoreSpaces the
// whitespace bytes NUL, tab, line feed, carriage return and blank.
struct RunStops {
    unsigned char first;
    unsigned char second;
    bool ignoreSpaces;
};

// The length in bytes of the longest start of p[0..length) made of simple characters, UTF-8
// characters that are a unit of their own under every unit rule: ASCII bytes other than the
// stops, and well-formed two-byte sequences with a lead byte from 0xC2 to 0xCB (the code
// points below U+0300, where the combining marks begin). A lead byte whose continuation is
// not in p[0..length) ends the run. units receives the number of characters in the run.
std::size_t SimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                      std::size_t& units);
// The same at a given level, which the processor must have.
std::size_t SimpleRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                        const RunStops& stops, std::size_t& units);

#if defined(__x86_64__)
// The 16 bytes at p as the simple-character finders see them, a bit a byte: the stops, the
// bytes equal to stops.first and to stops.second, the leads of simple pairs (whose next
// byte, p[16] for the last, is a continuation), and the bytes from 0x80 up. SSE2 only, which
// every x86-64 processor has, so that it can be inlined anywhere.
struct SimpleBlock {
    unsigned stops;
    unsigned firsts;
    unsigned seconds;
    unsigned pairs;
    unsigned high;
};

inline SimpleBlock LookAtBlock(const unsigned char* p, const RunStops& stops) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i first = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(stops.first)));
    const __m128i second = _mm_cmpeq_epi8(v, _mm_set1_epi8(char(stops.second)));
    __m128i stop = _mm_or_si128(first, second);
    if (stops.ignoreSpaces) {
        stop = _mm_or_si128(stop, SpaceBytes16(v));
    }
    // 0xC2..0xCB by an unsigned comparison, 0x80..0xBF as the signed bytes below -64.
    const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(char(0xC2)));
    const __m128i lead = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
    const __m128i continued = _mm_cmpgt_epi8(_mm_set1_epi8(-64), next);
    return SimpleBlock{unsigned(_mm_movemask_epi8(stop)), unsigned(_mm_movemask_epi8(first)),
                       unsigned(_mm_movemask_epi8(second)),
                       unsigned(_mm_movemask_epi8(_mm_and_si128(lead, continued))),
                       unsigned(_mm_movemask_epi8(v))};
}

// Lead bytes, besides those of the simple pairs, of characters that the colouring pass's
// runs take in blocks: two-byte leads from twoFirst to twoFirst + twoSpan and three-byte
// leads likewise, each range one whose every continuation makes a well-formed character.
// A range that starts at 0x80 (never a lead) is empty.
struct RunLeads {
    unsigned char twoFirst;
    unsigned char twoSpan;
    unsigned char threeFirst;
    unsigned char threeSpan;
};

// The 16 bytes at p as the colouring pass's runs see them, with the two bytes after them
// read too: ends marks the bytes that end a run (the stops, and the bytes from 0x80 up that
// are neither the lead of a whole character of RunLeads' or a simple pair, nor one of its
// continuations or of those carried in from the block before), high the bytes from 0x80 up,
// and carry the continuations that the block's last characters carry into the next.
struct UnitBlock {
    unsigned ends;
    unsigned high;
    unsigned carry;
};

// The bytes that LookAtUnitBlock compares a block with, each spread over a vector once for
// many blocks: the loop of short runs would otherwise spread them again for every run.
struct UnitBlockTests {
    __m128i first;
    __m128i second;
    __m128i twoFirst;
    __m128i twoSpan;
    __m128i threeFirst;
    __m128i threeSpan;
    bool ignoreSpaces;
    bool moreTwos;  // leads.twoFirst is a range
    bool threes;    // and leads.threeFirst
};

inline UnitBlockTests UnitBlockTestsOf(const RunStops& stops, const RunLeads& leads) {
    return UnitBlockTests{_mm_set1_epi8(char(stops.first)),      _mm_set1_epi8(char(stops.second)),
                          _mm_set1_epi8(char(leads.twoFirst)),   _mm_set1_epi8(char(leads.twoSpan)),
                          _mm_set1_epi8(char(leads.threeFirst)), _mm_set1_epi8(char(leads.threeSpan)),
                          stops.ignoreSpaces,                    leads.twoFirst != 0x80,
                          leads.threeFirst != 0x80};
}

inline UnitBlock LookAtUnitBlock(const unsigned char* p, const UnitBlockTests& tests,
                                 unsigned carried) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2));
    __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, tests.first), _mm_cmpeq_epi8(v, tests.second));
    if (tests.ignoreSpaces) {
        stop = _mm_or_si128(stop, SpaceBytes16(v));
    }
    // first..first + span by an unsigned comparison, continuations as the signed bytes
    // below -64.
    const auto in = [&v](__m128i first, __m128i span) {
        const __m128i offset = _mm_sub_epi8(v, first);
        return _mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset);
    };
    const __m128i continued = _mm_cmpgt_epi8(_mm_set1_epi8(-64), next);
    __m128i twos = in(_mm_set1_epi8(char(0xC2)), _mm_set1_epi8(0xCB - 0xC2));
    if (tests.moreTwos) twos = _mm_or_si128(twos, in(tests.twoFirst, tests.twoSpan));
    const unsigned pairs = unsigned(_mm_movemask_epi8(_mm_and_si128(twos, continued)));
    unsigned threes = 0;
    if (tests.threes) {
        const __m128i twice =
            _mm_and_si128(continued, _mm_cmpgt_epi8(_mm_set1_epi8(-64), after));
        threes = unsigned(
            _mm_movemask_epi8(_mm_and_si128(in(tests.threeFirst, tests.threeSpan), twice)));
    }
    const unsigned high = unsigned(_mm_movemask_epi8(v));
    const unsigned continuations =
        ((pairs << 1) | (threes << 1) | (threes << 2) | carried) & 0xFFFFu;
    const unsigned ends = unsigned(_mm_movemask_epi8(stop)) |
                          (high & ~(pairs | threes | continuations));
    const unsigned carry = ((pairs | threes) >> 15) | ((threes >> 14) & 1u) | ((threes >> 15) << 1);
    return UnitBlock{ends, high, carry};
}

inline UnitBlock LookAtUnitBlock(const unsigned char* p, const RunStops& stops,
                                 const RunLeads& leads, unsigned carried) {
    return LookAtUnitBlock(p, UnitBlockTestsOf(stops, leads), carried);
}

// The bytes of a block that end a run: its stops, and the bytes from 0x80 up that are
// neither the lead of a pair nor one of `continuations`.
inline unsigned RunEnders(const SimpleBlock& block, unsigned continuations) {
    return block.stops | (block.high & ~(block.pairs | continuations));
}

struct BitCounts {
    unsigned char count[256];
};
constexpr BitCounts MakeBitCounts() {
    BitCounts counts{};
    for (int i = 0; i < 256; ++i) {
        for (int bit = 0; bit < 8; ++bit) counts.count[i] += (i >> bit) & 1;
    }
    return counts;
}
inline constexpr BitCounts kBitCounts = MakeBitCounts();
// The bits set in a 16-bit mask: the baseline has no popcnt instruction.
inline unsigned CountBits16(unsigned x) {
    return unsigned(kBitCounts.count[x & 0xFF]) + kBitCounts.count[(x >> 8) & 0xFF];
}
#endif

#if defined(__x86_64__)
// Up to `blocks` blocks of 16 from p, which must have one byte more behind them: true when
// a block ends the run, with its length in `length`; false when none does, with `carry` set
// when a pair straddles the end of the last. units receives the characters looked at.
inline bool SimpleBlocks(const unsigned char* p, std::size_t blocks, const RunStops& stops,
                         std::size_t& length, std::size_t& units, unsigned& carry) {
    std::size_t count = 0;
    carry = 0;
    for (std::size_t n = 0; n < 16 * blocks; n += 16) {
        const SimpleBlock block = LookAtBlock(p + n, stops);
        const unsigned continuations = ((block.pairs << 1) | carry) & 0xFFFFu;
        const unsigned bad = RunEnders(block, continuations);
        if (bad) {
            const unsigned at = unsigned(__builtin_ctz(bad));
            units = count + at - CountBits16(continuations & ((1u << at) - 1));
            length = n + at;
            return true;
        }
        count += 16 - CountBits16(continuations);
        carry = block.pairs >> 15;
    }
    units = count;
    return false;
}
#endif

// Most runs in prose are short, ended by a tag, an entity or a character of another script
// within a few bytes: their first blocks are looked at here, inline, and only a run longer
// than those goes on at the level in use. simd is false when that level is the byte loop,
// which then takes the whole run.
inline std::size_t SimpleRunFirstBlocks(const unsigned char* p, std::size_t length,
                                        const RunStops& stops, std::size_t& units, bool simd) {
#if defined(__x86_64__)
    constexpr std::size_t kInlineBlocks = 4;
    if (simd && length >= 16 * kInlineBlocks + 1) {
        std::size_t run = 0;
        unsigned carry = 0;
        if (SimpleBlocks(p, kInlineBlocks, stops, run, units, carry)) return run;
        // The continuation of a pair cut by the last block was counted with its lead.
        const std::size_t taken = 16 * kInlineBlocks + carry;
        std::size_t more = 0;
        const std::size_t rest = SimpleRun(p + taken, length - taken, stops, more);
        units += more;
        return taken + rest;
    }
#else
    (void)simd;
#endif
    return SimpleRun(p, length, stops, units);
}

// The first `close` in [p, end), or null. Most tags are a few bytes long: the first 16 bytes
// are looked at inline, with SSE2 where simd allows it, and the rest by memchr.
inline const unsigned char* FindCloseByte(const unsigned char* p, const unsigned char* end,
                                          unsigned char close, bool simd) {
#if defined(__x86_64__)
    if (simd && end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned found =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(char(close)))));
        if (found) return p + __builtin_ctz(found);
        p += 16;
    }
#else
    (void)simd;
#endif
    const unsigned char* near = end - p > 16 ? p + 16 : end;
    for (; p < near; ++p) {
        if (*p == close) return p;
    }
    if (p == end) return nullptr;
    return static_cast<const unsigned char*>(std::memchr(p, close, std::size_t(end - p)));
}

// The first byte from 0x40 to 0x7E in [p, end), the final byte of an escape's parameters,
// or null: 16 bytes at a time with SSE2 where simd allows it.
inline const unsigned char* FindFinalByte(const unsigned char* p, const unsigned char* end,
                                          bool simd) {
#if defined(__x86_64__)
    while (simd && end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i offset = _mm_sub_epi8(v, _mm_set1_epi8(0x40));
        const __m128i final =
            _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(0x7E - 0x40)), offset);
        const unsigned found = unsigned(_mm_movemask_epi8(final));
        if (found) return p + __builtin_ctz(found);
        p += 16;
    }
#else
    (void)simd;
#endif
    for (; p < end; ++p) {
        if (*p >= 0x40 && *p <= 0x7E) return p;
    }
    return nullptr;
}

// Where an entity whose "&" is just before p ends, when its characters are ASCII: it ends
// after ";" or after its 15th character past the "&", whichever comes first. Null when that
// takes a look at each character: a byte from 0x80 up or a "<" comes first, or fewer than 16
// bytes are at hand, or simd is false.
inline const unsigned char* AsciiEntityEnd(const unsigned char* p, const unsigned char* end,
                                           bool simd) {
#if defined(__x86_64__)
    if (simd && end - p >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i marks = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(';')),
                                           _mm_cmpeq_epi8(v, _mm_set1_epi8('<')));
        const unsigned found = unsigned(_mm_movemask_epi8(_mm_or_si128(marks, v))) & 0x7FFFu;
        if (!found) return p + 15;
        const unsigned semicolons =
            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(';'))));
        const unsigned first = found & (0u - found);
        return first & semicolons ? p + __builtin_ctz(found) + 1 : nullptr;
    }
#else
    (void)p;
    (void)end;
    (void)simd;
#endif
    return nullptr;
}

#if defined(__x86_64__)
inline unsigned CountBits64(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return unsigned((x * 0x0101010101010101ull) >> 56);
}
#endif
