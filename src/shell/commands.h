// The command and scroll tables behind OnCommand and OnHScroll, and the whole-window repaint.
#pragma once

#include "app_state.h"
#include "palette/palette_operations.h"

// Invalidates the whole client area of the main window, without erasing the background, and
// the Live Preview, which shows the same palette.
void RedrawAll();

// The Options menu's marks for the output format and Merge Same Colours, from the state.
void ShowOutputOptions(const AppState& app);

// The snapshot rule Dispatcher means that OnCommand takes it, just before the action.
// Always repaints the main window and the Live Preview; Preview only the Live Preview, for
// commands that change what the text shows but nothing in the main window.
enum class RedrawRule { Never, Always, WhenActed, Preview };

// One row per command id range (first..last, both included). The action returns whether it
// acted; only Mirror can decline. A palette button's row runs its operation instead, and
// has the operation's snapshot rule.
struct CommandRow {
    int first;
    int last;
    SnapshotRule snapshot;
    bool (*action)(AppState& app, int commandId);
    RedrawRule redraw;
    const PaletteOperationRow* operation = nullptr;
};
extern const CommandRow kCommands[];
extern const int kCommandCount;
const CommandRow* FindCommand(int commandId);
