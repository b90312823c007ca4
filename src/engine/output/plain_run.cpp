// The plain ASCII run finder: a byte loop, and on x86-64 SSE2 and AVX2 versions that test 16
// or 32 bytes at once, chosen once at start-up.
#include "output/plain_run.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

inline bool PlainAscii(unsigned char c, bool ignoreSpaces) {
    if (c >= 0x80 || c == '<' || c == '&') return false;
    return !(ignoreSpaces && (c == 0 || c == 9 || c == 10 || c == 13 || c == 32));
}

std::size_t ScalarRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    std::size_t n = 0;
    while (n < length && PlainAscii(p[n], ignoreSpaces)) ++n;
    return n;
}

#if defined(__x86_64__)

// A bit set for every byte of the 16 at p that ends the run.
inline unsigned StopMask16(const unsigned char* p, bool ignoreSpaces) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i stop = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('<')),
                                _mm_cmpeq_epi8(v, _mm_set1_epi8('&')));
    if (ignoreSpaces) {
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(9)));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(10)));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(13)));
        stop = _mm_or_si128(stop, _mm_cmpeq_epi8(v, _mm_set1_epi8(32)));
    }
    // The top bit of a byte from 0x80 up is its own stop mark.
    return unsigned(_mm_movemask_epi8(_mm_or_si128(stop, v)));
}

std::size_t Sse2Run(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    std::size_t n = 0;
    for (; n + 16 <= length; n += 16) {
        const unsigned stop = StopMask16(p + n, ignoreSpaces);
        if (stop) return n + std::size_t(__builtin_ctz(stop));
    }
    return n + ScalarRun(p + n, length - n, ignoreSpaces);
}

__attribute__((target("avx2"))) std::size_t Avx2Run(const unsigned char* p, std::size_t length,
                                                    bool ignoreSpaces) {
    std::size_t n = 0;
    for (; n + 32 <= length; n += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + n));
        __m256i stop = _mm256_or_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('<')),
                                       _mm256_cmpeq_epi8(v, _mm256_set1_epi8('&')));
        if (ignoreSpaces) {
            stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(v, _mm256_setzero_si256()));
            stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(9)));
            stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(10)));
            stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(13)));
            stop = _mm256_or_si256(stop, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(32)));
        }
        const unsigned mask = unsigned(_mm256_movemask_epi8(_mm256_or_si256(stop, v)));
        if (mask) return n + std::size_t(__builtin_ctz(mask));
    }
    return n + Sse2Run(p + n, length - n, ignoreSpaces);
}

#endif

using RunFinder = std::size_t (*)(const unsigned char*, std::size_t, bool);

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
    __builtin_cpu_init();
    ScanLevel best = __builtin_cpu_supports("avx2") ? ScanLevel::Avx2 : ScanLevel::Sse2;
#else
    ScanLevel best = ScanLevel::Scalar;
#endif
    const char* forced = std::getenv("MIRVO_SCAN");
    if (forced && std::strcmp(forced, "scalar") == 0) best = ScanLevel::Scalar;
    if (forced && std::strcmp(forced, "sse2") == 0 && best > ScanLevel::Sse2) {
        best = ScanLevel::Sse2;
    }
    return best;
}

// Chosen on the first call rather than at static initialisation, so that a caller in
// another file's static initialiser finds it ready too.
std::size_t ResolveAndRun(const unsigned char* p, std::size_t length, bool ignoreSpaces);
std::atomic<RunFinder> gFinder{ResolveAndRun};

std::size_t ResolveAndRun(const unsigned char* p, std::size_t length, bool ignoreSpaces) {
    const RunFinder finder = FinderOf(ActiveScanLevel());
    gFinder.store(finder, std::memory_order_relaxed);
    return finder(p, length, ignoreSpaces);
}

}  // namespace

ScanLevel ActiveScanLevel() {
    static const ScanLevel level = BestLevel();
    return level;
}

bool ScanLevelAvailable(ScanLevel level) {
#if defined(__x86_64__)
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
    return FinderOf(level)(p, length, ignoreSpaces);
}
