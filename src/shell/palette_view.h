// The palette view's geometry, its hit test and the selection and colour-picking rules.
#pragma once

#include "app_state.h"

// Cell (c, r) frames the 16 x 16 square from (kGridLeft + 16c, kGridTop + 16r).
constexpr int kGridLeft = 8;
constexpr int kGridTop = 4;
constexpr int kCellSize = 16;
constexpr int kGridColumns = 32;
constexpr int kGridRows = 8;

// The gradient strip below the grid: each of the 256 display entries as a column of
// kStripEntryWidth pixels, kStripHeight rows high, inside a one-pixel black outline.
constexpr int kStripLeft = kGridLeft;
constexpr int kStripTop = 135;
constexpr int kStripEntryWidth = 2;
constexpr int kStripHeight = 3;
constexpr int kStripRight = kStripLeft + 256 * kStripEntryWidth;  // exclusive
constexpr int kStripBottom = kStripTop + kStripHeight;            // exclusive

// The swatch's border square; the right-click area is one pixel wider and taller.
constexpr int kSwatchLeft = 417;
constexpr int kSwatchTop = 143;
constexpr int kSwatchRight = 432;   // exclusive
constexpr int kSwatchBottom = 158;  // exclusive

// The box of the swatch's label, to its right.
constexpr int kSwatchLabelLeft = 435;
constexpr int kSwatchLabelTop = 139;
constexpr int kSwatchLabelRight = 505;
constexpr int kSwatchLabelBottom = 162;

// The palette entry whose cell frame holds (x, y), or -1.
int HitTestCell(const AppState& app, int x, int y);
// A new entry becomes primary and the old primary secondary; -1, primary and secondary
// change nothing.
void SelectEntry(AppState& app, int hit);
void PickEntryColor(AppState& app, int index);
// The pointer over the client area (client pixels), and leaving it: the status line names
// the cell under it.
void OnMouseMove(AppState& app, int x, int y);
void OnMouseLeave(AppState& app);

// The colour chooser for backColor; only the swatch and the Live Preview are repainted.
void PickBackColor(AppState& app);

// The grid from the keyboard, once it has the focus: the arrows and Home and End move a
// cursor over the cells (it stops at the edges and, like the frames, follows its entry when
// the roll changes), Select is a left click on the cursor's cell, SelectOtherEnd makes that
// cell the other end of the range (the secondary), ChooseColour is a right click on it.
enum class GridKey { Left, Right, Up, Down, Home, End, Select, SelectOtherEnd, ChooseColour };
// The focus arriving puts the cursor on the primary the first time; the cursor's cell is
// repainted either way.
void OnGridFocus(AppState& app, bool focused);
void OnGridKey(AppState& app, GridKey key);
// The cursor's display position, 0..255.
int GridCursorPosition(const AppState& app);
// The cell's rectangle (frame included, right and bottom exclusive) at a display position.
struct CellBox {
    int left, top, right, bottom;
};
CellBox CellBoxAt(int position);
