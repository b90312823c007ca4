// Smooth colours a batch at a time, the same bytes at every level: from a step of 2^-22 on
// (up to four million units for each entry the range spans) in whole numbers that carry the
// blends exactly, a unit at a time in plain code and four or eight at once in SSE2 or AVX2
// registers on x86-64; below that step with the rule's own double operations, which those
// levels take in the same order. A batch (or there a block) whose colour provably holds is
// written from its ends.
#include "output/unit_colours.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

// The Smooth rule rounds every double operation on its own; a fused multiply-add would move
// blends across an integer and change the colour. The build also passes -ffp-contract=off.
#ifdef __clang__
#pragma STDC FP_CONTRACT OFF
#endif

namespace {

// Inlined into each level's code, so that no level calls code built for another.
inline std::uint32_t SmoothColourInline(const SmoothRamp& ramp, long long k) {
    const double pos = double(k) * double(ramp.step);
    const long long t = static_cast<long long>(pos);
    int idx = ramp.low + int(t > 255 ? 255 : t);
    double frac = (double(ramp.low) + pos) - double(idx);
    if (idx > ramp.high) {
        // Only a unit beyond the counted ones could get here; it keeps the last colour
        // instead of reading past the range.
        idx = ramp.high;
        frac = 0.0;
    }
    const Rgb c1 = ramp.palette[idx];
    const Rgb c2 = idx < ramp.high ? ramp.palette[idx + 1] : c1;
    const double keep = 1.0 - frac;
    const auto blend = [&](std::uint8_t a, std::uint8_t b) {
        return std::uint32_t(std::uint8_t(int(double(a) * keep + double(b) * frac)));
    };
    return blend(c1.red, c2.red) | blend(c1.green, c2.green) << 8 | blend(c1.blue, c2.blue) << 16;
}

inline bool ScalarColoursInline(const SmoothRamp& ramp, long long first, int n,
                                std::uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = SmoothColourInline(ramp, first + i);
    return false;
}

// Beyond 2^53 a unit number has no exact double, so counting in doubles would drift.
constexpr long long kExactDoubles = 1LL << 53;

// From a step of 2^-22 on, every operation of the rule is exact for a unit that blends two
// entries below high. Such a float step has no bit below 2^-45, so the position k * step is a
// multiple of 2^-45, and below 256 (as a unit below high's entry has it) a double holds it
// exactly; so it holds low plus it, the fraction (that less the entry), one minus it, both
// products (a channel has 8 bits) and their sum, which is therefore exactly
// a + (b - a) * fraction, at least 0, and truncates to its whole part. Whole numbers with 48
// bits below the point carry that exactly: with S = 2^48 * step (a whole number) and
// P = k * S - t * 2^48 (2^48 times the fraction; t is the position's whole part), a channel is
// the byte above the point of a * 2^48 + (b - a) * P, which lies in [0, 255 * 2^48]. From one
// unit to the next P grows by S and each channel's number by (b - a) * S, so a unit costs
// three additions and no rounding. The numbers are counted modulo 2^64, which gives every
// unit of the pair its true number; past the pair (where a group of lanes may run on a large
// step) they may wrap, and those lanes are written again.
constexpr double kExactBlendStep = 1.0 / double(1 << 22);
constexpr int kPointBits = 48;
constexpr std::uint64_t kOnePoint = std::uint64_t(1) << kPointBits;

// The whole numbers of a stretch of units that blend one entry pair, at the unit at hand.
struct ExactPair {
    std::uint64_t stride;          // S: what the fraction grows by from one unit to the next
    std::uint64_t fraction = 0;    // P of the unit at hand
    std::uint64_t number[3] = {};  // each channel's blend at the unit at hand, times 2^48
    std::uint64_t change[3] = {};  // what each grows by from one unit to the next

    explicit ExactPair(const SmoothRamp& ramp)
        : stride(std::uint64_t(double(ramp.step) * double(kOnePoint))) {}

