// The Edit menu's Undo and Redo items, greyed while the history has no step their way.
#pragma once

#include "app_state.h"

// Edit > Undo and Edit > Redo enabled while there is a step to take, greyed otherwise.
// Every handler that changes the history ends with it.
void ShowHistoryState(const AppState& app);
