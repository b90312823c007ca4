// The platform services on Win32: controls and menu, clipboard (plain and HTML Format), shell,
// message box, the common dialogs, the information dialogs and where the settings file lives.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "info_dialogs.h"
#include "output/html_clipboard.h"
#include "persist/settings.h"
#include "platform.h"
#include "encodings.h"
#include "front_end.h"
#include "text_encoding.h"

static_assert(win32::kOfnOverwritePrompt == OFN_OVERWRITEPROMPT);
static_assert(win32::kOfnHideReadOnly == OFN_HIDEREADONLY);
static_assert(win32::kOfnNoChangeDir == OFN_NOCHANGEDIR);
static_assert(win32::kOfnPathMustExist == OFN_PATHMUSTEXIST);
static_assert(win32::kOfnFileMustExist == OFN_FILEMUSTEXIST);
static_assert(win32::kOfnExplorer == OFN_EXPLORER);
static_assert(win32::kOfnLongNames == OFN_LONGNAMES);

namespace win32 {
namespace {

HWND MainWindow() { return Front().mainWindow; }

HWND Control(int controlId) {
    HWND main = MainWindow();
    return main ? GetDlgItem(main, controlId) : nullptr;
}

HMENU FileMenu() {
    HWND main = MainWindow();
    HMENU bar = main ? GetMenu(main) : nullptr;
    return bar ? GetSubMenu(bar, 0) : nullptr;
}

// The one colour chooser record of the run; owner, instance and initial colour are filled
// at each use.
CHOOSECOLORA g_chooser;

// Information dialogs that are open, so that the message loop can give them Tab, Enter and Esc.
std::vector<HWND> g_infoDialogs;

bool AsInfoMessage(UINT message, InfoDialogMessage& out) {
    switch (message) {
    case WM_INITDIALOG: out = InfoDialogMessage::InitDialog; return true;
    case WM_CLOSE: out = InfoDialogMessage::Close; return true;
    case WM_COMMAND: out = InfoDialogMessage::Command; return true;
    default: return false;
    }
}

INT_PTR CALLBACK InfoDialogHostProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) g_infoDialogs.push_back(dialog);
    if (message == WM_NCDESTROY) {
        g_infoDialogs.erase(std::remove(g_infoDialogs.begin(), g_infoDialogs.end(), dialog),
                            g_infoDialogs.end());
        return FALSE;
    }
    InfoDialogMessage kind;
    if (!AsInfoMessage(message, kind)) return FALSE;
    const bool handled = InfoDialogProc(*Front().app, dialog, kind, LOWORD(wParam));
    return handled ? TRUE : FALSE;
}

// The reasons ShellExecute gives for a program it could not start.
struct ShellFailure {
    INT_PTR code;
    const char* reason;
};
constexpr ShellFailure kShellFailures[] = {
    {0, "The system is out of memory or resources."},
    {ERROR_FILE_NOT_FOUND, "The file was not found."},
    {ERROR_PATH_NOT_FOUND, "The path was not found."},
    {ERROR_BAD_FORMAT, "The program for it is not a valid Windows program."},
    {SE_ERR_ACCESSDENIED, "Access was denied."},
    {SE_ERR_OOM, "There was not enough memory to start the program."},
    {SE_ERR_SHARE, "The file is in use by another program."},
    {SE_ERR_ASSOCINCOMPLETE, "The file association for HTML pages is incomplete."},
    {SE_ERR_DDETIMEOUT, "The program did not answer in time."},
    {SE_ERR_DDEFAIL, "The program did not answer."},
    {SE_ERR_DDEBUSY, "The program is busy."},
    {SE_ERR_NOASSOC, "No program is registered for HTML pages."},
    {SE_ERR_DLLNOTFOUND, "A library that the program needs was not found."},
};

// What the message box being opened on this thread should look like: centred on its owner,
// and its Cancel button saying what it does. MessageBox offers neither, so a hook sets them
// as the box comes up.
struct BoxLook {
    HWND owner;
    const wchar_t* cancelText;  // nullptr: the button's own
    HHOOK hook;
};
BoxLook* g_boxLook = nullptr;