    // Starts at unit k; false when k blends high or lies past it (it is past the counted
    // units), which the one-unit rule keeps at the last colour.
    bool Start(const SmoothRamp& ramp, long long k) {
        const double pos = double(k) * double(ramp.step);
        const long long t = static_cast<long long>(pos);
        if (t > 255 || ramp.low + t >= ramp.high) return false;
        const Rgb c1 = ramp.palette[ramp.low + t];
        const Rgb c2 = ramp.palette[ramp.low + t + 1];
        const std::uint64_t a[3] = {c1.red, c1.green, c1.blue};
        const std::uint64_t b[3] = {c2.red, c2.green, c2.blue};
        // Below 256 the position is exact, so k * S is too, and below 2^56.
        fraction = std::uint64_t(k) * stride - (std::uint64_t(t) << kPointBits);
        for (int c = 0; c < 3; ++c) {
            number[c] = (a[c] << kPointBits) + (b[c] - a[c]) * fraction;
            change[c] = (b[c] - a[c]) * stride;
        }
        return true;
    }

    // The colour of the unit units past the one at hand, which must blend this pair too.
    std::uint32_t ColourAfter(int units) const {
        std::uint32_t colour = 0;
        for (int c = 0; c < 3; ++c) {
            colour |= std::uint32_t((number[c] + std::uint64_t(units) * change[c]) >> kPointBits)
                      << (8 * c);
        }
        return colour;
    }

    // Whether the unit units past the one at hand still blends this pair; units below 256,
    // which keep the sum below 2^64 (S is below 2^56).
    bool Holds(int units) const { return fraction + std::uint64_t(units) * stride < kOnePoint; }

    // Moves on by a group of units units that started at unit i; when the group ran into the
    // next pair, to that pair's first unit instead (at most the group's length on), and false.
    bool Pass(int units, int& i) {
        if (!Holds(units - 1)) {
            while (fraction < kOnePoint) fraction += stride, ++i;
            return false;
        }
        fraction += std::uint64_t(units) * stride;
        i += units;
        return true;
    }
};

// One colour for the whole batch, when its first and last unit blend one pair and share their
// colour: each channel's blend is monotone over a pair's units, so every unit between has it.
// A batch longer than 256 units (the writer's are 128) is not taken whole, as its last unit's
// fraction could pass 2^64.
inline bool HeldExact(const ExactPair& pair, int n, std::uint32_t* out) {
    if (n < 1 || n > 256 || !pair.Holds(n - 1)) return false;
    const std::uint32_t colour = pair.ColourAfter(0);
    if (pair.ColourAfter(n - 1) != colour) return false;
    for (int i = 0; i < n; ++i) out[i] = colour;
    return true;
}

// Smooth colours over an exact step, a stretch at a time, in groups of a level's Stretch
// (kUnits units): a group that runs into the next pair is written again from there. Inlined
// into each level's function, which builds the Stretch's code for its own instructions.
template <class Stretch>
[[gnu::always_inline]] inline bool ExactColours(const SmoothRamp& ramp, long long first, int n,
                                                std::uint32_t* out) {
    constexpr int kUnits = Stretch::kUnits;
    ExactPair pair(ramp);
    bool inPair = pair.Start(ramp, first);
    if (inPair && HeldExact(pair, n, out)) return true;
    int i = 0;
    while (inPair && i + kUnits <= n) {
        Stretch stretch(pair);
        for (;;) {
            stretch.Store(out + i);
            if (!pair.Pass(kUnits, i)) {
                inPair = pair.Start(ramp, first + i);
                break;
            }
            if (i + kUnits > n) break;
            stretch.Advance();
        }
    }
    // A batch's last few units, and those past the counted ones.
    ScalarColoursInline(ramp, first + i, n - i, out + i);
    return false;
}

// One unit at a time in plain code, its three numbers in 64-bit words.
struct PlainStretch {
    static constexpr int kUnits = 1;
    std::uint64_t number[3];
    std::uint64_t change[3];
    explicit PlainStretch(const ExactPair& pair) {
        for (int c = 0; c < 3; ++c) number[c] = pair.number[c], change[c] = pair.change[c];
    }
    void Store(std::uint32_t* out) const {
        *out = std::uint32_t(number[0] >> kPointBits) |
               std::uint32_t(number[1] >> kPointBits) << 8 |
               std::uint32_t(number[2] >> kPointBits) << 16;
    }
    void Advance() {
        for (int c = 0; c < 3; ++c) number[c] += change[c];
    }
};

bool ScalarColours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    if (first >= 0 && first + n < kExactDoubles && double(ramp.step) >= kExactBlendStep) {
        return ExactColours<PlainStretch>(ramp, first, n, out);
    }
    return ScalarColoursInline(ramp, first, n, out);
}

