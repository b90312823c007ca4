// The engine's records as a benchmark drives them: the palette, the range, the display
// mapping, the output options and the scanner that the writer carries through a text.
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
