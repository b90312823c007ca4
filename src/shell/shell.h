// The portable program shell: start-up, shut-down and the handlers that the front ends'
// window procedures forward to. Everything here reaches the window system only through
// platform.h.
#pragma once

#include <cstddef>

#include "app_state.h"
#include "commands.h"
#include "recent_menu.h"
#include "resource_ids.h"

// Main window geometry and class.
constexpr const char* kWindowClassName = "Mirvo";
constexpr const char* kWindowCaption = "Tintforge";
constexpr int kWindowOuterWidth = 528;   // Windows' outer size; the client area follows
constexpr int kWindowOuterHeight = 309;
// The client area that outer size leaves with a caption and a one-line menu bar; the edit box
// at the bottom ends at y 259.
constexpr int kClientWidth = 522;
constexpr int kClientHeight = 261;
// The client area's background: the light grey of the Windows class brush (LTGRAY_BRUSH).
constexpr Rgb kClientBackground{192, 192, 192};

enum class ControlKind { CheckBox, PushButton, Label, ScrollBar, EditBox };

// One child control of the main window. The table order is the creation order and the Tab
// order.
struct ControlRow {
    ControlKind kind;
    const char* text;  // nullptr for scroll bars and the edit box
    int id;            // 0 for the labels
    int x, y, width, height;
};
constexpr int kControlCount = 27;
extern const ControlRow kControls[kControlCount];
// Beside the 27, below the client area: the status line along the bottom of the window, and
// at its right end the hex field of the primary entry, this wide in client pixels (the grey
// beside the BackColor swatch holds its label). The field comes last in the Tab order,
// after the grid.
constexpr int kHexFieldWidth = 82;

// What a control is called and does, for screen readers and tooltips. Every control with an
// id has a row, and so do the grid and the swatch (IDC_PALETTE_GRID, IDC_SWATCH). A row
// without a name is called by the control's own text.
struct ControlHelp {
    int id;
    const char* name;
    const char* description;  // one short sentence: what it does
};
const ControlHelp* FindControlHelp(int controlId);  // nullptr when none
// The accessible name: the row's name or else the control's text, without '&'.
const char* ControlName(int controlId);
// The tooltip: the description and, for a slider, its value. Returns the length written.
std::size_t ControlToolTip(const AppState& app, int controlId, char* buffer, std::size_t capacity);

// The menu bar, for front ends that build it from data (Qt) and to check mirvo.rc against.
// Check items carry a check mark of their own; the radio items of one popup show which one
// of them holds. In mirvo.rc both are plain items, marked at run time.
enum class MenuItemKind { Popup, Command, Check, Radio, Separator, EndPopup };
struct MenuRow {
    MenuItemKind kind;
    const char* text;  // with '&' mnemonics
    int commandId;
    const char* shortcut;  // "Ctrl+O", "Ctrl+Shift+C", "F1"; nullptr for none
    // A second key for the same item, not shown in the menu; nullptr for none.
    const char* alternateShortcut = nullptr;
};
extern const MenuRow kMenu[];
extern const int kMenuLength;

// Start-up before the window exists: roll table, random palette (under the rainbow preset on
// a first run, when there is no settings file), an empty history, preview path emptied,
// settings loaded from platform::SettingsFilePath (a file too large to
// be settings is not read, and a message says so).
void InitAppState(AppState& app);
// WM_CREATE after the front end has created the 27 controls (with their scroll ranges and
// positions): check boxes, edit box text selected and focused, Follow Sliders check mark.
void OnCreate(AppState& app);
// x and y are client-area pixels.
void OnLButtonDown(AppState& app, int x, int y);
void OnRButtonDown(AppState& app, int x, int y);
void OnRButtonUp(AppState& app, int x, int y);
// Draws the whole palette view through the canvas primitives; the front end opens and
// closes the paint cycle around it.
void PaintPaletteView(AppState& app);
// WM_DESTROY: saves the settings and deletes the preview page. A save that fails asks the
// user whether to try again or to quit without saving. The front end then ends its message
// loop with exit code 0.
void OnDestroy(AppState& app);
