// The engine's records together, as the engine's tests, the benchmarks and the fuzz targets
// drive them: the palette, the range, the display mapping, the output options and the
// writer's scanner.
#pragma once

#include "output/markup_scanner.h"
#include "output/output_options.h"
#include "palette/palette.h"

struct Records {
    EditedPalette edit;
    Selection selection;
    DisplayMapping display;
    OutputOptions output;
    MarkupScanner scanner{};
};
