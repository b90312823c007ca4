// OutputOptions: how the gradient writer turns a text into a fragment, and the preview page's
// background.
#pragma once

#include "palette/palette.h"

struct OutputOptions {
    Rgb backColor{0, 0, 0};  // the preview page's background (and the desktop's swatch)
    // Each 0 or 1: Smooth spreads the colours over the units instead of stepping through the
    // entries; Human Readable breaks an HTML element's line at the blank of its opening tag;
    // Ignore Whitespace leaves whitespace uncoloured.
    int smooth = 1;
    int humanReadable = 0;
    int ignoreSpaces = 0;
    // 1 where text is UTF-8 (both desktops, mirvo-cli): a well-formed multi-byte sequence is
    // one character. 0 is the single-byte mode, where every byte is a character.
    int utf8Text = 0;
    // In UTF-8 text a visible unit is a whole grapheme cluster; 1 makes it one code point,
    // the older rule (mirvo-cli --units codepoint).
    int codePointUnits = 0;
    // The output format (an OutputFormat) and whether neighbouring units of one colour
    // share an element. The template is mirvo-cli's own, checked before it gets here.
    int outputFormat = 0;
    int mergeRuns = 0;
    char outputTemplate[512]{};
};
