// The engine's records together, as a program without a window drives them: the palette, the
// range, the display mapping, the output options and the scanner the writer carries through
// the text.
#pragma once

#include "output/markup_scanner.h"
#include "output/output_options.h"
#include "palette/palette.h"

struct EngineRecords {
    EditedPalette edit;
    Selection selection;
    DisplayMapping display;
    OutputOptions output;
    MarkupScanner scanner{};
};
