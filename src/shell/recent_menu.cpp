// The recent palettes list and its File menu items.
#include "recent_menu.h"

#include <cstdio>
#include <cstring>

#include "palette/range_ops.h"
#include "palette_reading.h"
#include "persist/recent_list.h"
#include "platform.h"
#include "redraw.h"
#include "resource_ids.h"

void RemoveRecentMenuItems(AppState& app) {
    for (int i = 0; i < app.recent.count; ++i) platform::RemoveFileMenuItem(IDM_RECENT_FIRST + i);
}

void AppendRecentMenuItems(AppState& app) {
    for (int i = 0; i < app.recent.count; ++i)
        platform::AppendFileMenuItem(IDM_RECENT_FIRST + i, app.recent.slots[i].fileName);
}

void AddRecent(AppState& app, const char* fileName, const char* directory) {
    if (FindRecent(app.recent, fileName, directory) == 0) return;
    // The items go while count still says how many the menu holds.
    RemoveRecentMenuItems(app);
    PutRecentFirst(app.recent, fileName, directory);
    AppendRecentMenuItems(app);
}

void RestoreRecent(AppState& app) {
    // From the last to the first, so that the list ends in the settings file's order.
    int count = app.startupRecent.count;
    if (count > 8) count = 8;
    for (int i = count - 1; i >= 0; --i) {
        RecentEntry entry = app.startupRecent.slots[i];
        AddRecent(app, entry.fileName, entry.directory);
    }
}

void OpenRecent(AppState& app, int commandId) {
    int slot = commandId - IDM_RECENT_FIRST;
    if (slot < 0 || slot >= app.recent.count) return;
    // Copies: AddRecent moves the slots that these strings came from.
    RecentEntry entry = app.recent.slots[slot];
    char path[sizeof entry.directory + sizeof entry.fileName];
    std::snprintf(path, sizeof path, "%s%s", entry.directory, entry.fileName);
    // A file that has gone or fails is reported; its entry stays where it is, and the
    // palette and its history stay as they were.
    if (ReadPaletteAsStep(app, path) != PaletteLoadResult::Read) return;
    AddRecent(app, entry.fileName, entry.directory);
    RedrawAll();
}
