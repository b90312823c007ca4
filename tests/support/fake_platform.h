// The recording fake platform: defines every function of platform/platform.h, records what
// the portable code asked for and answers the modal dialogs from a script.
//
// Every test starts with a fresh fake: a GoogleTest listener calls fake::Reset() before each
// test, which also gives the test its own temporary folder for the settings file.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "palette/palette.h"
#include "platform.h"
#include "support/raster_canvas.h"

namespace fake {

struct Invalidation {
    bool whole;  // InvalidateClient; the rectangle is then left at zero
    int left, top, right, bottom;
};

struct MenuItem {
    int commandId;     // 0 for a separator
    std::string text;  // empty for a separator
};

struct ColourAnswer {
    bool accept = false;
    Rgb colour{0, 0, 0};
    // A custom colour the user edits in the chooser before closing it (-1: none).
    int customSlot = -1;
    std::uint32_t customValue = 0;
};

struct ColourCall {
    Rgb initial;
    std::uint32_t customColors[16];  // as the chooser received them
};

struct FileAnswer {
    bool accept = false;
    std::string path;     // the chosen full path
    int nameStart = -1;   // -1: just after the last '/' or '\\' of path
    int fileType = 0;     // 0: leave the request's file type as it came in
};

struct FileType {
    std::string label;
    std::string patterns;
    bool operator==(const FileType&) const = default;
};

// The in fields of a file dialog request, copied when the dialog opened.
struct FileDialogCall {
    bool save;
    std::string title;
    std::vector<FileType> fileTypes;
    int fileType;
    std::string initialPath;
    std::size_t pathCapacity;
    bool hasInitialDir;
    std::string initialDir;
    std::string defaultExtension;
    bool fileMustExist;
    bool confirmReplace;
};

struct DialogRecord {
    std::string templateName;
    platform::DialogRef ref;
    std::map<int, std::string> itemTexts;
    bool ended = false;
};

struct OpenedFile {
    std::string path;
    std::string content;  // the file's bytes when it was handed over ("" when unreadable)
    bool existed;
};

struct ErrorMessage {
    std::string title;
    std::string message;
};

struct State {
    // Window and invalidation. While windowExists is false, invalidations are dropped.
    bool windowExists = true;
    std::vector<Invalidation> invalidations;
    int closeRequests = 0;
    std::function<void()> onCloseMainWindow;  // e.g. runs OnDestroy, as the front end does

    // Controls and menu.
    std::map<int, bool> buttonChecked;
    std::map<int, int> scrollPositions;
    std::vector<std::pair<int, int>> scrollLog;  // (control id, position) in call order
    std::map<int, std::string> controlTexts;
    std::vector<int> focusedControls;  // ids given SelectAllAndFocus, in order
    std::map<int, bool> menuChecked;
    std::map<int, bool> menuEnabled;  // by command id; absent: never set (enabled)
    // The File menu as the resource builds it; the recent entries are appended after it.
    std::vector<MenuItem> fileMenu;
    std::vector<std::string> menuLog;  // "remove 6809", "append 6809 &1 a.tfp"

    // Text blocks and clipboard.
    bool failAlloc = false;
    int liveBlocks = 0;
    int blocksAllocated = 0;
    std::size_t lastBlockSize = 0;
    bool clipboardHasText = false;
    std::string clipboard;       // the plain text, of either kind of copy
    std::string clipboardHtml;   // the HTML of a rich copy; empty after a plain one
    int clipboardGifts = 0;
    int richGifts = 0;

    // Shell and message box. A non-empty openFailure makes every open fail with it.
    std::vector<OpenedFile> opened;
    std::string openFailure;
    std::vector<ErrorMessage> errors;

    // Questions: answers in order (true: try again); an empty script quits. onQuestion runs
    // while the question is open, e.g. to repair what made the save fail.
    std::deque<bool> retryScript;
    std::vector<ErrorMessage> questions;
    std::function<void()> onQuestion;

    // Colour chooser: answers in order; an empty script cancels.
    std::deque<ColourAnswer> colourScript;
    std::vector<ColourCall> colourCalls;

    // File dialogs: answers in order; an empty script cancels.
    std::deque<FileAnswer> fileScript;
    std::vector<FileDialogCall> fileCalls;

    // Information dialogs. onDialogInit plays the front end's delivery of the
    // initialisation message (typically InfoDialogProc with InitDialog).
    bool failDialogCreate = false;
    std::vector<std::string> dialogRequests;  // every CreateInfoDialog, failed ones too
    std::vector<DialogRecord> dialogs;
    std::function<void(platform::DialogRef)> onDialogInit;

    // Canvas. canvasLog lists the calls in order, e.g. "pen dotted ffffff", "back 000000",
    // "transparent", "move 8 4", "line 23 4", "fill 9 5 23 19 123456", "pixel 8 135 123456",
    // "text 435 139 505 162 BackColor", "styled 8 8 3 123456 Hi" (style bits before the
    // colour). Measuring is not logged.
    RasterCanvas canvas;
    std::vector<std::string> canvasLog;

    // The Live Preview window. While it is closed, its invalidations are dropped.
    bool previewOpen = false;
    bool failPreviewOpen = false;
    std::vector<platform::WindowPlacement> previewOpenings;  // every OpenLivePreviewWindow
    int previewCloses = 0;
    int previewInvalidations = 0;

    // Where files live.
    bool failSettingsPath = false;
    std::string tempDir;  // this test's own folder, removed at the next Reset
};

State& Fake();
// A fresh fake and a fresh temporary folder; called before every test by a listener.
void Reset();
// The settings file path that SettingsFilePath reports.
std::string SettingsPath();

// Helpers for assertions.
DialogRecord* FindDialog(platform::DialogRef ref);
int CountWholeInvalidations();
std::vector<int> FileMenuIds();
std::string ReadFileBytes(const std::string& path, bool* existed = nullptr);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace fake
