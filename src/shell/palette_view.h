// The palette view's geometry, its hit test and the selection and colour-picking rules.
#pragma once

#include "app_state.h"

// Cell (c, r) frames the 16 x 16 square from (kGridLeft + 16c, kGridTop + 16r).
constexpr int kGridLeft = 8;
constexpr int kGridTop = 4;
constexpr int kCellSize = 16;
constexpr int kGridColumns = 32;
constexpr int kGridRows = 8;

// The swatch's border square; the right-click area is one pixel wider and taller.
constexpr int kSwatchLeft = 417;
constexpr int kSwatchTop = 143;
constexpr int kSwatchRight = 432;   // exclusive
constexpr int kSwatchBottom = 158;  // exclusive

// The palette entry whose cell frame holds (x, y), or -1.
int HitTestCell(const AppState& app, int x, int y);
// A new entry becomes primary and the old primary secondary; -1, primary and secondary
// change nothing.
void SelectEntry(AppState& app, int hit);
void PickEntryColor(AppState& app, int index);
// The colour chooser for backColor; only the swatch is repainted.
void PickBackColor(AppState& app);