// The entry a unit blends from, when every unit of a group blends from the same one below
// high; -1 otherwise. The positions rise with k, so the group's first and last unit tell.
inline int SharedEntry(const SmoothRamp& ramp, double firstPos, double lastPos) {
    const long long t = static_cast<long long>(firstPos);
    if (t != static_cast<long long>(lastPos) || t > 255) return -1;
    const int idx = ramp.low + int(t);
    return idx < ramp.high ? idx : -1;
}

#if defined(__x86_64__)

// A steady stretch: where a channel differs between the two entries, its blend rises (or
// falls) strictly with k once the step outweighs the few ulps of rounding that each unit's
// operations can add (about 1e-13 at values below 256; subtracting the entry from the
// position is exact). Where the entries share a channel, its blend is the entry exactly as
// long as every operation is exact, which holds from a step of 2^-22 on: a position then has
// no bit below 2^-45 (below 128 the product of the unit number and the step's 24 bits is
// exact; from 128 on a double has none), so neither has the fraction, and the channel times
// the fraction or one minus it fits in 53 bits. Below that step such a blend may truncate to
// one under the entry now and then. Either way the truncated channels only move one way, so
// a block whose first and last unit share a colour has it for every unit between.
constexpr double kSteadyStep = 1.0 / double(1 << 30);

// The channels of the two entries a group blends, as doubles: read again only when the
// group's entry changes, which is once in many units. Each level broadcasts them to its lanes.
// blockUnits is the level's steady block: exact says whether a block may be taken whole from
// its ends (the stretch is steady), steady whether checking a block is likely to pay (the
// colour is likely to hold over it too).
struct EntryPair {
    int idx = -1;
    bool exact = false;
    bool steady = false;
    double a[3] = {};
    double b[3] = {};
    void Load(const SmoothRamp& ramp, int entry, int blockUnits) {
        if (entry == idx) return;
        idx = entry;
        const Rgb c1 = ramp.palette[entry];
        const Rgb c2 = ramp.palette[entry + 1];
        a[0] = c1.red, a[1] = c1.green, a[2] = c1.blue;
        b[0] = c2.red, b[1] = c2.green, b[2] = c2.blue;
        double changes = 0.0;
        bool everyChannelMoves = true;
        for (int c = 0; c < 3; ++c) {
            const double change = a[c] > b[c] ? a[c] - b[c] : b[c] - a[c];
            everyChannelMoves = everyChannelMoves && change > 0.0;
            changes += change;
        }
        const double step = double(ramp.step);
        exact = step >= kExactBlendStep || (step >= kSteadyStep && everyChannelMoves);
        // The channels move about this many times over a block; where that is near one or
        // more, few blocks hold one colour and checking them would only cost.
        steady = exact && changes * double(ramp.step) * double(blockUnits) < 0.5;
    }
};