// Gives the button its text, wider to the left when the text needs it, with the buttons on
// its left moved along.
void RenameCancel(HWND box, const wchar_t* text) {
    HWND cancel = GetDlgItem(box, IDCANCEL);
    if (!cancel) return;
    SetWindowTextW(cancel, text);
    HDC dc = GetDC(cancel);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(cancel, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, int(wcslen(text)), &size);
    SelectObject(dc, old);
    ReleaseDC(cancel, dc);
    RECT r;
    GetWindowRect(cancel, &r);
    MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&r), 2);
    const int grow = size.cx + 16 - (r.right - r.left);
    if (grow <= 0) return;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        RECT c;
        GetWindowRect(child, &c);
        MapWindowPoints(nullptr, box, reinterpret_cast<POINT*>(&c), 2);
        if (child == cancel)
            MoveWindow(child, c.left - grow, c.top, c.right - c.left + grow, c.bottom - c.top, TRUE);
        else if (c.top == r.top && c.right <= r.left)
            MoveWindow(child, c.left - grow, c.top, c.right - c.left, c.bottom - c.top, TRUE);
    }
}

LRESULT CALLBACK BoxHook(int code, WPARAM wParam, LPARAM lParam) {
    BoxLook* look = g_boxLook;
    if (code == HCBT_ACTIVATE && look) {
        HWND box = reinterpret_cast<HWND>(wParam);
        if (look->cancelText) RenameCancel(box, look->cancelText);
        RECT owner, self;
        if (look->owner && GetWindowRect(look->owner, &owner) && GetWindowRect(box, &self)) {
            const int width = self.right - self.left, height = self.bottom - self.top;
            SetWindowPos(box, nullptr, (owner.left + owner.right - width) / 2,
                         (owner.top + owner.bottom - height) / 2, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        const HHOOK hook = look->hook;
        g_boxLook = nullptr;
        UnhookWindowsHookEx(hook);
        return 0;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

FocusKeeper::FocusKeeper() : focus_(GetFocus()) {}

FocusKeeper::~FocusKeeper() {
    if (focus_ && IsWindow(focus_) && IsWindowVisible(focus_) && IsWindowEnabled(focus_))
        SetFocus(focus_);
}

int ShowMessageBox(HWND owner, const char* message, const char* title, UINT style,
                   const wchar_t* cancelText) {
    FocusKeeper focus;
    BoxLook look{owner, cancelText, nullptr};
    look.hook = SetWindowsHookExW(WH_CBT, BoxHook, nullptr, GetCurrentThreadId());
    if (look.hook) g_boxLook = &look;
    const int answer = MessageBoxW(owner, Wide(message).c_str(), Wide(title).c_str(), style);
    // A box that never came up leaves the hook behind.
    if (g_boxLook == &look) {
        UnhookWindowsHookEx(look.hook);
        g_boxLook = nullptr;
    }
    return answer;
}

void PrepareColourChooser(AppState& app) {
    std::memset(&g_chooser, 0, sizeof g_chooser);
    g_chooser.lStructSize = sizeof g_chooser;
    static_assert(sizeof(COLORREF) == sizeof(app.customColors[0]));
    g_chooser.lpCustColors = reinterpret_cast<COLORREF*>(app.customColors);
    g_chooser.Flags = CC_RGBINIT | CC_FULLOPEN;
}

bool RouteToInfoDialog(MSG& message) {
    if (!message.hwnd) return false;
    for (std::size_t i = 0; i < g_infoDialogs.size(); ++i) {
        // Copied first: the dialog may close, and leave the list, while it handles the key.
        const HWND dialog = g_infoDialogs[i];
        if (dialog == message.hwnd || IsChild(dialog, message.hwnd))
            return IsDialogMessageW(dialog, &message) != FALSE;
    }
    return false;
}

}  // namespace win32

namespace platform {

using win32::Front;

void InvalidateClient() {
    HWND main = Front().mainWindow;
    if (!main) return;
    RECT client;
    GetClientRect(main, &client);
    InvalidateRect(main, &client, FALSE);
}

void InvalidateRegion(int left, int top, int right, int bottom) {
    HWND main = Front().mainWindow;
    if (!main) return;
    RECT area{left, top, right, bottom};
    InvalidateRect(main, &area, FALSE);
}

void CloseMainWindow() {
    HWND main = Front().mainWindow;
    if (main) SendMessageA(main, WM_CLOSE, 0, 0);
}

bool IsButtonChecked(int controlId) {
    HWND control = win32::Control(controlId);
    return control && SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void SetButtonChecked(int controlId, bool checked) {
    HWND control = win32::Control(controlId);
    if (control) SendMessageA(control, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void SetScrollPosition(int controlId, int position) {
    HWND control = win32::Control(controlId);
    if (control) SetScrollPos(control, SB_CTL, position, TRUE);
}

std::size_t GetControlText(int controlId, char* buffer, std::size_t capacity) {
    if (capacity == 0) return 0;
    buffer[0] = '\0';
    HWND control = win32::Control(controlId);
    if (!control) return 0;
    const std::string utf8 = win32::Utf8(win32::WindowText(control));
    const std::size_t length = text::Utf8PrefixLength(utf8, utf8.size(), capacity - 1);
    std::memcpy(buffer, utf8.data(), length);
    buffer[length] = '\0';
    return length;
}

void SetControlText(int controlId, const char* text) {
    HWND control = win32::Control(controlId);
    if (control) SetWindowTextW(control, win32::Wide(text).c_str());
}

void SelectAllAndFocus(int controlId) {
    HWND control = win32::Control(controlId);
    if (!control) return;
    SendMessageW(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

void SetMenuItemChecked(int commandId, bool checked) {
    HWND main = Front().mainWindow;
    HMENU bar = main ? GetMenu(main) : nullptr;
    if (bar) CheckMenuItem(bar, commandId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

void SetMenuItemEnabled(int commandId, bool enabled) {
    HWND main = Front().mainWindow;
    HMENU bar = main ? GetMenu(main) : nullptr;
    if (bar) EnableMenuItem(bar, commandId, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void SetMenuRadioChecked(int firstId, int lastId, int checkedId) {
    HWND main = Front().mainWindow;
    HMENU bar = main ? GetMenu(main) : nullptr;
    if (bar) CheckMenuRadioItem(bar, firstId, lastId, checkedId, MF_BYCOMMAND);
}

void RemoveFileMenuItem(int commandId) {
    HMENU file = win32::FileMenu();
    if (file) RemoveMenu(file, commandId, MF_BYCOMMAND);
}

void AppendFileMenuItem(int commandId, const char* text) {
    HMENU file = win32::FileMenu();
    if (file) AppendMenuW(file, MF_STRING, commandId, win32::Wide(text).c_str());
}

// A text block is the movable global memory block itself, kept locked while the portable
// code writes into it.
struct TextBlock;

namespace {
HGLOBAL AsGlobal(TextBlock* block) { return reinterpret_cast<HGLOBAL>(block); }
}  // namespace

TextBlock* AllocTextBlock(std::size_t bytes) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!memory) return nullptr;
    if (!GlobalLock(memory)) {
        GlobalFree(memory);
        return nullptr;
    }
    return reinterpret_cast<TextBlock*>(memory);
}

char* TextBlockData(TextBlock* block) {
    // The block stays locked from its allocation on, so the address does not move; a second
    // lock only reads it.
    HGLOBAL memory = AsGlobal(block);
    char* data = static_cast<char*>(GlobalLock(memory));
    GlobalUnlock(memory);
    return data;
}

void FreeTextBlock(TextBlock* block) {
    if (!block) return;
    HGLOBAL memory = AsGlobal(block);
    GlobalUnlock(memory);
    GlobalFree(memory);
}

namespace {

// A movable block holding the bytes, for the clipboard; nullptr when none can be had.
HGLOBAL GlobalCopy(const void* bytes, std::size_t size) {
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    void* data = memory ? GlobalLock(memory) : nullptr;
    if (!data) {
        if (memory) GlobalFree(memory);
        return nullptr;
    }
    std::memcpy(data, bytes, size);
    GlobalUnlock(memory);
    return memory;
}

void SetClipboardFormat(UINT format, HGLOBAL memory) {
    if (memory && !SetClipboardData(format, memory)) GlobalFree(memory);
}

// The clipboard's two plain text formats of one text: Unicode, and the ANSI code page for
// programs that read only that. Each block ends in a zero; either is nullptr when it failed.
struct PlainTextBlocks {
    HGLOBAL unicode = nullptr;
    HGLOBAL ansi = nullptr;
};

PlainTextBlocks CopyPlainText(const std::wstring& wide) {
    const int ansiSize =
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string ansi(ansiSize > 0 ? std::size_t(ansiSize) : 1, '\0');
    if (ansiSize > 0)
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, ansi.data(), ansiSize, nullptr, nullptr);
    return PlainTextBlocks{GlobalCopy(wide.c_str(), (wide.size() + 1) * sizeof(wchar_t)),
                           GlobalCopy(ansi.data(), ansi.size())};
}

void FreePlainText(const PlainTextBlocks& blocks) {
    if (blocks.unicode) GlobalFree(blocks.unicode);
    if (blocks.ansi) GlobalFree(blocks.ansi);
}

void SetPlainText(const PlainTextBlocks& blocks) {
    SetClipboardFormat(CF_UNICODETEXT, blocks.unicode);
    SetClipboardFormat(CF_TEXT, blocks.ansi);
}

}  // namespace

// The fragment and the plain text come in UTF-8, which the HTML Format block holds as it is.
void GiveRichTextToClipboard(const char* html, std::size_t htmlLength, const char* plain,
                             std::size_t plainLength) {
    // Exactly the block, so that no byte of uninitialised memory follows its zero.
    HGLOBAL htmlBlock = GlobalAlloc(GMEM_MOVEABLE, HtmlClipboardBlockSize(htmlLength));
    // Plain text lines end in CR LF on the Windows clipboard.
    std::string text;
    text.reserve(plainLength + plainLength / 8 + 1);
    for (std::size_t i = 0; i < plainLength; ++i) {
        if (plain[i] == '\n') text += '\r';
        text += plain[i];
    }
    const PlainTextBlocks textBlocks = CopyPlainText(win32::Wide(text.c_str()));
    const UINT htmlFormat = RegisterClipboardFormatW(L"HTML Format");
    if (!htmlBlock || htmlFormat == 0 || !OpenClipboard(Front().mainWindow)) {
        if (htmlBlock) GlobalFree(htmlBlock);
        FreePlainText(textBlocks);
        return;
    }
    WriteHtmlClipboardBlock(html, htmlLength, static_cast<char*>(GlobalLock(htmlBlock)));
    GlobalUnlock(htmlBlock);
    EmptyClipboard();
    // A block the clipboard took is its own from here on.
    SetClipboardFormat(htmlFormat, htmlBlock);
    SetPlainText(textBlocks);
    CloseClipboard();
}

// The fragment goes to the clipboard as Unicode text, and in the ANSI code page for programs
// that read only that; both hold the same text, which the block holds as UTF-8.
void GiveTextBlockToClipboard(TextBlock* block) {
    if (!block) return;
    const PlainTextBlocks blocks = CopyPlainText(win32::Wide(TextBlockData(block)));
    FreeTextBlock(block);
    if (!OpenClipboard(Front().mainWindow)) {
        FreePlainText(blocks);
        return;
    }
    EmptyClipboard();
    SetPlainText(blocks);
    CloseClipboard();
}

bool OpenWithDefaultProgram(const char* path, char* reason, std::size_t capacity) {
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(
        Front().mainWindow, L"open", win32::Wide(path).c_str(), nullptr, L"", SW_SHOWNORMAL));
    // Values above 32 mean the program started; the others say why not.
    if (result > 32) return true;
    const char* why = nullptr;
    for (const win32::ShellFailure& failure : win32::kShellFailures)
        if (failure.code == result) why = failure.reason;
    if (why) {
        std::snprintf(reason, capacity, "%s", why);
    } else {
        std::snprintf(reason, capacity, "The program could not be started (error %d).",
                      int(result));
    }
    return false;
}

void ShowErrorMessage(const char* title, const char* message) {
    win32::ShowMessageBox(Front().mainWindow, message, title, MB_OK | MB_ICONERROR, nullptr);
}

bool AskRetryOrQuit(const char* title, const char* message) {
    // The window may be going already; a task-modal box in front stands in for its owner.
    const HWND owner = Front().mainWindow;
    const UINT style = MB_RETRYCANCEL | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL | MB_SETFOREGROUND);
    return win32::ShowMessageBox(owner, message, title, style, L"&Quit Without Saving") == IDRETRY;
}

bool ChooseColour(Rgb initial, std::uint32_t customColors[16], Rgb* chosen) {
    CHOOSECOLORA& chooser = win32::g_chooser;
    win32::FocusKeeper focus;
    chooser.hwndOwner = Front().mainWindow;
    chooser.hInstance = reinterpret_cast<HWND>(Front().instance);
    chooser.rgbResult = PackRgb(initial);
    chooser.lpCustColors = reinterpret_cast<COLORREF*>(customColors);
    if (!ChooseColorA(&chooser)) return false;
    *chosen = UnpackRgb(chooser.rgbResult);
    return true;
}

bool ShowFileDialog(FileDialogRequest& request) {
    win32::FocusKeeper focus;
    // The request's strings are UTF-8; the dialog works on wide characters, so that every
    // file name can be chosen. The filter's zero separators pass through the conversion.
    const std::string filter = win32::DoubleZeroFilter(request.fileTypes, request.fileTypeCount);
    const std::wstring wideFilter = text::Utf8ToWide(filter);
    const std::wstring title = win32::Wide(request.title);
    const std::wstring initialDir = win32::Wide(request.initialDir);
    const std::wstring extension = win32::Wide(request.defaultExtension);
    std::wstring path = win32::Wide(request.path);
    path.resize(std::max<std::size_t>(request.pathCapacity, path.size() + 1), L'\0');

    OPENFILENAMEW dialog;
    std::memset(&dialog, 0, sizeof dialog);
    // The record as the older common dialogs know it (76 bytes), without the later
    // extension fields.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    dialog.hwndOwner = Front().mainWindow;
    dialog.lpstrFilter = request.fileTypeCount > 0 ? wideFilter.c_str() : nullptr;
    dialog.nFilterIndex = static_cast<DWORD>(request.fileType);
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrInitialDir = request.initialDir ? initialDir.c_str() : nullptr;
    dialog.lpstrTitle = request.title ? title.c_str() : nullptr;
    dialog.Flags = win32::OpenFileFlags(request);
    dialog.lpstrDefExt = request.defaultExtension ? extension.c_str() : nullptr;
    const BOOL accepted = request.save ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    if (!accepted) {
        CommDlgExtendedError();
        return false;
    }
    const std::string chosen = win32::Utf8(path.c_str(), std::wcslen(path.c_str()));
    // A path whose UTF-8 form does not fit is a failure, as a too small buffer is for the
    // dialog itself.
    if (!request.path || chosen.size() + 1 > request.pathCapacity) return false;
    std::memcpy(request.path, chosen.c_str(), chosen.size() + 1);
    request.fileType = static_cast<int>(dialog.nFilterIndex);
    request.nameStart = static_cast<int>(win32::Utf8(path.c_str(), dialog.nFileOffset).size());
    return true;
}

bool CreateInfoDialog(const char* templateName) {
    HWND dialog = CreateDialogParamA(Front().instance, templateName, Front().mainWindow,
                                     win32::InfoDialogHostProc, 0);
    return dialog != nullptr;
}

void SetDialogItemText(DialogRef dialog, int controlId, const char* text) {
    SetDlgItemTextA(static_cast<HWND>(dialog), controlId, text);
}

void EndInfoDialog(DialogRef dialog) {
    // A modeless dialog is destroyed rather than only hidden, so that closed dialogs do not
    // pile up for the rest of the run.
    DestroyWindow(static_cast<HWND>(dialog));
}

bool SettingsFilePath(char* buffer, std::size_t capacity) {
    wchar_t wide[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(wide, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    std::string path = win32::Utf8(wide, length);
    if (path.back() != '\\') path += '\\';
    path += kSettingsFileName;
    if (path.size() + 1 > capacity) return false;
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return true;
}

}  // namespace platform
