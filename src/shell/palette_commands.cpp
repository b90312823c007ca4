// The Load Palette and Save Palette command sequences over the platform's file dialog.
#include "palette_commands.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "persist/palette_file.h"
#include "recent_menu.h"
#include "platform.h"

static_assert(kLoadPaletteFlags == (platform::kOfnHideReadOnly | platform::kOfnNoChangeDir |
                                    platform::kOfnPathMustExist | platform::kOfnFileMustExist |
                                    platform::kOfnExplorer | platform::kOfnLongNames));
static_assert(kSavePaletteFlags ==
              ((kLoadPaletteFlags & ~platform::kOfnFileMustExist) | platform::kOfnOverwritePrompt));

int AppendFilterPart(const char* text, char* buffer, int position) {
    std::size_t length = std::strlen(text);
    std::memcpy(buffer + position, text, length);
    return position + int(length) + 1;
}

namespace {

constexpr std::size_t kPathCapacity = 512;

// Shows the dialog and, when it is confirmed, records the choice: paletteDir, the recent
// list and filterIndex change before the file is touched. Fills fullPath and returns true
// on a confirmed choice.
bool ChoosePaletteFile(AppState& app, bool save, char (&fullPath)[kPathCapacity]) {
    std::memset(app.filterBuffer, 0, sizeof app.filterBuffer);
    int position = 0;
    for (const char* part : {"Palettes (*.tfp)", "*.tfp", "All Files (*.*)", "*.*"})
        position = AppendFilterPart(part, app.filterBuffer, position);

    char path[kPathCapacity];
    path[0] = '\0';
    platform::FileDialogRequest request{};
    request.save = save;
    request.title = save ? "Save Palette" : "Open Palette";
    request.filter = app.filterBuffer;
    request.filterIndex = app.filterIndex;
    request.path = path;
    request.pathCapacity = sizeof path;
    request.fileTitle = app.fileTitle;
    request.fileTitleCapacity = sizeof app.fileTitle;
    request.initialDir = app.paletteDir[0] != '\0' ? app.paletteDir : nullptr;
    request.flags = save ? kSavePaletteFlags : kLoadPaletteFlags;
    request.defaultExtension = "tfp";
    request.fileOffset = 0;
    if (!platform::ShowFileDialog(request)) return false;

    path[sizeof path - 1] = '\0';
    std::size_t length = std::strlen(path);
    // An offset that does not point into the path would cut nothing sensible; treat the
    // dialog as failed.
    if (request.fileOffset < 0 || std::size_t(request.fileOffset) > length) return false;

    std::memcpy(fullPath, path, length + 1);
    std::snprintf(app.fileTitle, sizeof app.fileTitle, "%s", path + request.fileOffset);
    path[request.fileOffset] = '\0';
    std::snprintf(app.paletteDir, sizeof app.paletteDir, "%s", path);
    AddRecent(app, app.fileTitle, app.paletteDir);
    app.filterIndex = request.filterIndex;
    return true;
}

}  // namespace

void LoadPaletteCommand(AppState& app) {
    char fullPath[kPathCapacity];
    if (!ChoosePaletteFile(app, false, fullPath)) return;
    ReadPaletteFile(app, fullPath);
}

void SavePaletteCommand(AppState& app) {
    char fullPath[kPathCapacity];
    if (!ChoosePaletteFile(app, true, fullPath)) return;
    char reason[256] = "";
    if (WritePaletteFile(app, fullPath, reason, sizeof reason)) return;
    // A save that silently did nothing would be mistaken for success.
    char message[kPathCapacity + 320];
    std::snprintf(message, sizeof message, "The palette could not be saved to %s.%s%s",
                  fullPath, reason[0] ? "\n" : "", reason);
    platform::ShowErrorMessage("Save Palette", message);
}
