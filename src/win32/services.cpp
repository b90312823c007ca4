// The platform services on Win32: controls and menu, clipboard (plain and HTML Format), shell,
// message box, the common dialogs, the information dialogs and where the settings file lives.
#include <windows.h>
#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "info_dialogs.h"
#include "output/html_clipboard.h"
#include "persist/settings.h"
#include "platform.h"
#include "encodings.h"
#include "front_end.h"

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

// The fragment is in the ANSI code page; the HTML clipboard format wants UTF-8.
std::string AnsiToUtf8(const char* text, std::size_t length) {
    if (length == 0) return std::string();
    const int wide = MultiByteToWideChar(CP_ACP, 0, text, int(length), nullptr, 0);
    std::vector<wchar_t> buffer(std::size_t(wide > 0 ? wide : 0));
    if (wide <= 0 || !MultiByteToWideChar(CP_ACP, 0, text, int(length), buffer.data(), wide))
        return std::string(text, length);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(std::size_t(bytes > 0 ? bytes : 0), '\0');
    if (bytes <= 0 ||
        !WideCharToMultiByte(CP_UTF8, 0, buffer.data(), wide, utf8.data(), bytes, nullptr, nullptr))
        return std::string(text, length);
    return utf8;
}

}  // namespace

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
            return IsDialogMessageA(dialog, &message) != FALSE;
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
    LRESULT placed = SendMessageA(control, WM_GETTEXT, capacity, reinterpret_cast<LPARAM>(buffer));
    if (placed < 0) placed = 0;
    std::size_t length = std::min<std::size_t>(static_cast<std::size_t>(placed), capacity - 1);
    buffer[length] = '\0';
    return length;
}

void SetControlText(int controlId, const char* text) {
    HWND control = win32::Control(controlId);
    if (control) SendMessageA(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void SelectAllAndFocus(int controlId) {
    HWND control = win32::Control(controlId);
    if (!control) return;
    SendMessageA(control, EM_SETSEL, 0, -1);
    SetFocus(control);
}

void SetMenuItemChecked(int commandId, bool checked) {
    HWND main = Front().mainWindow;
    HMENU bar = main ? GetMenu(main) : nullptr;
    if (bar) CheckMenuItem(bar, commandId, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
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
    if (file) AppendMenuA(file, MF_STRING, commandId, text);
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

void GiveRichTextToClipboard(const char* html, std::size_t htmlLength, const char* plain,
                             std::size_t plainLength) {
    const std::string utf8 = win32::AnsiToUtf8(html, htmlLength);
    HGLOBAL htmlBlock = GlobalAlloc(GMEM_MOVEABLE, HtmlClipboardCapacity(utf8.size()));
    // Plain text lines end in CR LF on the Windows clipboard.
    std::string text;
    text.reserve(plainLength + plainLength / 8 + 1);
    for (std::size_t i = 0; i < plainLength; ++i) {
        if (plain[i] == '\n') text += '\r';
        text += plain[i];
    }
    HGLOBAL textBlock = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    const UINT htmlFormat = RegisterClipboardFormatA("HTML Format");
    if (!htmlBlock || !textBlock || htmlFormat == 0 || !OpenClipboard(Front().mainWindow)) {
        if (htmlBlock) GlobalFree(htmlBlock);
        if (textBlock) GlobalFree(textBlock);
        return;
    }
    WriteHtmlClipboardBlock(utf8.data(), utf8.size(), static_cast<char*>(GlobalLock(htmlBlock)));
    GlobalUnlock(htmlBlock);
    std::memcpy(GlobalLock(textBlock), text.c_str(), text.size() + 1);
    GlobalUnlock(textBlock);
    EmptyClipboard();
    // A block the clipboard took is its own from here on.
    if (!SetClipboardData(htmlFormat, htmlBlock)) GlobalFree(htmlBlock);
    if (!SetClipboardData(CF_TEXT, textBlock)) GlobalFree(textBlock);
    CloseClipboard();
}

void GiveTextBlockToClipboard(TextBlock* block) {
    if (!block) return;
    HGLOBAL memory = AsGlobal(block);
    GlobalUnlock(memory);
    if (!OpenClipboard(Front().mainWindow)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);
    CloseClipboard();
}

bool OpenWithDefaultProgram(const char* path, char* reason, std::size_t capacity) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteA(Front().mainWindow, "open", path, nullptr, "", SW_SHOWNORMAL));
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
    MessageBoxA(Front().mainWindow, message, title, MB_OK | MB_ICONERROR);
}

bool AskRetryOrQuit(const char* title, const char* message) {
    // The window may be going already; a task-modal box in front stands in for its owner.
    const HWND owner = Front().mainWindow;
    const UINT style = MB_RETRYCANCEL | MB_ICONERROR | (owner ? 0 : MB_TASKMODAL | MB_SETFOREGROUND);
    return MessageBoxA(owner, message, title, style) == IDRETRY;
}

bool ChooseColour(Rgb initial, std::uint32_t customColors[16], Rgb* chosen) {
    CHOOSECOLORA& chooser = win32::g_chooser;
    chooser.hwndOwner = Front().mainWindow;
    chooser.hInstance = reinterpret_cast<HWND>(Front().instance);
    chooser.rgbResult = PackRgb(initial);
    chooser.lpCustColors = reinterpret_cast<COLORREF*>(customColors);
    if (!ChooseColorA(&chooser)) return false;
    *chosen = UnpackRgb(chooser.rgbResult);
    return true;
}

bool ShowFileDialog(FileDialogRequest& request) {
    const std::string filter = win32::DoubleZeroFilter(request.fileTypes, request.fileTypeCount);
    OPENFILENAMEA dialog;
    std::memset(&dialog, 0, sizeof dialog);
    // The record as the older common dialogs know it (76 bytes), without the later
    // extension fields.
    dialog.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    dialog.hwndOwner = Front().mainWindow;
    dialog.lpstrFilter = request.fileTypeCount > 0 ? filter.data() : nullptr;
    dialog.nFilterIndex = static_cast<DWORD>(request.fileType);
    dialog.lpstrFile = request.path;
    dialog.nMaxFile = static_cast<DWORD>(request.pathCapacity);
    dialog.lpstrInitialDir = request.initialDir;
    dialog.lpstrTitle = request.title;
    dialog.Flags = win32::OpenFileFlags(request);
    dialog.lpstrDefExt = request.defaultExtension;
    const BOOL accepted = request.save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
    if (!accepted) {
        CommDlgExtendedError();
        return false;
    }
    request.fileType = static_cast<int>(dialog.nFilterIndex);
    request.nameStart = dialog.nFileOffset;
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
    char directory[MAX_PATH];
    const UINT length = GetWindowsDirectoryA(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return false;
    const bool needsSeparator = directory[length - 1] != '\\';
    const std::size_t total =
        length + (needsSeparator ? 1 : 0) + std::strlen(kSettingsFileName);
    if (total + 1 > capacity) return false;
    std::strcpy(buffer, directory);
    if (needsSeparator) std::strcat(buffer, "\\");
    std::strcat(buffer, kSettingsFileName);
    return true;
}

}  // namespace platform
