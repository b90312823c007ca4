// The Edit menu's Undo and Redo items, kept apart so that every command that records a step
// can show it without taking in the command table.
#include "history_menu.h"

#include "platform.h"
#include "resource_ids.h"

void ShowHistoryState(const AppState& app) {
    platform::SetMenuItemEnabled(IDC_UNDO, CanUndo(app.edit.history));
    platform::SetMenuItemEnabled(IDM_REDO, CanRedo(app.edit.history));
}
