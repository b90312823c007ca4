// Where a colouring pass stands between two pieces of its text: the range and step of its
// colours, the units coloured so far, what a piece cut short and the element or code left
// open. The writer's header declares the pass's operations; its sink reads and writes this.
#pragma once

#include "output/output_format.h"
#include "palette/palette.h"

struct ColouringPass {
    int low;
    int high;
    long long count;
    float step;        // single precision, as the Smooth rule requires
    long long k;       // units coloured so far
    unsigned char pending[4];  // the start of a UTF-8 sequence cut by the end of a piece
    int pendingLength;
    OutputStyle style;
    // The element or code written last: an element stays open while the next unit may still
    // join it (a code point of the same cluster, or with merging a unit of its colour).
    int runOpen;
    Rgb runColour;
    int codeValid;     // state formats: the colour last set still holds
    Rgb codeColour;
    int anyCode;
};