// Four units of a stretch in SSE2 registers, each unit's three numbers in a 64-bit lane: the
// first, third (even) and second, fourth (odd) units, so that shifting the odd units' colours
// up by 32 bits puts the four colours in order.
struct Sse2Stretch {
    static constexpr int kUnits = 4;
    __m128i even[3];
    __m128i odd[3];
    __m128i grow[3];
    explicit Sse2Stretch(const ExactPair& pair) {
        for (int c = 0; c < 3; ++c) {
            // Units 0 and 2 take none and two changes, 1 and 3 one more.
            const __m128i number = _mm_set1_epi64x(static_cast<long long>(pair.number[c]));
            const __m128i change = _mm_set1_epi64x(static_cast<long long>(pair.change[c]));
            even[c] = _mm_add_epi64(
                number, _mm_and_si128(_mm_slli_epi64(change, 1), _mm_set_epi64x(-1, 0)));
            odd[c] = _mm_add_epi64(even[c], change);
            grow[c] = _mm_slli_epi64(change, 2);
        }
    }
    // The numbers have nothing above their channel's byte, so shifting brings it down whole.
    static __m128i Colour(const __m128i* number) {
        const __m128i red = _mm_srli_epi64(number[0], kPointBits);
        const __m128i green = _mm_and_si128(_mm_srli_epi64(number[1], kPointBits - 8),
                                            _mm_set1_epi64x(0xFF00));
        const __m128i blue = _mm_and_si128(_mm_srli_epi64(number[2], kPointBits - 16),
                                           _mm_set1_epi64x(0xFF0000));
        return _mm_or_si128(red, _mm_or_si128(green, blue));
    }
    void Store(std::uint32_t* out) const {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(Colour(even), _mm_slli_epi64(Colour(odd), 32)));
    }
    void Advance() {
        for (int c = 0; c < 3; ++c) {
            even[c] = _mm_add_epi64(even[c], grow[c]);
            odd[c] = _mm_add_epi64(odd[c], grow[c]);
        }
    }
};

// Out of line: inlined into the level's function among the blends of the smallest steps,
// the stretch loop ran about 12 % slower.
[[gnu::noinline]] bool Sse2ExactColours(const SmoothRamp& ramp, long long first, int n,
                                        std::uint32_t* out) {
    return ExactColours<Sse2Stretch>(ramp, first, n, out);
}

// One channel of a group: a * keep + b * frac, truncated to an integer, its low byte kept.
inline __m128i Blend2(double a, double b, __m128d keep, __m128d frac) {
    const __m128d sum =
        _mm_add_pd(_mm_mul_pd(_mm_set1_pd(a), keep), _mm_mul_pd(_mm_set1_pd(b), frac));
    return _mm_and_si128(_mm_cvttpd_epi32(sum), _mm_set1_epi32(0xFF));
}

// The colours of a group whose units all blend entry pair.idx, whose positions are pos.
inline __m128i Group2(const EntryPair& pair, __m128d low, __m128d pos) {
    const __m128d frac = _mm_sub_pd(_mm_add_pd(low, pos), _mm_set1_pd(double(pair.idx)));
    const __m128d keep = _mm_sub_pd(_mm_set1_pd(1.0), frac);
    return _mm_or_si128(
        Blend2(pair.a[0], pair.b[0], keep, frac),
        _mm_or_si128(_mm_slli_epi32(Blend2(pair.a[1], pair.b[1], keep, frac), 8),
                     _mm_slli_epi32(Blend2(pair.a[2], pair.b[2], keep, frac), 16)));
}

// Two units from unit first, at positions pos.
inline void Sse2Group(const SmoothRamp& ramp, EntryPair& pair, int blockUnits, __m128d low,
                      __m128d pos, long long first, std::uint32_t* out) {
    const int idx = SharedEntry(ramp, _mm_cvtsd_f64(pos), _mm_cvtsd_f64(_mm_unpackhi_pd(pos, pos)));
    if (idx < 0) {
        ScalarColoursInline(ramp, first, 2, out);
        return;
    }
    pair.Load(ramp, idx, blockUnits);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out), Group2(pair, low, pos));
}

// A whole batch from its first and last unit, when both blend one entry pair over a steady
// stretch and share their colour: where a colour holds for thousands of units, most batches
// cost two blends. The positions are the scalar rule's, k * step in double precision.
inline bool HeldBatch(const SmoothRamp& ramp, EntryPair& pair, int blockUnits, long long first,
                      int n, std::uint32_t* out) {
    const __m128d pos = _mm_mul_pd(_mm_set_pd(double(first + n - 1), double(first)),
                                   _mm_set1_pd(double(ramp.step)));
    const int idx = SharedEntry(ramp, _mm_cvtsd_f64(pos), _mm_cvtsd_f64(_mm_unpackhi_pd(pos, pos)));
    if (idx < 0) return false;
    pair.Load(ramp, idx, blockUnits);
    if (!pair.exact) return false;
    const __m128i colours = Group2(pair, _mm_set1_pd(double(ramp.low)), pos);
    const std::uint32_t colour = std::uint32_t(_mm_cvtsi128_si32(colours));
    if (colour != std::uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(colours, 1)))) return false;
    const __m128i held = _mm_set1_epi32(int(colour));
    int i = 0;
    for (; i + 4 <= n; i += 4) _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), held);
    for (; i < n; ++i) out[i] = colour;
    return true;
}

