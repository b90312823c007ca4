// The one-level undo and the operations on the two selected entries.
#pragma once

struct AppState;
struct Palette;

// Spread's RGB ramp: fills the entries strictly between low and high from the two ends.
void RampRgb(Palette& palette, int low, int high);

void SnapshotUndo(AppState& app);
void SpreadRange(AppState& app);       // takes its own snapshot; OKLab when perceptualSpread
bool MirrorRange(AppState& app);       // false, doing nothing at all, for a range of 4 or less
void SwapSelected(AppState& app);      // no snapshot
void CopyOverSelected(AppState& app);  // takes its own snapshot
void SwapWithUndo(AppState& app);
