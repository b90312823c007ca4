// The Smooth colours of the SSE2 level: two or four units at once, and the batches whose
// colour holds written from their ends, which the AVX2 level takes too. Included inside a
// level's namespace (kernels/sse2.cpp, avx2.cpp) after output/unit_colours.h, <immintrin.h>
// and smooth_colours.h; it includes nothing itself.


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

inline bool Sse2Colours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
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
