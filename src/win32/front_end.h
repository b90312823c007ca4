// What the Windows front end's files share: the instance, the main window, its control
// handles, the Live Preview window and the device context of the paint cycle in progress.
#pragma once

#include <windows.h>

#include <string>

#include "app_state.h"
#include "wide_text.h"

namespace win32 {

struct FrontEnd {
    AppState* app = nullptr;
    HINSTANCE instance = nullptr;
    // Set as soon as WM_CREATE arrives, so that OnCreate can reach the controls and the menu
    // through the platform calls; cleared once the window is destroyed.
    HWND mainWindow = nullptr;
    HWND windowBar = nullptr;
    HWND levelBar = nullptr;
    HWND rollBar = nullptr;
    HDC paintDc = nullptr;  // only between BeginPaint and EndPaint
    HWND previewWindow = nullptr;  // the Live Preview while it is open
    HACCEL accelerators = nullptr;
};

FrontEnd& Front();

// The program's UTF-8 and the UTF-16 of the wide-character calls; nullptr is "".
inline std::wstring Wide(const char* utf8) { return text::Utf8ToWide(utf8 ? utf8 : ""); }
inline std::string Utf8(const wchar_t* wide, std::size_t length) {
    return text::WideToUtf8(std::wstring_view(wide, length));
}
inline std::string Utf8(const std::wstring& wide) { return text::WideToUtf8(wide); }
// A window's whole text, read with the wide call.
inline std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

// Prepares the one colour chooser record for the run (size, custom colours, flags).
void PrepareColourChooser(AppState& app);

// A top-down 32-bit DIB section of width x height, its pixels (0x00RRGGBB) at *pixels.
HBITMAP CreatePixelBitmap(HDC dc, int width, int height, void** pixels);

// Paint cycle around PaintPaletteView or PaintLivePreview: restores the DC's original pen and
// font and deletes our pen. pixels, when given, are the top-down 32-bit DIB section selected
// in dc, width x height: the preview's text then sets its glyphs' pixels there directly.
void BeginCanvas(HDC dc, void* pixels = nullptr, int width = 0, int height = 0);
void EndCanvas();

// A window class of the program, with its icon and the arrow cursor; false when it could not
// be registered.
// The class is a wide one, named in UTF-8: its windows take the wide messages.
bool RegisterProgramClass(HINSTANCE instance, const char* name, WNDPROC procedure,
                          HBRUSH background);
// The Live Preview window's class; false when it could not be registered.
bool RegisterLivePreviewClass(HINSTANCE instance);

// The edit box's text limit and line breaks, on top of the edit control (edit_box.cpp).
// Subclasses the control, so that a paste arrives with its line breaks as blanks.
void PrepareEditBox(HWND edit);
// For the edit box's EN_UPDATE and EN_CHANGE: cuts what an edit put in beyond the limit.
void KeepEditBoxWithinLimit(HWND edit);
// True when Enter, about to reach the main window's dialog keys, was taken care of here:
// it presses a focused push button and does nothing anywhere else.
bool TakeEnterKey(const MSG& message);

// Offers a message to the open information dialogs' keyboard handling (Tab, Enter, Esc).
// True when one of them took it.
bool RouteToInfoDialog(MSG& message);
// Keeps the keyboard focus across a modal dialog: the control that had it before gets it
// back afterwards, as a dialog box's owner would not by itself restore it.
class FocusKeeper {
public:
    FocusKeeper();
    ~FocusKeeper();
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

private:
    HWND focus_;
};

// MessageBox, centred on its owner when it has one, and with its Cancel button renamed when
// cancelText is given (wider where the text needs it). Returns MessageBox's answer.
int ShowMessageBox(HWND owner, const char* message, const char* title, UINT style,
                   const wchar_t* cancelText);

}  // namespace win32