// Batches shorter than this are worked out block by block.
constexpr int kHeldBatchUnits = 32;

bool Sse2Colours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    if (first < 0 || first + n >= kExactDoubles) return ScalarColoursInline(ramp, first, n, out);
    if (double(ramp.step) >= kExactBlendStep) return Sse2ExactColours(ramp, first, n, out);
    constexpr int kBlock = 8;
    const __m128d step = _mm_set1_pd(double(ramp.step));
    const __m128d low = _mm_set1_pd(double(ramp.low));
    __m128d k = _mm_set_pd(double(first + 1), double(first));
    const __m128d two = _mm_set1_pd(2.0);
    // From a group's units to a steady block's first and last.
    const __m128d ends = _mm_set_pd(double(kBlock - 2), 0.0);
    EntryPair pair;
    if (n >= kHeldBatchUnits && HeldBatch(ramp, pair, kBlock, first, n, out)) return true;
    int i = 0;
    while (i + kBlock <= n) {
        const __m128d pos = _mm_mul_pd(_mm_add_pd(k, ends), step);
        const int idx = SharedEntry(ramp, _mm_cvtsd_f64(pos),
                                    _mm_cvtsd_f64(_mm_unpackhi_pd(pos, pos)));
        if (idx >= 0) {
            pair.Load(ramp, idx, kBlock);
            if (pair.steady) {
                const __m128i colour = Group2(pair, low, pos);
                const __m128i held = _mm_shuffle_epi32(colour, 0);
                if ((_mm_movemask_epi8(_mm_cmpeq_epi32(colour, held)) & 0xFF) == 0xFF) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), held);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), held);
                    i += kBlock;
                    k = _mm_add_pd(k, _mm_set1_pd(double(kBlock)));
                    continue;
                }
            }
            // The block's ends blend one entry pair, so every unit between them does.
            for (int g = 0; g < kBlock / 2; ++g, i += 2, k = _mm_add_pd(k, two)) {
                _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i),
                                 Group2(pair, low, _mm_mul_pd(k, step)));
            }
            continue;
        }
        for (int g = 0; g < kBlock / 2; ++g, i += 2, k = _mm_add_pd(k, two)) {
            Sse2Group(ramp, pair, kBlock, low, _mm_mul_pd(k, step), first + i, out + i);
        }
    }
    for (; i + 2 <= n; i += 2, k = _mm_add_pd(k, two)) {
        Sse2Group(ramp, pair, kBlock, low, _mm_mul_pd(k, step), first + i, out + i);
    }
    ScalarColoursInline(ramp, first + i, n - i, out + i);
    return false;
}

// One channel of four units, truncated to integers. Both entries' channels are at most 255
// and keep + frac is one within an ulp, so the blend lies in [0, 255] and truncates to its
// low byte: packing with saturation below keeps what the low byte would.
__attribute__((target("avx2"))) inline __m128i Blend4(double a, double b, __m256d keep,
                                                      __m256d frac) {
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(a), keep),
                                      _mm256_mul_pd(_mm256_set1_pd(b), frac));
    return _mm256_cvttpd_epi32(sum);
}

