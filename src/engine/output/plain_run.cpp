// The run finders of plain ASCII and of simple characters: byte loops, and on x86-64 SSE2 and
// AVX2 versions that test 16 or 32 bytes at once, chosen once at start-up.
#include "output/plain_run.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Measures how many bytes at the start of a buffer form one run: one family of finders takes plain
// ASCII, the other also takes two-byte characters and counts what it took. The public entry points
// call through an atomic function pointer that first holds a resolver; the resolver picks the
// finder for the active level, stores it and finishes that first call with it. A vector finder
// leaves the bytes too few for its block to the next narrower one, down to the byte loop, so the
// levels must agree on what ends a run.
inline bool PlainAscii(unsigned char c, bool ignoreSpaces) {
    if (c >= 0x80 || c == '<' || c == '&') return false;
    return !(ignoreSpaces && (c == 0 || c == 9 || c == 10 || c == 13 || c == 32));
}

std::size_t ScalarRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    std::size_t n = 0;
    while (n < length && PlainAscii(p[n], ignoreSpaces)) ++n;
    return n;
}

// 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII; the top pair,
// 0xCB 0xBF, is U+02FF.
inline bool SimpleLead(unsigned char c) { return c >= 0xC2 && c <= 0xCB; }
inline bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Bytes and characters are counted apart, as a pair adds two to n but one to count: "a", 0xC3,
// 0xA9, "<" with "<" as a stop returns 3 and sets units to 2.
std::size_t ScalarSimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                            std::size_t& units) {
    std::size_t n = 0;
    std::size_t count = 0;
    while (n < length) {
        const unsigned char c = p[n];
        if (c < 0x80) {
            // Stops are compared among ASCII bytes only; a stop of 0xFF needs no test, since that
            // byte ends the run below as no lead.
            if (c == stops.first || c == stops.second) break;
            if (stops.ignoreSpaces && (c == 0 || c == 9 || c == 10 || c == 13 || c == 32)) break;
            n += 1;
        } else if (SimpleLead(c) && n + 1 < length && Continuation(p[n + 1])) {
            n += 2;
        } else {
            break;
        }
        ++count;
    }
    units = count;
    return n;
}

#if defined(__x86_64__)

// A bit set for every byte of the 16 at p that ends the run.
inline unsigned StopMask16(const unsigned char* p, bool ignoreSpaces) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    if (ignoreSpaces) {
        stop = _mm_or_si128(stop, SpaceBytes16(v));
    }
    // The top bit of a byte from 0x80 up is its own stop mark.
    return unsigned(_mm_movemask_epi8(_mm_or_si128(stop, v)));
}

std::size_t Sse2Run(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    std::size_t n = 0;
    for (; n + 16 <= length; n += 16) {
        const unsigned stop = StopMask16(p + n, ignoreSpaces);
        // Bit i stands for byte i, so the lowest set bit is the first stop: mask 0b101000 in the
        // block at 16 gives 16 + 3 = 19. The count of trailing zeros is undefined for 0, hence the
        // test first.
        if (stop) return n + std::size_t(__builtin_ctz(stop));
    }
    return n + ScalarRun(p + n, length - n, ignoreSpaces);
}

// The attribute enables AVX2 for this function alone, so the file still builds for the baseline;
// it may be called only where the processor has AVX2.
__attribute__((target("avx2"))) std::size_t Avx2Run(const unsigned char* p, std::size_t length,
                                                    bool ignoreSpaces) {
    std::size_t n = 0;
    for (; n + 32 <= length; n += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n));
        __m256i stop = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')),
                                       _mm256_cmpeq_epi8(v, _mm256_set1_epi8('&')));
        if (ignoreSpaces) {
            stop = _mm256_or_si256(stop, SpaceBytes32(v));
        }
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_or_si256(stop, v)));
        if (mask) return n + std::size_t(__builtin_ctz(mask));
    }
    // At most 31 bytes are left: one SSE2 block at most, then up to 15 single bytes.
    return n + Sse2Run(p + n, length - n, ignoreSpaces);
}

