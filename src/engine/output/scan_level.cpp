// The choice of the kernels' level: the best that the build and the processor have, held
// down by MIRVO_SCAN. Which levels there are, the file of levels that the build links says
// (kernels/x86_64.cpp or kernels/portable.cpp, which define KernelsAt and ScanLevelAvailable).
#include "output/scan_level.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>


namespace {

ScanLevel ChooseLevel() {
    ScanLevel level = ScanLevel::Scalar;
    for (ScanLevel higher : {ScanLevel::Sse2, ScanLevel::Avx2}) {
        if (ScanLevelAvailable(higher)) level = higher;
    }
    const char* forced = std::getenv("MIRVO_SCAN");
    if (forced == nullptr) return level;
    for (ScanLevel lower : {ScanLevel::Scalar, ScanLevel::Sse2}) {
        if (std::strcmp(forced, ScanLevelName(lower)) == 0 && level > lower) level = lower;
    }
    return level;
}

}  // namespace

ScanLevel ActiveScanLevel() {
    static const ScanLevel level = ChooseLevel();
    return level;
}

const char* ScanLevelName(ScanLevel level) {
    switch (level) {
        case ScanLevel::Scalar: return "scalar";
        case ScanLevel::Sse2: return "sse2";
        case ScanLevel::Avx2: return "avx2";
    }
    return "scalar";
}
