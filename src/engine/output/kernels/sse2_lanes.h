// Sixteen bytes in an SSE2 register, as the generic kernels see a lane of bytes. Included
// inside a level's namespace (kernels/sse2.cpp, kernels/avx2.cpp), after <immintrin.h>, so
// that each level builds its own copy for its own instructions; it includes nothing itself.

struct Sse2Lanes {
    using Vector = __m128i;
    using Mask = unsigned;  // a bit a byte
    static constexpr unsigned kWidth = 16;

    static Vector Load(const unsigned char* p) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    }
    static Vector Splat(unsigned char c) { return _mm_set1_epi8(char(c)); }
    static Vector Zero() { return _mm_setzero_si128(); }
    static Vector Equal(Vector a, Vector b) { return _mm_cmpeq_epi8(a, b); }
    static Vector Or(Vector a, Vector b) { return _mm_or_si128(a, b); }
    static Vector And(Vector a, Vector b) { return _mm_and_si128(a, b); }
    static Vector Xor(Vector a, Vector b) { return _mm_xor_si128(a, b); }
    static Vector AndNot(Vector a, Vector b) { return _mm_andnot_si128(a, b); }  // ~a & b
    static Vector Add(Vector a, Vector b) { return _mm_add_epi8(a, b); }
    static Vector Sub(Vector a, Vector b) { return _mm_sub_epi8(a, b); }
    static Vector Min(Vector a, Vector b) { return _mm_min_epu8(a, b); }  // unsigned
    // a > b, the bytes taken as signed.
    static Vector Greater(Vector a, Vector b) { return _mm_cmpgt_epi8(a, b); }
    // The top bit of each byte.
    static Mask Bits(Vector v) { return unsigned(_mm_movemask_epi8(v)); }
    static bool AllZero(Vector v) { return Bits(Equal(v, Zero())) == 0xFFFFu; }
    // The bits set in a mask: the baseline has no popcnt instruction.
    static unsigned CountBits(Mask x) {
        return unsigned(kBitCounts.count[x & 0xFF]) + kBitCounts.count[(x >> 8) & 0xFF];
    }
    // Bit i set when an odd number of the bits 0..i of x are.
    static std::uint64_t PrefixParity(std::uint64_t x) {
        x ^= x << 1;
        x ^= x << 2;
        x ^= x << 4;
        x ^= x << 8;
        x ^= x << 16;
        x ^= x << 32;
        return x;
    }
};
