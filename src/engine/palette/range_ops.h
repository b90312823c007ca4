// The one-level undo and the operations on the two selected entries.
#pragma once

struct AppState;

void SnapshotUndo(AppState& app);
void SpreadRange(AppState& app);       // takes its own snapshot
bool MirrorRange(AppState& app);       // false, doing nothing at all, for a range of 4 or less
void SwapSelected(AppState& app);      // no snapshot
void CopyOverSelected(AppState& app);  // takes its own snapshot
void SwapWithUndo(AppState& app);
