// The levels of a build for a processor without kernels of its own: the byte loops alone.
#include "output/kernels/levels.h"

bool ScanLevelAvailable(ScanLevel level) { return level == ScanLevel::Scalar; }

const ScanKernels& KernelsAt(ScanLevel) { return kernels::kScalar; }

void SpinPause() {}
