// The status line's text, its refreshes, and the hex field of the primary entry.
#include "status_line.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "redraw.h"
#include "output/gradient_writer.h"
#include "palette/colour_names.h"
#include "palette/range_ops.h"
#include "platform.h"
#include "resource_ids.h"

namespace {

// "#rrggbb", the way the grid's cells name their colours too.
void HexText(Rgb colour, char (&text)[8]) {
    // Seven characters and the terminator fill the 8 bytes exactly: 255, 136, 0 becomes "#ff8800".
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
}

// The entry the cell part names, or -1.
int NamedEntry(const AppState& app) {
    // The pointer comes before the grid cursor. A value outside 0 to 255 counts as no cell, so the
    // result can index the palette once it is not -1.
    if (app.hoverEntry >= 0 && app.hoverEntry <= 255) return app.hoverEntry;
    if (app.gridFocused && app.gridCursor >= 0 && app.gridCursor <= 255) return app.gridCursor;
    return -1;
}

void ShowPrimaryInHexField(AppState& app) {
    const Rgb colour = app.edit.palette[app.selection.primary];
    // Rewriting only on a change keeps half-typed text in the field through refreshes that concern
    // something else.
    if (app.hexFieldEntry == app.selection.primary && PackRgb(colour) == app.hexFieldColour) return;
    app.hexFieldEntry = app.selection.primary;
    app.hexFieldColour = PackRgb(colour);
    char text[8];
    HexText(colour, text);
    platform::SetControlText(IDC_HEX_COLOUR, text);
}

}  // namespace

std::size_t StatusLineText(const AppState& app, char* buffer, std::size_t capacity) {
    if (!buffer || capacity == 0) return 0;
    // Stays empty when no cell is named. The longest cell part, with a three-digit entry, takes 23
    // bytes in UTF-8, where the middle dot counts as two.
    char cell[40] = "";
    const int named = NamedEntry(app);
    if (named >= 0) {
        char colour[8];
        HexText(app.edit.palette[named], colour);
        std::snprintf(cell, sizeof cell, "entry %d \u00b7 %s | ", named, colour);
    }
    char primary[8], secondary[8];
    HexText(app.edit.palette[app.selection.primary], primary);
    HexText(app.edit.palette[app.selection.secondary], secondary);
    const int written = std::snprintf(
        buffer, capacity, "%srange %d %s \u2013 %d %s | %lld %s \u00b7 %zu %s", cell, app.selection.primary,
        primary, app.selection.secondary, secondary, app.statusUnits, app.statusUnits == 1 ? "unit" : "units",
        app.statusBytes, app.statusBytes == 1 ? "byte" : "bytes");
    if (written < 0) return 0;
    return std::size_t(written) < capacity ? std::size_t(written) : capacity - 1;
}

void ShowStatusLine(const AppState& app) {
    // Even with both sizes at 20 digits the line stays near 115 bytes, so it is not cut here.
    char text[160];
    StatusLineText(app, text, sizeof text);
    platform::SetControlText(IDC_STATUS_LINE, text);
}

void RefreshStatus(AppState& app) {
    // The fragment that Copy to Clipboard would give now: its units and its bytes.
    ComputeDisplayPalette(app.edit.palette, app.display);
    const std::size_t length = std::strlen(app.text);
    app.statusUnits = CountVisibleUnits(app.output, app.scanner, app.text, length);
    app.statusBytes = 0;
    // With no visible units the writer is not called, and the line reads 0 units and 0 bytes.
    if (app.statusUnits > 0) {
        // The fragment is built only to learn its length and is dropped at the end of the block.
        // FragmentCapacity must cover all that the writer can put out, as the writer is given no
        // limit.
        std::vector<char> fragment(FragmentCapacity(app.output, length));
        app.statusBytes = WriteGradientHtml(app.output, app.selection, app.display, app.scanner,
                                            app.text, length, app.statusUnits, fragment.data());
    }
    ShowStatusLine(app);
    ShowPrimaryInHexField(app);
}

// Leaves the refresh to the caller: the -1 set below makes the next RefreshStatus rewrite the
// field, so that a typed "teal" turns into "#008080".
void ApplyHexField(AppState& app) {
    char text[64];
    const std::size_t length = platform::GetControlText(IDC_HEX_COLOUR, text, sizeof text);
    std::string_view typed(text, length);
    while (!typed.empty() && (typed.front() == ' ' || typed.front() == '\t')) typed.remove_prefix(1);
    while (!typed.empty() && (typed.back() == ' ' || typed.back() == '\t')) typed.remove_suffix(1);
    Rgb colour{};
    if (!ParseColour(typed, colour)) return;
    const Rgb old = app.edit.palette[app.selection.primary];
    // The field shows how the colour is written here, whatever way it was typed.
    app.hexFieldEntry = -1;
    // Typing the colour the entry already has, such as #f80 over #ff8800, adds no step to the
    // history.
    if (PackRgb(old) != PackRgb(colour)) {
        // Must come before the assignment, or the step would hold the new colour and Undo would
        // bring nothing back.
        SnapshotUndo(app.edit);
        app.edit.palette[app.selection.primary] = colour;
        RedrawAll();
    }
}
