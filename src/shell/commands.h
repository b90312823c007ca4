// The command and scroll tables behind OnCommand and OnHScroll, and the whole-window repaint.
#pragma once

#include "app_state.h"

// Invalidates the whole client area of the main window, without erasing the background.
void RedrawAll();

// Who takes the undo snapshot of a command.
enum class SnapshotRule {
    None,
    Dispatcher,  // OnCommand takes it just before the action
    Operation,   // the operation takes it itself, before its first change
};
enum class RedrawRule { Never, Always, WhenActed };

// One row per command id range (first..last, both included). The action returns whether it
// acted; only Mirror can decline.
struct CommandRow {
    int first;
    int last;
    SnapshotRule snapshot;
    bool (*action)(AppState& app, int commandId);
    RedrawRule redraw;
};
extern const CommandRow kCommands[];
extern const int kCommandCount;
const CommandRow* FindCommand(int commandId);
