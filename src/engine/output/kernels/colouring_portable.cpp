// The colouring pass of a build for a processor without kernels of its own: the byte
// lookups' alone, built in this one file with the end of a pass, for the reason
// colour_piece.h gives.
#include <cstddef>

#include "output/byte_lookups.h"
#include "output/colour_piece.h"
#include "output/kernels/levels.h"

#include "output/kernels/colouring_scalar.h"
