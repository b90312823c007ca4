// The command and scroll tables behind OnCommand and OnHScroll, which the front ends' window
// procedures forward to.
#pragma once

#include "app_state.h"
#include "history_menu.h"
#include "palette/palette_operations.h"

// Scroll bar range; the position comes from the state (ScrollBarValue).
struct ScrollRange {
    int minimum;
    int maximum;
};
ScrollRange ScrollBarRange(int barId);    // W and L 0..255, R 0..256
int ScrollBarValue(const AppState& app, int barId);

// What the user did to a scroll bar: an arrow or a page area (a step), the thumb while it
// is dragged (Track) and where it is let go (Position), Home and End (ToLeft, ToRight), and
// the end of the gesture, which repaints.
enum class ScrollAction {
    LineLeft,
    LineRight,
    PageLeft,
    PageRight,
    ThumbPosition,
    ThumbTrack,
    ToLeft,
    ToRight,
    End,
};

// commandId is the bare id of a control or menu item: a front end whose messages carry a
// notification code beside it (WM_COMMAND) takes the id out first. Returns false for ids
// that have no action: the front end then calls its default procedure.
bool OnCommand(AppState& app, int commandId);
// thumbPosition is read with ThumbPosition and ThumbTrack only.
void OnHScroll(AppState& app, int barId, ScrollAction action, int thumbPosition);

// The Options menu's marks for the output format and Merge Same Colours, from the state.
void ShowOutputOptions(const AppState& app);
// The snapshot rule Dispatcher means that OnCommand takes it, just before the action.
// Always repaints the main window and the Live Preview; Preview only the Live Preview, for
// commands that change what the text shows but nothing in the main window.
enum class RedrawRule { Never, Always, WhenActed, Preview };

// One row per command id range (first..last, both included). The action returns whether it
// acted; only Mirror, Undo and Redo can decline. A palette button's row runs its operation instead, and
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