// The simple-character finders look at a block and the block one byte on: a lead byte from
// 0xC2 to 0xCB whose next byte is a continuation starts a pair, and a byte from 0x80 up that
// is neither such a lead nor the continuation of one ends the run, as a stop byte does. A
// pair may straddle two blocks: `carry` marks the next block's first byte as taken.
std::size_t Sse2SimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                          std::size_t& units) {
    // A block also reads the byte after it, so 17 bytes are the least a block can use. This also
    // keeps length - 1 below from wrapping at 0.
    if (length < 17) return ScalarSimpleRun(p, length, stops, units);
    std::size_t run = 0;
    unsigned carry = 0;
    // Leaves at least one byte behind the last block for that extra read: 32 bytes give one block,
    // 33 give two.
    const std::size_t blocks = (length - 1) / 16;
    if (SimpleBlocks(p, blocks, stops, run, units, carry)) return run;
    // The continuation of a straddling pair was already counted with its lead. Without skipping
    // it, the byte loop would meet a lone continuation and end the run there.
    const std::size_t n = 16 * blocks + carry;
    std::size_t rest = 0;
    const std::size_t tail = ScalarSimpleRun(p + n, length - n, stops, rest);
    units += rest;
    return n + tail;
}

__attribute__((target("avx2,popcnt"))) std::size_t Avx2SimpleRun(const unsigned char* p,
                                                                 std::size_t length,
                                                                 const RunStops& stops,
                                                                 std::size_t& units) {
    const __m256i first = _mm256_set1_epi8(char(stops.first));
    const __m256i second = _mm256_set1_epi8(char(stops.second));
    const __m256i leadBase = _mm256_set1_epi8(char(0xC2));
    const __m256i leadSpan = _mm256_set1_epi8(9);
    // As signed bytes, 0x80 to 0xBF are -128 to -65, so "less than -64" picks out exactly the
    // continuations.
    const __m256i continuationTop = _mm256_set1_epi8(-64);
    std::size_t n = 0;
    std::size_t count = 0;
    unsigned carry = 0;
    // The second load ends at p[n + 32], so 33 bytes must be left, not 32.
    for (; n + 33 <= length; n += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n));
        const __m256i next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n + 1));
        __m256i stop = _mm256_or_si256(_mm256_cmpeq_epi8(v, first), _mm256_cmpeq_epi8(v, second));
        if (stops.ignoreSpaces) {
            stop = _mm256_or_si256(stop, SpaceBytes32(v));
        }
        const __m256i offset = _mm256_sub_epi8(v, leadBase);
        // True where offset is at most 9, unsigned. Bytes below 0xC2 wrap to large offsets and
        // fail: 0x41 gives 0x7F.
        const __m256i lead = _mm256_cmpeq_epi8(_mm256_min_epu8(offset, leadSpan), offset);
        const __m256i continued = _mm256_cmpgt_epi8(continuationTop, next);
        const unsigned pairs = unsigned(_mm256_movemask_epi8(_mm256_and_si256(lead, continued)));
        const unsigned high = unsigned(_mm256_movemask_epi8(v));
        // A continuation sits one bit above its lead. A lead in bit 31 is shifted out here and
        // comes back through carry as bit 0 of the next block.
        const unsigned continuations = (pairs << 1) | carry;
        const unsigned bad =
            unsigned(_mm256_movemask_epi8(stop)) | (high & ~(pairs | continuations));
        if (bad) {
            const unsigned at = unsigned(__builtin_ctz(bad));
            // With at == 0 the shift would be by 32, which is undefined, so that case is split
            // off.
            const unsigned before = at == 0 ? 0u : continuations & (0xFFFFFFFFu >> (32 - at));
            // Characters are the bytes before the stop less the continuations among them. For "a",
            // 0xC3, 0xA9, "<": at is 3, before is 0b100, so 3 - 1 = 2 are added to count.
            units = count + at - unsigned(_mm_popcnt_u32(before));
            return n + at;
        }
        count += 32 - unsigned(_mm_popcnt_u32(continuations));
        carry = pairs >> 31;
    }
    // Stays within length, because the loop always leaves at least one byte after its last block.
    n += carry;
    std::size_t rest = 0;
    n += Sse2SimpleRun(p + n, length - n, stops, rest);
    units = count + rest;
    return n;
}

#endif

using RunFinder = std::size_t (*)(const unsigned char*, std::size_t, bool);

