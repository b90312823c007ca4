// Painting of the palette grid, gradient strip and background swatch, and the mouse
// handling that selects cells and picks colours.
#include "palette_view.h"

#include "redraw.h"
#include "shell.h"
#include "palette/palette.h"
#include "palette/range_ops.h"
#include "platform.h"
#include "status_line.h"

namespace {

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 192, 0};

// One closed path from the top-left corner; LineTo leaves out each segment's end point, so
// every pixel of the outline is drawn exactly once.
void Outline(int left, int top, int right, int bottom) {
    platform::CanvasMoveTo(left, top);
    platform::CanvasLineTo(right, top);
    platform::CanvasLineTo(right, bottom);
    platform::CanvasLineTo(left, bottom);
    platform::CanvasLineTo(left, top);
}

void PaintCell(const AppState& app, int column, int row) {
    int position = column + kGridColumns * row;
    int entry = EntryAt(app.display, position);
    int left = kGridLeft + kCellSize * column;
    int top = kGridTop + kCellSize * row;

    // Frames mark palette entries, so a frame moves with its entry when the roll changes.
    if (entry == app.selection.primary)
        platform::CanvasSetPen(platform::PenStyle::Dotted, kWhite);
    else if (entry == app.selection.secondary)
        platform::CanvasSetPen(platform::PenStyle::Dotted, kGreen);
    else
        platform::CanvasSetPen(platform::PenStyle::Solid, kBlack);
    Rgb previous = platform::CanvasSetBackColour(kBlack);  // the gaps between the dots
    Outline(left, top, left + kCellSize - 1, top + kCellSize - 1);
    platform::CanvasSetBackColour(previous);

    platform::CanvasFillRect(left + 1, top + 1, left + kCellSize - 1, top + kCellSize - 1,
                             app.display.displayPalette[position]);

    // The keyboard cursor: a white ring inside the frame with a black ring inside that, so
    // that one of them stands out on any colour and neither looks like a selection frame.
    if (app.gridFocused && entry == app.gridCursor) {
        platform::CanvasSetPen(platform::PenStyle::Solid, kWhite);
        Outline(left + 1, top + 1, left + kCellSize - 2, top + kCellSize - 2);
        platform::CanvasSetPen(platform::PenStyle::Solid, kBlack);
        Outline(left + 2, top + 2, left + kCellSize - 3, top + kCellSize - 3);
    }
}

void InvalidateCell(int position) {
    const CellBox box = CellBoxAt(position);
    platform::InvalidateRegion(box.left, box.top, box.right, box.bottom);
}

}  // namespace

void PaintPaletteView(AppState& app) {
    const Rgb back = app.output.backColor;
    // The border stands out against the swatch: white up to a channel sum of 382.
    const Rgb border = back.red + back.green + back.blue <= 382 ? kWhite : kBlack;

    ComputeDisplayPalette(app.edit.palette, app.display);

    for (int row = 0; row < kGridRows; ++row)
        for (int column = 0; column < kGridColumns; ++column) PaintCell(app, column, row);

    platform::CanvasFillRect(kSwatchLeft, kSwatchTop, kSwatchRight, kSwatchBottom, border);
    platform::CanvasFillRect(kSwatchLeft + 1, kSwatchTop + 1, kSwatchRight - 1,
                             kSwatchBottom - 1, back);

    // The label's own background first: its smoothed letters blend with what lies below
    // them, so text drawn again over itself would darken at every paint.
    platform::CanvasFillRect(kSwatchLabelLeft, kSwatchLabelTop, kSwatchLabelRight,
                             kSwatchLabelBottom, kClientBackground);
    platform::CanvasSetBackTransparent();
    platform::CanvasDrawText(kSwatchLabelLeft, kSwatchLabelTop, kSwatchLabelRight,
                             kSwatchLabelBottom, "BackColor");

    // The outline runs along the pixels just outside the strip.
    platform::CanvasSetPen(platform::PenStyle::Solid, kBlack);
    Outline(kStripLeft - 1, kStripTop - 1, kStripRight, kStripBottom);

    for (int y = kStripTop; y < kStripBottom; ++y) {
        for (int entry = 0; entry < 256; ++entry) {
            const int left = kStripLeft + kStripEntryWidth * entry;
            for (int x = left; x < left + kStripEntryWidth; ++x)
                platform::CanvasSetPixel(x, y, app.display.displayPalette[entry]);
        }
    }
}

CellBox CellBoxAt(int position) {
    const int left = kGridLeft + kCellSize * (position % kGridColumns);
    const int top = kGridTop + kCellSize * (position / kGridColumns);
    return CellBox{left, top, left + kCellSize, top + kCellSize};
}

