// The colour batches at the level in use; the batches themselves are the kernels' (kernels/).
#include "output/unit_colours.h"

bool SmoothColours(const SmoothRamp& ramp, long long first, int n, std::uint32_t* out) {
    return ActiveKernels().smoothColours(ramp, first, n, out);
}
