// The levels of an x86-64 build: SSE2 everywhere, AVX2 where the processor has it and the
// instructions that the AVX2 file is built with besides.
#include "output/kernels/levels.h"

namespace {

ScanLevel BestLevel() {
    static const ScanLevel best = [] {
        __builtin_cpu_init();
        const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                          __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt") &&
                          __builtin_cpu_supports("pclmul");
        return avx2 ? ScanLevel::Avx2 : ScanLevel::Sse2;
    }();
    return best;
}

}  // namespace

bool ScanLevelAvailable(ScanLevel level) { return level <= BestLevel(); }

const ScanKernels& KernelsAt(ScanLevel level) {
    if (level > BestLevel()) return kernels::kScalar;
    switch (level) {
        case ScanLevel::Avx2: return kernels::kAvx2;
        case ScanLevel::Sse2: return kernels::kSse2;
        case ScanLevel::Scalar: break;
    }
    return kernels::kScalar;
}

void SpinPause() { __builtin_ia32_pause(); }
