// The output formats: which markup of the text passes through uncoloured, and the element
// or code that each coloured unit (or run of units) is written with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "palette/palette.h"

// Which markup of the text passes through uncoloured.
enum class MarkupRules : std::uint8_t {
    Html,            // tags <...> and entities &...;, each entity one unit
    BracketTags,     // tags [...], no entities
    AngleTags,       // tags <...>, no entities
    AmpersandCodes,  // "&" and one of 0-9 a-f k-o r (either case), a two-byte tag
    AnsiEscapes,     // ESC [ ... and a final byte from 0x40 to 0x7E
    None,            // every character is text
};

// The fields an element template can hold.
enum class TemplateField : std::uint8_t { HexLower, HexUpper, Red, Green, Blue, XtermIndex };

// One half of an element (the part before the unit's text, or the part after it): literal
// bytes stored whole, with fields written over or between them. When every field is
// fixed-width, the literal holds placeholders and the fields are patched in at their
// offsets; otherwise the parts are written in turn.
constexpr int kTemplateCapacity = 512;
constexpr int kTemplateFieldCapacity = 64;
struct ElementTemplate {
    char literal[kTemplateCapacity];
    int length;
    struct Slot {
        int offset;  // into literal: where the field goes (patched) or follows (written)
        TemplateField field;
    } slots[kTemplateFieldCapacity];
    int slotCount;
    bool fixedWidth;
    int maxLength;  // bytes one rendering can take
};

// A format as the colouring pass uses it.
struct OutputStyle {
    MarkupRules markup;
    bool stateCodes;   // a code sets the colour for what follows, instead of an element around it
    bool merge;        // neighbouring units of one colour share an element or a code
    bool escapeHtml;   // text and passed-through bytes are written as HTML text (the preview)
    bool writeText;    // false for a template without {text}
    ElementTemplate open;
    ElementTemplate close;
    char end[16];      // after the last byte, when a code was written
    int endLength;
};

enum class OutputFormat : int { Font, Span, BBCode, MiniMessage, Ampersand, Ansi, Ansi256, Template };

// The formats by name, in menu order; the template format is not in it, as only mirvo-cli
// can be handed a template.
struct FormatRow {
    const char* name;
    OutputFormat format;
    MarkupRules markup;
    bool stateCodes;
    const char* open;    // in template syntax
    const char* close;
    const char* end;
    // HTML that the preview page shows as it stands, and whose opening part Human Readable
    // breaks at its first blank.
    bool html;
};
extern const FormatRow kFormats[];
extern const int kFormatCount;
// The row of a format name (as written in the settings file and given to mirvo-cli), or
// nullptr.
const FormatRow* FindFormat(const char* name);
const FormatRow& FormatRowOf(OutputFormat format);

// Whether the preview page can show the format's output as it stands; a template never.
inline bool IsHtmlFormat(OutputFormat format) {
    return format != OutputFormat::Template && FormatRowOf(format).html;
}

// Parses a template of literal text and the fields {text} {hex} {HEX} {r} {g} {b}, with
// {{ and }} for literal braces, into the parts before and after {text} (which may appear at
// most once, since a unit streams between the two parts). The format table alone may also
// use {n}, the nearest xterm colour. False with a message that names the fault, outputs then undefined.
bool CompileTemplate(const char* source, ElementTemplate& before, ElementTemplate& after,
                     bool& hasText, char* error, std::size_t errorSize,
                     bool allowXtermIndex = false);

// Writes one half of an element for a colour into out (room for part.maxLength bytes);
// returns the bytes written.
std::size_t RenderTemplate(const ElementTemplate& part, Rgb colour, char* out);

// Two hex digits for every byte value, lowercase and uppercase.
struct HexPairs {
    char lower[256][2];
    char upper[256][2];
};
constexpr HexPairs MakeHexPairs() {
    HexPairs table{};
    for (int i = 0; i < 256; ++i) {
        table.lower[i][0] = "0123456789abcdef"[i >> 4];
        table.lower[i][1] = "0123456789abcdef"[i & 15];
        table.upper[i][0] = "0123456789ABCDEF"[i >> 4];
        table.upper[i][1] = "0123456789ABCDEF"[i & 15];
    }
    return table;
}
inline constexpr HexPairs kHexPairs = MakeHexPairs();

// The index of xterm's colours 16..255 nearest to colour by squared distance, the lower
// index on a tie.
int NearestXtermColour(Rgb colour);