__attribute__((target("avx2"))) inline __m128i Group4(const EntryPair& pair, __m256d low,
                                                      __m256d pos) {
    const __m256d frac = _mm256_sub_pd(_mm256_add_pd(low, pos), _mm256_set1_pd(double(pair.idx)));
    const __m256d keep = _mm256_sub_pd(_mm256_set1_pd(1.0), frac);
    const __m128i red = Blend4(pair.a[0], pair.b[0], keep, frac);
    const __m128i green = Blend4(pair.a[1], pair.b[1], keep, frac);
    const __m128i blue = Blend4(pair.a[2], pair.b[2], keep, frac);
    // The four reds, greens and blues as bytes in a row, then each unit's three together.
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(red, green), _mm_packus_epi32(blue, blue));
    return _mm_shuffle_epi8(bytes, _mm_setr_epi8(0, 4, 8, -1, 1, 5, 9, -1, 2, 6, 10, -1, 3, 7, 11, -1));
}

// The first and last unit's positions of a group of four.
__attribute__((target("avx2"))) inline int SharedEntry4(const SmoothRamp& ramp, __m256d pos) {
    const __m128d high = _mm256_extractf128_pd(pos, 1);
    return SharedEntry(ramp, _mm256_cvtsd_f64(pos), _mm_cvtsd_f64(_mm_unpackhi_pd(high, high)));
}

// Four units from unit first, at positions pos.
__attribute__((target("avx2"))) inline void Avx2Group(const SmoothRamp& ramp, EntryPair& pair,
                                                      int blockUnits, __m256d low, __m256d pos,
                                                      long long first, std::uint32_t* out) {
    const int idx = SharedEntry4(ramp, pos);
    if (idx < 0) {
        ScalarColoursInline(ramp, first, 4, out);
        return;
    }
    pair.Load(ramp, idx, blockUnits);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), Group4(pair, low, pos));
}

// Eight units of a stretch in AVX2 registers, each unit's three numbers in a 64-bit lane:
// units 0, 1, 4, 5 (even) and 2, 3, 6, 7 (odd), so that a byte shuffle within each 128-bit half
// takes every channel's byte (byte 6 of its lane, as the numbers stay below 2^56) straight to
// its place among the eight colours.
struct Avx2Stretch {
    static constexpr int kUnits = 8;
    __m256i even[3];
    __m256i odd[3];
    __m256i grow[3];
    __attribute__((target("avx2"))) explicit Avx2Stretch(const ExactPair& pair) {
        for (int c = 0; c < 3; ++c) {
            // Units 0, 1, 4, 5 take none, one, four and five changes, and 2, 3, 6, 7 two more.
            const __m256i number = _mm256_set1_epi64x(static_cast<long long>(pair.number[c]));
            const __m256i change = _mm256_set1_epi64x(static_cast<long long>(pair.change[c]));
            even[c] = _mm256_add_epi64(
                _mm256_add_epi64(number, _mm256_and_si256(change, _mm256_set_epi64x(-1, 0, -1, 0))),
                _mm256_and_si256(_mm256_slli_epi64(change, 2), _mm256_set_epi64x(-1, -1, 0, 0)));
            odd[c] = _mm256_add_epi64(even[c], _mm256_slli_epi64(change, 1));
            grow[c] = _mm256_slli_epi64(change, 3);
        }
    }
    // Channel c of the first unit in a half goes to byte c of the half, of the second to
    // byte 4 + c; the odd units' follow at 8 + c and 12 + c.
    __attribute__((target("avx2"))) static __m256i Pick(__m256i number, int to) {
        const char z = -1;
        const __m128i half = _mm_setr_epi8(
            to == 0 ? 6 : z, to == 1 ? 6 : z, to == 2 ? 6 : z, z, to == 0 ? 14 : z,
            to == 1 ? 14 : z, to == 2 ? 14 : z, z, to == 8 ? 6 : z, to == 9 ? 6 : z,
            to == 10 ? 6 : z, z, to == 8 ? 14 : z, to == 9 ? 14 : z, to == 10 ? 14 : z, z);
        return _mm256_shuffle_epi8(number, _mm256_broadcastsi128_si256(half));
    }
    __attribute__((target("avx2"))) void Store(std::uint32_t* out) const {
        const __m256i colours = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(Pick(even[0], 0), Pick(odd[0], 8)),
                            _mm256_or_si256(Pick(even[1], 1), Pick(odd[1], 9))),
            _mm256_or_si256(Pick(even[2], 2), Pick(odd[2], 10)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), colours);
    }
    __attribute__((target("avx2"))) void Advance() {
        for (int c = 0; c < 3; ++c) {
            even[c] = _mm256_add_epi64(even[c], grow[c]);
            odd[c] = _mm256_add_epi64(odd[c], grow[c]);
        }
    }
};

