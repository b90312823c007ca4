// Thirty-two bytes in an AVX2 register, as the generic kernels see a lane of bytes. Included
// inside the AVX2 level's namespace (kernels/avx2.cpp), after <immintrin.h>; it includes
// nothing itself.

struct Avx2Lanes {
    using Vector = __m256i;
    using Mask = std::uint32_t;  // a bit a byte
    static constexpr unsigned kWidth = 32;

    static Vector Load(const unsigned char* p) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    }
    static Vector Splat(unsigned char c) { return _mm256_set1_epi8(char(c)); }
    static Vector Zero() { return _mm256_setzero_si256(); }
    static Vector Equal(Vector a, Vector b) { return _mm256_cmpeq_epi8(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm256_or_si256(a, b); }
    static Vector And(Vector a, Vector b) { return _mm256_and_si256(a, b); }
    static Vector Xor(Vector a, Vector b) { return _mm256_xor_si256(a, b); }
    static Vector AndNot(Vector a, Vector b) { return _mm256_andnot_si256(a, b); }  // ~a & b
    static Vector Add(Vector a, Vector b) { return _mm256_add_epi8(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm256_sub_epi8(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm256_min_epu8(a, b); }  // unsigned
    // a > b, the bytes taken as signed.
    static Vector Greater(Vector a, Vector b) { return _mm256_cmpgt_epi8(a, b); }
    static Mask Bits(Vector v) { return Mask(_mm256_movemask_epi8(v)); }
    static bool AllZero(Vector v) { return _mm256_testz_si256(v, v) != 0; }
    static unsigned CountBits(Mask x) { return unsigned(_mm_popcnt_u32(x)); }
    // Bit i set when an odd number of the bits 0..i of x are: one carry-less product by all
    // ones, which every processor with AVX2 has.
    static std::uint64_t PrefixParity(std::uint64_t x) {
        return std::uint64_t(_mm_cvtsi128_si64(_mm_clmulepi64_si128(
            _mm_cvtsi64_si128(static_cast<long long>(x)), _mm_set1_epi8(-1), 0)));
    }
};