using SimpleRunFinder = std::size_t (*)(const unsigned char*, std::size_t, const RunStops&,
                                        std::size_t&);

SimpleRunFinder SimpleFinderOf(ScanLevel level) {
#if defined(__x86_64__)
    if (level == ScanLevel::Avx2) return Avx2SimpleRun;
    if (level == ScanLevel::Sse2) return Sse2SimpleRun;
#else
    (void)level;
#endif
    return ScalarSimpleRun;
}

RunFinder FinderOf(ScanLevel level) {
#if defined(__x86_64__)
    if (level == ScanLevel::Avx2) return Avx2Run;
    if (level == ScanLevel::Sse2) return Sse2Run;
#else
    (void)level;
#endif
    return ScalarRun;
}

ScanLevel BestLevel() {
#if defined(__x86_64__)
    // Needed before the feature query when this runs ahead of the constructors that would
    // otherwise fill in the processor data.
    __builtin_cpu_init();
    ScanLevel best = __builtin_cpu_supports("avx2") ? ScanLevel::Avx2 : ScanLevel::Sse2;
#else
    ScanLevel best = ScanLevel::Scalar;
#endif
    const char* forced = std::getenv("MIRVO_SCAN");
    if (forced && std::strcmp(forced, "scalar") == 0) best = ScanLevel::Scalar;
    // The variable can only lower the level: "sse2" changes nothing unless AVX2 was found, and an
    // unknown value is ignored.
    if (forced && std::strcmp(forced, "sse2") == 0 && best > ScanLevel::Sse2) {
        best = ScanLevel::Sse2;
    }
    return best;
}

// Chosen on the first call rather than at static initialisation, so that a caller in
// another file's static initialiser finds it ready too.
std::size_t ResolveAndRun(const unsigned char* p, std::size_t length, bool ignoreSpaces);
// The initialiser is a constant expression, so the pointer is set before any dynamic initialiser
// runs.
std::atomic<RunFinder> gFinder{ResolveAndRun};

std::size_t ResolveAndRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    const RunFinder finder = FinderOf(ActiveScanLevel());
    // Relaxed order is enough: threads racing through the first call store the same pointer, and
    // no other data is published with it.
    gFinder.store(finder, std::memory_order_relaxed);
    return finder(p, length, ignoreSpaces);
}

std::size_t ResolveAndRunSimple(const unsigned char* p, std::size_t length, const RunStops& stops,
                                std::size_t& units);
std::atomic<SimpleRunFinder> gSimpleFinder{ResolveAndRunSimple};

std::size_t ResolveAndRunSimple(const unsigned char* p, std::size_t length, const RunStops& stops,
                                std::size_t& units) {
    const SimpleRunFinder finder = SimpleFinderOf(ActiveScanLevel());
    gSimpleFinder.store(finder, std::memory_order_relaxed);
    return finder(p, length, stops, units);
}

}  // namespace

ScanLevel ActiveScanLevel() {
    // Initialised once, even with threads racing; later changes to the environment variable have
    // no effect.
    static const ScanLevel level = BestLevel();
    return level;
}

bool ScanLevelAvailable(ScanLevel level) {
#if defined(__x86_64__)
    // Asks the processor itself, so a level lowered through the environment does not show here.
    if (level == ScanLevel::Avx2) return __builtin_cpu_supports("avx2");
    return true;
#else
    return level == ScanLevel::Scalar;
#endif
}

std::size_t PlainAsciiRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    return gFinder.load(std::memory_order_relaxed)(p, length, ignoreSpaces);
}

std::size_t PlainAsciiRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                            bool ignoreSpaces) {
    // Goes past the stored pointer, neither reading nor setting it, so levels can be compared
    // within one process.
    return FinderOf(level)(p, length, ignoreSpaces);
}

std::size_t SimpleRun(const unsigned char* p, std::size_t length, const RunStops& stops,
                      std::size_t& units) {
    return gSimpleFinder.load(std::memory_order_relaxed)(p, length, stops, units);
}

std::size_t SimpleRunAt(ScanLevel level, const unsigned char* p, std::size_t length,
                        const RunStops& stops, std::size_t& units) {
    return SimpleFinderOf(level)(p, length, stops, units);
}
