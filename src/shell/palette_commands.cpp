// The Load Palette and Save Palette command sequences over the platform's file dialog.
#include "palette_commands.h"

#include <cstdio>
#include <cstring>

#include "persist/palette_formats.h"
#include "palette/range_ops.h"
#include "history_menu.h"
#include "palette_reading.h"
#include "status_line.h"
#include "platform.h"
#include "redraw.h"
#include "recent_menu.h"

namespace {

constexpr std::size_t kPathCapacity = 512;

// The same for Load and Save, so that the remembered type means the same in both: every
// palette, each format on its own, every file.
constexpr platform::FileTypeRow kPaletteFileTypes[] = {
    {"Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex)", "*.tfp;*.act;*.gpl;*.pal;*.hex"},
    {"Mirvo Palettes (*.tfp)", "*.tfp"},
    {"Adobe Color Tables (*.act)", "*.act"},
    {"GIMP Palettes (*.gpl)", "*.gpl"},
    {"JASC Palettes (*.pal)", "*.pal"},
    {"Hex Lists (*.hex)", "*.hex"},
    {"All Files (*.*)", "*.*"},
};
constexpr int kPaletteFileTypeCount = int(sizeof kPaletteFileTypes / sizeof kPaletteFileTypes[0]);

// The format a save writes: the typed extension's, else that of the chosen type when it is
// a single pattern such as "*.gpl", else Mirvo's.
PaletteFormat SaveFormat(const char* path, int fileType) {
    if (const PaletteFormatRow* named = FormatOfName(path)) return named->format;
    if (fileType >= 1 && fileType <= kPaletteFileTypeCount) {
        const char* patterns = kPaletteFileTypes[fileType - 1].patterns;
        if (!std::strchr(patterns, ';'))
            if (const PaletteFormatRow* chosen = FormatOfName(patterns)) return chosen->format;
    }
    return PaletteFormat::Mirvo;
}

// Shows the dialog and, when it is confirmed, records the choice: paletteDir and filterIndex
// change before the file is touched, and so does the recent list for a save; a load puts
// the file there once it has been read. Fills fullPath and returns true on a confirmed
// choice.
bool ChoosePaletteFile(AppState& app, bool save, char (&fullPath)[kPathCapacity]) {
    char path[kPathCapacity];
    path[0] = '\0';
    platform::FileDialogRequest request{};
    request.save = save;
    request.title = save ? "Save Palette" : "Open Palette";
    request.fileTypes = kPaletteFileTypes;
    request.fileTypeCount = kPaletteFileTypeCount;
    request.fileType = app.filterIndex;
    request.path = path;
    request.pathCapacity = sizeof path;
    request.initialDir = app.paletteDir[0] != '\0' ? app.paletteDir : nullptr;
    request.defaultExtension = "tfp";
    // Load reads only a file that is there; Save takes a new name and asks before replacing.
    request.fileMustExist = !save;
    request.confirmReplace = save;
    request.nameStart = 0;
    if (!platform::ShowFileDialog(request)) return false;

    path[sizeof path - 1] = '\0';
    std::size_t length = std::strlen(path);
    // A name start that does not point into the path would cut nothing sensible; treat the
    // dialog as failed.
    if (request.nameStart < 0 || std::size_t(request.nameStart) > length) return false;

    std::memcpy(fullPath, path, length + 1);
    std::snprintf(app.fileTitle, sizeof app.fileTitle, "%s", path + request.nameStart);
    path[request.nameStart] = '\0';
    std::snprintf(app.paletteDir, sizeof app.paletteDir, "%s", path);
    if (save) AddRecent(app, app.fileTitle, app.paletteDir);
    app.filterIndex = request.fileType;
    return true;
}

}  // namespace

void LoadPaletteCommand(AppState& app) {
    char fullPath[kPathCapacity];
    if (!ChoosePaletteFile(app, false, fullPath)) return;
    if (ReadPaletteAsStep(app, fullPath) == PaletteLoadResult::Read)
        AddRecent(app, app.fileTitle, app.paletteDir);
}

void SavePaletteCommand(AppState& app) {
    char fullPath[kPathCapacity];
    if (!ChoosePaletteFile(app, true, fullPath)) return;
    char reason[256] = "";
    if (WritePaletteAs(app.edit.palette, SaveFormat(fullPath, app.filterIndex), fullPath, reason,
                       sizeof reason))
        return;
    // A save that silently did nothing would be mistaken for success.
    char message[kPathCapacity + 320];
    std::snprintf(message, sizeof message, "The palette could not be saved to %s.%s%s",
                  fullPath, reason[0] ? "\n" : "", reason);
    platform::ShowErrorMessage("Save Palette", message);
}

bool OpenNamedPalette(AppState& app, const char* path, const char* separators) {
    const char* slash = nullptr;
    for (const char* p = path; p && *p; ++p)
        if (std::strchr(separators, *p)) slash = p;
    if (!slash || slash[1] == '\0') return false;
    char directory[sizeof app.paletteDir];
    const std::size_t length = std::size_t(slash - path) + 1;
    if (length >= sizeof directory) return false;
    std::memcpy(directory, path, length);
    directory[length] = '\0';
    // Read as every other palette file is, without waiting on a FIFO or a device: a file
    // that is not there, not a regular file or does not parse is reported and changes
    // nothing.
    if (ReadPaletteAsStep(app, path) != PaletteLoadResult::Read) return false;
    // The next dialog starts where this file lies, as after choosing it there.
    std::snprintf(app.paletteDir, sizeof app.paletteDir, "%s", directory);
    AddRecent(app, slash + 1, directory);
    RedrawAll();
    ShowHistoryState(app);
    RefreshStatus(app);
    return true;
}
