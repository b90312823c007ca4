// The Smooth colours of the AVX2 level: four or eight units at once. Included inside the
// level's namespace (kernels/avx2.cpp) after output/unit_colours.h, <immintrin.h>,
// smooth_colours.h and sse2_colours.h; it includes nothing itself.

// One channel of four units, truncated to integers. Both entries' channels are at most 255
// and keep + frac is one within an ulp, so the blend lies in [0, 255] and truncates to its
// low byte: packing with saturation below keeps what the low byte would.
inline __m128i Blend4(double a, double b, __m256d keep, __m256d frac) {
    const __m256d sum = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(a), keep),
                                      _mm256_mul_pd(_mm256_set1_pd(b), frac));
    return _mm256_cvttpd_epi32(sum);
}

inline __m128i Group4(const EntryPair& pair, __m256d low, __m256d pos) {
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
inline int SharedEntry4(const SmoothRamp& ramp, __m256d pos) {
    const __m128d high = _mm256_extractf128_pd(pos, 1);
    return SharedEntry(ramp, _mm256_cvtsd_f64(pos), _mm_cvtsd_f64(_mm_unpackhi_pd(high, high)));
}

// Four units from unit first, at positions pos.
inline void Avx2Group(const SmoothRamp& ramp, EntryPair& pair, int blockUnits, __m256d low,
                      __m256d pos, long long first, std::uint32_t* out) {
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
    explicit Avx2Stretch(const ExactPair& pair) {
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
    static __m256i Pick(__m256i number, int to) {
        const char z = -1;
        const __m128i half = _mm_setr_epi8(
            to == 0 ? 6 : z, to == 1 ? 6 : z, to == 2 ? 6 : z, z, to == 0 ? 14 : z,
            to == 1 ? 14 : z, to == 2 ? 14 : z, z, to == 8 ? 6 : z, to == 9 ? 6 : z,
            to == 10 ? 6 : z, z, to == 8 ? 14 : z, to == 9 ? 14 : z, to == 10 ? 14 : z, z);
        return _mm256_shuffle_epi8(number, _mm256_broadcastsi128_si256(half));
    }
    void Store(std::uint32_t* out) const {
        const __m256i colours = _mm256_or_si256(
            _mm256_or_si256(_mm256_or_si256(Pick(even[0], 0), Pick(odd[0], 8)),
                            _mm256_or_si256(Pick(even[1], 1), Pick(odd[1], 9))),
            _mm256_or_si256(Pick(even[2], 2), Pick(odd[2], 10)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), colours);
    }
    void Advance() {
        for (int c = 0; c < 3; ++c) {
            even[c] = _mm256_add_epi64(even[c], grow[c]);
            odd[c] = _mm256_add_epi64(odd[c], grow[c]);
        }
    }
};

[[gnu::noinline]] bool Avx2ExactColours(
    const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    return ExactColours<Avx2Stretch>(ramp, first, n, out);
}

bool Avx2Colours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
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

