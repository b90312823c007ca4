// The gradient writer: turns a text into a fragment in which every visible unit (or run of
// units of one colour) carries its colour, in the chosen output format.
#pragma once

#include <cstddef>

#include "output/colouring_pass.h"
#include "output/markup_scanner.h"
#include "output/output_format.h"
#include "output/output_options.h"
#include "output/unit_count.h"
#include "palette/palette.h"

// The writer reads how to write from the output options, the colours by grid position from
// the display mapping and the gradient's ends from the selection, and carries its place in
// the markup from one piece of text to the next in a scanner of the caller's.

// The format, merging and Human Readable of options as the colouring pass writes them. With
// previewPage, a format that is not HTML comes out as span elements of HTML text, which is
// how the preview page shows it.
OutputStyle OutputStyleOf(const OutputOptions& options, bool previewPage = false);

// The most bytes one byte of text can become in style, its share of held-back bytes aside.
std::size_t MaxOutputPerByte(const OutputStyle& style);

// The zero-filled buffer that always holds the fragment of a text of `length` bytes.
std::size_t FragmentCapacity(const OutputStyle& style, std::size_t length);
inline std::size_t FragmentCapacity(const OutputOptions& options, std::size_t length) {
    return FragmentCapacity(OutputStyleOf(options), length);
}

// The counting pass, whose count a colouring pass starts from, is in unit_count.h.

// The colouring pass (its record is ColouringPass), which may be fed the text in pieces of
// any size (a piece may end in the middle of a tag, an entity, a UTF-8 sequence or a
// grapheme cluster).
// Output a piece of `length` bytes can produce at most, held-back bytes included.
std::size_t MaxPieceOutput(const ColouringPass& pass, std::size_t length);
// What FinishColouringPass can write at most.
std::size_t MaxFinishOutput(const ColouringPass& pass);

// Starts a pass over a text whose counting pass gave count (> 0), in the options' format, or
// in the preview page's form of it, from the primary's position to the secondary's. Resets
// the scanner.
void BeginColouringPass(const OutputOptions& options, const Selection& selection,
                        const DisplayMapping& display, MarkupScanner& scanner, ColouringPass& pass,
                        long long count, bool previewPage = false);
// Starts a pass at unit `first` of a text of count units, in the options' format or the preview
// page's form of it, at a point where the counting pass left the scanner at `state` with no
// entity open, no character cut and no cluster that the next character could join, and
// with state.lastOutput known (not NothingYet or OnlySpaceYet unless first is 0). The pass
// then holds what one pass from the start holds there: an open element or a colour code in
// the colour of unit first - 1, and a held "&" or ESC in the scanner. A pass that stops at
// such a point without FinishColouringPass, followed by one begun there, writes the bytes of
// one pass over both stretches.
void BeginColouringPassAt(const OutputOptions& options, const Selection& selection,
                          const DisplayMapping& display, MarkupScanner& scanner,
                          ColouringPass& pass, long long count, long long first,
                          const MarkupScanner& state, bool previewPage = false);
// Appends the fragment of the next piece to out, which has room for MaxPieceOutput(length)
// bytes; returns the number of bytes written. An entity collects its bytes until it ends;
// should a tag inside it carry them past the 255 bytes of entityBuffer, the bytes collected
// so far go out uncoloured and the entity's element holds the rest.
std::size_t ColourPiece(const OutputOptions& options, const DisplayMapping& display,
                        MarkupScanner& scanner, ColouringPass& pass, const char* piece,
                        std::size_t length, char* out);
// Ends the pass: writes what is still held back (the start of a UTF-8 sequence that the
// text ended in, each of its bytes a character of its own as the counting pass took them; a
// held "&" or ESC), then an entity left open, uncoloured, as it stands, and closes the last
// element or resets the colour. Returns the number of bytes written.
std::size_t FinishColouringPass(const OutputOptions& options, const DisplayMapping& display,
                                MarkupScanner& scanner, ColouringPass& pass, char* out);

// The whole colouring pass over one text, into a zero-filled buffer of
// FragmentCapacity(options, length) bytes that it never grows; count is CountVisibleUnits of
// the same text under the same options. Returns the fragment's length. With previewPage, the
// buffer holds FragmentCapacity(OutputStyleOf(options, true), length) bytes.
std::size_t WriteGradientHtml(const OutputOptions& options, const Selection& selection,
                              const DisplayMapping& display, MarkupScanner& scanner,
                              const char* text, std::size_t length, long long count, char* buffer,
                              bool previewPage = false);

// The colouring pass's units and colours, for callers that draw them themselves: every
// byte of the text reaches exactly one call, in order.
class UnitVisitor {
public:
    virtual ~UnitVisitor() = default;
    // One visible unit (a grapheme cluster, a code point, a byte or an entity) and its colour.
    virtual void Unit(const char* bytes, std::size_t length, Rgb colour) = 0;
    // Bytes that stay uncoloured: tags, escapes, ignored whitespace, an entity left open.
    virtual void Uncoloured(const char* bytes, std::size_t length) = 0;
};
// Runs the counting and the colouring pass over the whole text under the options and hands
// every unit to visitor; returns the number of units.
long long VisitColouredUnits(const OutputOptions& options, const Selection& selection,
                             const DisplayMapping& display, MarkupScanner& scanner,
                             const char* text, std::size_t length, UnitVisitor& visitor);
