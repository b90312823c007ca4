// The one boundary between the portable program and a window system: every service that
// portable code asks of the front end. Each front end (win32/, qt/, web/) defines every
// function once; the tests define a recording fake. The build picks one; portable code never
// asks which.
#pragma once

#include <cstddef>
#include <cstdint>

#include "palette/palette.h"

namespace platform {

// ---- Window and invalidation -------------------------------------------------------------
// The front end owns the one main window. Invalidation never erases the background: every
// element of the palette view covers its own pixels on each paint. Before the main window
// exists these calls do nothing.

void InvalidateClient();  // the whole client area
void InvalidateRegion(int left, int top, int right, int bottom);  // right, bottom exclusive
// Asks the main window to close, as WM_CLOSE does. The front end destroys the window, which
// runs the portable shut-down (OnDestroy) exactly once.
void CloseMainWindow();

// ---- Controls and menu -------------------------------------------------------------------
// Child controls are addressed by their control id, which is unique in the main window.
// A call on an id that has no control does nothing (reads return 0 / empty).

bool IsButtonChecked(int controlId);
void SetButtonChecked(int controlId, bool checked);
void SetScrollPosition(int controlId, int position);  // redraws the bar
// Copies the control's text into buffer, cut to capacity - 1 bytes and zero-terminated,
// and returns the number of bytes placed. Never splits a character of the front end's
// encoding.
std::size_t GetControlText(int controlId, char* buffer, std::size_t capacity);
void SetControlText(int controlId, const char* text);
// Selects the whole text of an edit control and gives it the keyboard focus.
void SelectAllAndFocus(int controlId);
// Check mark of a menu item, by command id.
void SetMenuItemChecked(int commandId, bool checked);
// A menu item, by command id, enabled or greyed; a greyed item's shortcut keys do nothing
// either. Only the menu item changes: a control of the same id stays as it is.
void SetMenuItemEnabled(int commandId, bool enabled);
// The radio mark of a group of menu items with the ids firstId..lastId: on checkedId, off
// on the others.
void SetMenuRadioChecked(int firstId, int lastId, int checkedId);
// The File menu's run-time items. Removal is by command id; append adds a plain, enabled
// string item at the end, with text exactly as given (an '&' marks the mnemonic).
void RemoveFileMenuItem(int commandId);
void AppendFileMenuItem(int commandId, const char* text);

// ---- Text blocks and clipboard -----------------------------------------------------------
// A text block is zero-filled memory that the clipboard can take over without a copy
// (a movable global memory block on Windows). The portable code writes the fragment into it
// and then either gives it to the clipboard or frees it; it never touches it afterwards.

struct TextBlock;
TextBlock* AllocTextBlock(std::size_t bytes);  // zero-filled; nullptr when none can be had
char* TextBlockData(TextBlock* block);          // writable while the block is ours
void FreeTextBlock(TextBlock* block);
// The clipboard then holds this text as its only content, replacing what it held. Ownership
// passes in every case: a block that the clipboard refuses is freed here. Failures are silent.
void GiveTextBlockToClipboard(TextBlock* block);
// The clipboard then holds the HTML fragment and the plain text together, as rich text that
// a word processor pastes with its colours and a plain editor as readable text. Both are
// UTF-8, lines of the plain text end in a single line feed; the front end converts them to
// what its clipboard formats want. The caller keeps the bytes.
// Failures are silent, as for the plain copy.
void GiveRichTextToClipboard(const char* html, std::size_t htmlLength, const char* plain,
                             std::size_t plainLength);

// ---- Shell -------------------------------------------------------------------------------
// Opens a file with the desktop's default program for it. The path is handed over as a
// file, never as part of a command line. Returns false when no program could be started,
// with the reason in words (one sentence, cut to capacity - 1 bytes) in reason.
bool OpenWithDefaultProgram(const char* path, char* reason, std::size_t capacity);

// ---- Message box -------------------------------------------------------------------------
// A modal error message owned by the main window. Only failures the user would otherwise
// mistake for success (a palette that could not be saved, a palette file from another
// program that does not parse, a preview that never opened) are shown.
void ShowErrorMessage(const char* title, const char* message);

// ---- Question ----------------------------------------------------------------------------
// A modal question about a failure that the user must decide on before the program goes on
// (the settings could not be saved as the window closes). Owned by the main window while it
// is there, by nothing once it is going. Two answers: try again (true), or go on without it
// (false), which is also the answer when the question cannot be shown.
bool AskRetryOrQuit(const char* title, const char* message);

// ---- Colour chooser ----------------------------------------------------------------------
// Modal, owned by the main window, opened with the custom colours expanded and `initial`
// selected. customColors are read and updated by the chooser (packed as PackRgb). Returns
// true and sets *chosen when the user accepts; false, changing nothing else, on cancel.
bool ChooseColour(Rgb initial, std::uint32_t customColors[16], Rgb* chosen);

// ---- File dialogs ------------------------------------------------------------------------
// One entry of the dialog's list of file types: the text the user reads and the name
// patterns it shows, separated by ';' ("*.tfp", "*.*").
struct FileTypeRow {
    const char* label;
    const char* patterns;
};

struct FileDialogRequest {
    bool save;                     // false: Open dialog, true: Save dialog
    const char* title;
    const FileTypeRow* fileTypes;  // the type list, in the order shown
    int fileTypeCount;
    int fileType;                  // in: 1-based type to preselect (0: the first); out: chosen
    char* path;                    // in: initial name (empty); out: the chosen full path
    std::size_t pathCapacity;
    const char* initialDir;        // nullptr: the platform's default folder
    const char* defaultExtension;  // added to a name typed without extension
    bool fileMustExist;            // only an existing file can be chosen
    bool confirmReplace;           // choosing an existing file asks before it is replaced
    int nameStart;                 // out: where the file's name begins within path
};
// Modal, owned by the main window. The folder of the chosen file must exist. Returns false
// when cancelled or failed; the request's out fields then hold nothing to rely on.
bool ShowFileDialog(FileDialogRequest& request);

// ---- Information dialogs -----------------------------------------------------------------
// Modeless dialogs built from the templates in info_dialogs.h. The front end creates the
// dialog, then calls InfoDialogProc with its messages; the procedure talks
// back through the two calls below. Several dialogs may be open at once; each is identified
// by an opaque reference owned by the front end.

using DialogRef = void*;
// Creates a modeless dialog from the named template ("IDD_DIALOG1" or "IDD_DIALOG2"), owned
// by the main window, and delivers its initialisation message before returning. Returns
// false when it could not be created.
bool CreateInfoDialog(const char* templateName);
void SetDialogItemText(DialogRef dialog, int controlId, const char* text);
void EndInfoDialog(DialogRef dialog);

// ---- Canvas ------------------------------------------------------------------------------
// Drawing primitives, valid only inside a paint cycle that the front end opened before it
// called PaintPaletteView or PaintLivePreview, which starts them with a solid black pen and
// a white back colour in opaque mode at (0, 0). All pens are one pixel wide. Colours are
// exact: no dithering, no anti-aliasing. Coordinates are client-area pixels. Lines set the
// pixels that GDI sets, as pixel_rules.h describes them.

enum class PenStyle { Solid, Dotted };
// Selects a new pen; the previous one is restored and released by the front end.
void CanvasSetPen(PenStyle style, Rgb colour);
// Background colour behind the gaps of dotted pens and behind opaque text; returns the
// previous one so that callers can restore it. The back mode stays as it is.
Rgb CanvasSetBackColour(Rgb colour);
// From here to the end of the paint cycle, gaps and text leave the pixels behind them alone.
void CanvasSetBackTransparent();
// A line from the current point to (x, y), leaving out the end point, which becomes the
// current point.
void CanvasMoveTo(int x, int y);
void CanvasLineTo(int x, int y);
// Fills left..right-1, top..bottom-1.
void CanvasFillRect(int left, int top, int right, int bottom, Rgb colour);
void CanvasSetPixel(int x, int y, Rgb colour);
// One line of text, left-aligned and vertically centred in the rectangle, in the default
// font and text colour.
void CanvasDrawText(int left, int top, int right, int bottom, const char* text);

// The live preview's text: the front end's preview font (one face and size for the run) in
// any combination of these styles. Glyphs are drawn in one exact colour, without
// anti-aliasing, over a transparent back. Text is `length` bytes of UTF-8, never
// zero-terminated.
// Measuring works outside a paint cycle too.
enum TextStyle : unsigned { kTextBold = 1, kTextItalic = 2, kTextUnderline = 4 };
constexpr unsigned kTextStyleCount = 8;
struct TextExtent {
    int width;   // the advance: where the next text on the line starts
    int height;  // the line height of the font
};
TextExtent CanvasMeasureText(const char* text, std::size_t length, unsigned style);
// The text with the top of its line at y and its advance starting at x.
void CanvasDrawStyledText(int x, int y, const char* text, std::size_t length, Rgb colour,
                          unsigned style);

// ---- Live Preview window -----------------------------------------------------------------
// At most one modeless, resizable window titled "Live Preview", owned by the main window.
// The front end paints its client area by opening a paint cycle and calling
// PaintLivePreview (shell/live_preview.h), and reports every move and resize of the window
// in its normal state through OnLivePreviewPlaced. When the user closes it, the front end
// calls OnLivePreviewClosed before it goes; when the main window goes, the preview goes
// with it without that call, so that its open state outlives the run.

// Where the window is: its outer top-left corner on the screen, its client area's size.
struct WindowPlacement {
    int x, y, width, height;
};
// Opens the window at placement (a width or height of 0, or a place on no screen: the front
// end's default size and place), or raises it when it is open. False when it could not be
// created.
bool OpenLivePreviewWindow(const WindowPlacement& placement);
// Closes it without calling OnLivePreviewClosed; nothing when it is not open.
void CloseLivePreviewWindow();
// Repaints its whole client area soon; nothing when it is not open.
void InvalidateLivePreview();

// ---- Where files live --------------------------------------------------------------------
// Full path of the settings file (creating its folder where needed); cut to capacity - 1.
// Returns false when no path can be had.
bool SettingsFilePath(char* buffer, std::size_t capacity);

}  // namespace platform