[[gnu::noinline]] __attribute__((target("avx2"))) bool Avx2ExactColours(
    const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    return ExactColours<Avx2Stretch>(ramp, first, n, out);
}

__attribute__((target("avx2"))) bool Avx2Colours(const SmoothRamp& ramp, long long first, int n,
                                                 std::uint32_t* out) {
    if (first < 0 || first + n >= kExactDoubles) return ScalarColoursInline(ramp, first, n, out);
    if (double(ramp.step) >= kExactBlendStep) return Avx2ExactColours(ramp, first, n, out);
    constexpr int kBlock = 16;
    const __m256d step = _mm256_set1_pd(double(ramp.step));
    const __m256d low = _mm256_set1_pd(double(ramp.low));
    const __m256d four = _mm256_set1_pd(4.0);
    __m256d k = _mm256_set_pd(double(first + 3), double(first + 2), double(first + 1),
                              double(first));
    // From a group's units to four units spread over a steady block, its first and last
    // among them.
    const __m256d spread = _mm256_set_pd(double(kBlock - 4), double(kBlock / 2 - 2), 2.0, 0.0);
    EntryPair pair;
    if (n >= kHeldBatchUnits && HeldBatch(ramp, pair, kBlock, first, n, out)) return true;
    int i = 0;
    while (i + kBlock <= n) {
        const __m256d pos = _mm256_mul_pd(_mm256_add_pd(k, spread), step);
        const int idx = SharedEntry4(ramp, pos);
        if (idx >= 0) {
            pair.Load(ramp, idx, kBlock);
            if (pair.steady) {
                const __m128i colour = Group4(pair, low, pos);
                const __m128i held = _mm_shuffle_epi32(colour, 0);
                if (_mm_movemask_epi8(_mm_cmpeq_epi32(colour, held)) == 0xFFFF) {
                    for (int q = 0; q < kBlock; q += 4) {
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + q), held);
                    }
                    i += kBlock;
                    k = _mm256_add_pd(k, _mm256_set1_pd(double(kBlock)));
                    continue;
                }
            }
            // The block's ends blend one entry pair, so every unit between them does.
            for (int g = 0; g < kBlock / 4; ++g, i += 4, k = _mm256_add_pd(k, four)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                                 Group4(pair, low, _mm256_mul_pd(k, step)));
            }
            continue;
        }
        for (int g = 0; g < kBlock / 4; ++g, i += 4, k = _mm256_add_pd(k, four)) {
            Avx2Group(ramp, pair, kBlock, low, _mm256_mul_pd(k, step), first + i, out + i);
        }
    }
    for (; i + 4 <= n; i += 4, k = _mm256_add_pd(k, four)) {
        Avx2Group(ramp, pair, kBlock, low, _mm256_mul_pd(k, step), first + i, out + i);
    }
    ScalarColoursInline(ramp, first + i, n - i, out + i);
    return false;
}

#endif

using ColourFiller = bool (*)(const SmoothRamp&, long long, int, std::uint32_t*);

ColourFiller FillerOf(ScanLevel level) {
#if defined(__x86_64__)
    if (level == ScanLevel::Avx2) return Avx2Colours;
    if (level == ScanLevel::Sse2) return Sse2Colours;
#else
    (void)level;
#endif
    return ScalarColours;
}

}  // namespace

std::uint32_t SmoothColourOf(const SmoothRamp& ramp, long long k) {
    return SmoothColourInline(ramp, k);
}

bool SmoothColours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    static const ColourFiller filler = FillerOf(ActiveScanLevel());
    return filler(ramp, first, n, out);
}

void SmoothColoursAt(ScanLevel level, const SmoothRamp& ramp, long long first, int n,
                     std::uint32_t* out) {
    FillerOf(level)(ramp, first, n, out);
}