int GridCursorPosition(const AppState& app) {
    return PositionOf(app.display, app.gridCursor < 0 ? app.selection.primary : app.gridCursor);
}

void OnGridFocus(AppState& app, bool focused) {
    if (focused && app.gridCursor < 0) app.gridCursor = app.selection.primary;
    app.gridFocused = focused ? 1 : 0;
    InvalidateCell(GridCursorPosition(app));
    ShowStatusLine(app);
}

void OnGridKey(AppState& app, GridKey key) {
    if (app.gridCursor < 0) app.gridCursor = app.selection.primary;
    const int position = GridCursorPosition(app);
    const int column = position % kGridColumns;
    const int row = position / kGridColumns;
    int next = position;
    switch (key) {
        case GridKey::Left: next = column > 0 ? position - 1 : position; break;
        case GridKey::Right: next = column < kGridColumns - 1 ? position + 1 : position; break;
        case GridKey::Up: next = row > 0 ? position - kGridColumns : position; break;
        case GridKey::Down: next = row < kGridRows - 1 ? position + kGridColumns : position; break;
        case GridKey::Home: next = position - column; break;
        case GridKey::End: next = position - column + kGridColumns - 1; break;
        case GridKey::Select: SelectEntry(app, app.gridCursor); return;
        case GridKey::SelectOtherEnd:
            if (app.gridCursor == app.selection.primary ||
                app.gridCursor == app.selection.secondary)
                return;
            app.selection.secondary = app.gridCursor;
            RedrawAll();
            RefreshStatus(app);
            return;
        case GridKey::ChooseColour:
            SelectEntry(app, app.gridCursor);
            PickEntryColor(app, app.gridCursor);
            return;
    }
    if (next == position) return;
    app.gridCursor = EntryAt(app.display, next);
    InvalidateCell(position);
    InvalidateCell(next);
    ShowStatusLine(app);
}

int HitTestCell(const AppState& app, int x, int y) {
    if (x < kGridLeft || y < kGridTop) return -1;
    int column = (x - kGridLeft) / kCellSize;
    if (column >= kGridColumns) return -1;
    int row = (y - kGridTop) / kCellSize;
    int position = column + kGridColumns * row;
    if (position > 255) return -1;
    return EntryAt(app.display, position);
}

void SelectEntry(AppState& app, int hit) {
    if (hit < 0 || hit > 255) return;
    if (hit == app.selection.primary || hit == app.selection.secondary) return;
    app.selection.secondary = app.selection.primary;
    app.selection.primary = hit;
    RedrawAll();
    RefreshStatus(app);
}

void OnMouseMove(AppState& app, int x, int y) {
    const int hit = HitTestCell(app, x, y);
    if (hit == app.hoverEntry) return;
    app.hoverEntry = hit;
    ShowStatusLine(app);
}

void OnMouseLeave(AppState& app) {
    if (app.hoverEntry < 0) return;
    app.hoverEntry = -1;
    ShowStatusLine(app);
}

void PickEntryColor(AppState& app, int index) {
    if (index < 0 || index > 255) return;
    // The chooser starts from the stored colour, not the display-mapped one in the grid.
    Rgb chosen{};
    if (!platform::ChooseColour(app.edit.palette[index], app.customColors, &chosen)) return;
    SnapshotUndo(app.edit);
    app.edit.palette[index] = chosen;
    RedrawAll();
    ShowHistoryState(app);
    RefreshStatus(app);
}

void PickBackColor(AppState& app) {
    Rgb chosen{};
    // The back colour is no part of the palette, so it is no step of the palette's history.
    if (!platform::ChooseColour(app.output.backColor, app.customColors, &chosen)) return;
    app.output.backColor = chosen;
    platform::InvalidateRegion(kSwatchLeft, kSwatchTop, kSwatchRight, kSwatchBottom);
    platform::InvalidateLivePreview();
}

namespace {

bool InSwatchHitArea(int x, int y) {
    return x >= kSwatchLeft && x <= kSwatchRight && y >= kSwatchTop && y <= kSwatchBottom;
}

}  // namespace

void OnLButtonDown(AppState& app, int x, int y) {
    SelectEntry(app, HitTestCell(app, x, y));
}

void OnRButtonDown(AppState& app, int x, int y) {
    app.rightPressIndex = HitTestCell(app, x, y);
    SelectEntry(app, app.rightPressIndex);
}

void OnRButtonUp(AppState& app, int x, int y) {
    // The chooser opens for the pressed cell wherever the button is released.
    if (app.rightPressIndex != -1)
        PickEntryColor(app, app.rightPressIndex);
    else if (InSwatchHitArea(x, y))
        PickBackColor(app);
}
