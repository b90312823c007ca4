// The edit box of the Windows program: pastes flattened to one line, the character limit
// counted in code points as on the Linux desktop, and Enter kept from running a command.
#include <windows.h>

#include <string>

#include "app_state.h"
#include "edit_text.h"
#include "front_end.h"
#include "resource_ids.h"

namespace win32 {
namespace {

WNDPROC g_editProc = nullptr;
// The last text that was within the limit, to see what an edit put in.
std::u16string g_accepted;
bool g_fitting = false;

std::u16string_view View(const std::wstring& text) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

std::wstring AsWide(const std::u16string& text) {
    return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

// The clipboard's text, or nothing when it holds none.
bool ClipboardText(HWND owner, std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* wide = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = wide;
            found = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return found;
}

// The single-line edit control keeps a paste, and a set text, only up to its first line
// break; the text arrives here first and goes on as one line. Ctrl+A selects the whole text,
// which the classic control leaves to its owner (and would beep at).
LRESULT CALLBACK EditProc(HWND edit, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == 'A' && GetKeyState(VK_CONTROL) < 0 &&
        GetKeyState(VK_MENU) >= 0) {
        CallWindowProcW(g_editProc, edit, EM_SETSEL, 0, -1);
        return 0;
    }
    if (message == WM_CHAR && wParam == 1) return 0;  // the character Ctrl+A types
    if (message == WM_PASTE) {
        std::wstring pasted;
        if (!ClipboardText(edit, pasted)) return 0;
        const std::wstring flat = AsWide(FlattenLineBreaks(View(pasted)));
        return CallWindowProcW(g_editProc, edit, EM_REPLACESEL, TRUE,
                               reinterpret_cast<LPARAM>(flat.c_str()));
    }
    if (message == WM_SETTEXT && lParam) {
        const std::wstring text = reinterpret_cast<const wchar_t*>(lParam);
        const std::wstring flat = AsWide(FlattenLineBreaks(View(text)));
        return CallWindowProcW(g_editProc, edit, message, wParam,
                               reinterpret_cast<LPARAM>(flat.c_str()));
    }
    return CallWindowProcW(g_editProc, edit, message, wParam, lParam);
}

}  // namespace

void PrepareEditBox(HWND edit) {
    // The control's own limit counts UTF-16 units: room for kTextMaxChars characters of two
    // units each. The limit in characters is kept on each change.
    SendMessageW(edit, EM_SETLIMITTEXT, 2 * kTextMaxChars, 0);
    g_accepted.clear();
    g_editProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditProc)));
}

void KeepEditBoxWithinLimit(HWND edit) {
    if (g_fitting || !edit) return;
    const std::wstring text = WindowText(edit);
    if (CodePointCount(View(text)) <= std::size_t(kTextMaxChars)) {
        g_accepted.assign(View(text));
        return;
    }
    std::size_t cursor = 0;
    const std::u16string fitted = FitEditedText(g_accepted, View(text), kTextMaxChars, &cursor);
    g_fitting = true;
    SetWindowTextW(edit, AsWide(fitted).c_str());
    SendMessageW(edit, EM_SETSEL, cursor, cursor);
    g_fitting = false;
    g_accepted = fitted;
}

bool TakeEnterKey(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
    const HWND main = Front().mainWindow;
    if (!main || (message.hwnd != main && !IsChild(main, message.hwnd))) return false;
    // The main window is no dialog: its dialog keys would turn Enter into IDOK, which is
    // Spread's id, wherever the focus is.
    const HWND focus = GetFocus();
    // Enter in the hex field applies its colour.
    if (focus && focus == GetDlgItem(main, IDC_HEX_COLOUR)) {
        SendMessageW(main, WM_COMMAND, MAKEWPARAM(IDC_HEX_COLOUR, 0), reinterpret_cast<LPARAM>(focus));
        return true;
    }
    const LRESULT code = focus && IsChild(main, focus) ? SendMessageW(focus, WM_GETDLGCODE, 0, 0) : 0;
    if (code & (DLGC_UNDEFPUSHBUTTON | DLGC_DEFPUSHBUTTON)) SendMessageW(focus, BM_CLICK, 0, 0);
    return true;
}

}  // namespace win32
