// The gradient writer: turns a text into the HTML fragment in which every visible unit is
// wrapped in a font element of its own colour.
#pragma once

#include <cstddef>

#include "palette/palette.h"

struct AppState;

// The zero-filled buffer that always holds the fragment of a text of `length` bytes.
constexpr std::size_t FragmentCapacity(std::size_t length) { return 34 * length + 1; }

// Counting pass: the number of visible units of the text. Resets the scanner first.
long long CountVisibleUnits(AppState& app, const char* text, std::size_t length);

// The colouring pass, which may be fed the text in pieces of any size (a piece may end in
// the middle of a tag, an entity or a UTF-8 sequence).
struct ColouringPass {
    int low;
    int high;
    long long count;
    float step;        // single precision, as the Smooth rule requires
    char separator;
    long long k;       // units coloured so far
    int cursor;        // stepped mode: the position of the next unit
    unsigned char pending[4];  // the start of a UTF-8 sequence cut by the end of a piece
    int pendingLength;
};

// Output a piece of `length` bytes can produce at most, held-back bytes included.
constexpr std::size_t MaxPieceOutput(std::size_t length) { return 34 * length + 600; }

// Starts a pass over a text whose counting pass gave count (> 0). Resets the scanner.
void BeginColouringPass(AppState& app, ColouringPass& pass, long long count);
// Appends the fragment of the next piece to out, which has room for MaxPieceOutput(length)
// bytes; returns the number of bytes written. An entity collects its bytes until it ends;
// should a tag inside it carry them past the 255 bytes of entityBuffer, the bytes collected
// so far go out uncoloured and the entity's element holds the rest.
std::size_t ColourPiece(AppState& app, ColouringPass& pass, const char* piece,
                        std::size_t length, char* out);
// Ends the pass: writes what is still held back, the start of a UTF-8 sequence that the
// text ended in (each of its bytes a character of its own, as the counting pass took them)
// and then an entity left open, uncoloured, as it stands. Returns the number of bytes
// written (< 600).
std::size_t FinishColouringPass(AppState& app, ColouringPass& pass, char* out);

// The whole colouring pass over one text, into a zero-filled buffer of
// FragmentCapacity(length) bytes that it never grows; count is CountVisibleUnits of the
// same text under the same settings. Returns the fragment's length.
std::size_t WriteGradientHtml(AppState& app, const char* text, std::size_t length,
                              long long count, char* buffer);

// The colouring pass's units and colours, for callers that draw them themselves: every
// byte of the text reaches exactly one call, in order.
class UnitVisitor {
public:
    virtual ~UnitVisitor() = default;
    // One visible unit (a character, or a whole entity as written) and its colour.
    virtual void Unit(const char* bytes, std::size_t length, Rgb colour) = 0;
    // Bytes that stay uncoloured: tags, whitespace under Ignore Whitespace, an entity left
    // open.
    virtual void Uncoloured(const char* bytes, std::size_t length) = 0;
};
// Runs the counting and the colouring pass over the whole text under app's settings and
// hands every unit to visitor; returns the number of units.
long long VisitColouredUnits(AppState& app, const char* text, std::size_t length,
                             UnitVisitor& visitor);
