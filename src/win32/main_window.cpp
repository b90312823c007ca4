// The Windows program: WinMain, the main window class, its child controls, the window
// procedure and the message loop.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <string>

#include "live_preview.h"
#include "palette_commands.h"
#include "palette_view.h"
#include "shell.h"
#include "encodings.h"
#include "front_end.h"
#include "resource_ids.h"

static_assert(win32::kSbLineLeft == SB_LINELEFT && win32::kSbLineRight == SB_LINERIGHT);
static_assert(win32::kSbPageLeft == SB_PAGELEFT && win32::kSbPageRight == SB_PAGERIGHT);
static_assert(win32::kSbThumbPosition == SB_THUMBPOSITION);
static_assert(win32::kSbThumbTrack == SB_THUMBTRACK);
static_assert(win32::kSbLeft == SB_LEFT && win32::kSbRight == SB_RIGHT);
static_assert(win32::kSbEndScroll == SB_ENDSCROLL);

namespace win32 {

namespace {

// The one state record; it lives from before the window exists until the process ends.
AppState g_app;

const wchar_t* ControlClass(ControlKind kind) {
    switch (kind) {
    case ControlKind::CheckBox:
    case ControlKind::PushButton: return L"button";
    case ControlKind::Label: return L"static";
    case ControlKind::ScrollBar: return L"scrollbar";
    case ControlKind::EditBox: return L"edit";
    }
    return L"static";
}

DWORD ControlStyle(ControlKind kind) {
    const DWORD base = WS_CHILD | WS_VISIBLE;
    switch (kind) {
    case ControlKind::CheckBox: return base | WS_TABSTOP | BS_AUTOCHECKBOX;
    case ControlKind::PushButton: return base | WS_TABSTOP | BS_PUSHBUTTON;
    case ControlKind::Label: return base | SS_RIGHT | SS_NOPREFIX;
    case ControlKind::ScrollBar: return base | WS_BORDER | WS_TABSTOP | SBS_HORZ;
    case ControlKind::EditBox: return base | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
    }
    return base;
}

void SetBarRange(HWND bar, int barId) {
    const ScrollRange range = ScrollBarRange(barId);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    info.nMin = range.minimum;
    info.nMax = range.maximum;
    info.nPage = 0;
    info.nPos = ScrollBarValue(*Front().app, barId);
    SetScrollInfo(bar, SB_CTL, &info, TRUE);
}

// Returns false when a control could not be made; the window is then not created. The
// controls are Unicode windows, so that the edit box keeps every character.
bool CreateControls(HWND window) {
    FrontEnd& fe = Front();
    for (const ControlRow& entry : kControls) {
        HWND control = CreateWindowExW(0, ControlClass(entry.kind), Wide(entry.text).c_str(),
                                       ControlStyle(entry.kind), entry.x, entry.y, entry.width,
                                       entry.height, window,
                                       reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                                       fe.instance, nullptr);
        if (!control) return false;
        if (entry.kind == ControlKind::EditBox) PrepareEditBox(control);
        if (entry.kind != ControlKind::ScrollBar) continue;
        if (entry.id == IDC_WINDOW_BAR) fe.windowBar = control;
        if (entry.id == IDC_LEVEL_BAR) fe.levelBar = control;
        if (entry.id == IDC_ROLL_BAR) fe.rollBar = control;
        SetBarRange(control, entry.id);
    }
    return true;
}

// ---- The palette grid's keyboard child ----------------------------------------------------
// A tab stop over the grid that takes the grid's keys. It draws nothing and lets the mouse
// through (HTTRANSPARENT), so the main window still paints the grid and answers its clicks,
// and the window looks as it did until the grid has the focus.

constexpr char kGridClassName[] = "MirvoPaletteGrid";

// The keys of the grid; Shift+F10 arrives as a system key, the menu key as VK_APPS.
bool GridKeyFor(WPARAM key, bool shift, GridKey* action) {
    struct Binding {
        WPARAM key;
        bool shift;
        GridKey action;
    };
    static constexpr Binding kBindings[] = {
        {VK_LEFT, false, GridKey::Left},    {VK_RIGHT, false, GridKey::Right},
        {VK_UP, false, GridKey::Up},        {VK_DOWN, false, GridKey::Down},
        {VK_HOME, false, GridKey::Home},    {VK_END, false, GridKey::End},
        {VK_SPACE, false, GridKey::Select}, {VK_RETURN, false, GridKey::Select},
        {VK_SPACE, true, GridKey::SelectOtherEnd}, {VK_APPS, false, GridKey::ChooseColour},
        {VK_F10, true, GridKey::ChooseColour},
    };
    for (const Binding& binding : kBindings) {
        if (binding.key == key && binding.shift == shift) {
            *action = binding.action;
            return true;
        }
    }
    return false;
}

LRESULT CALLBACK GridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam) {
    AppState& app = *Front().app;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    GridKey action;
    switch (message) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(grid, &paint);
        EndPaint(grid, &paint);
        return 0;
    }
    // Arrows and Enter are the grid's, not the dialog keys' of the main window.
    // Tab still moves on.
    case WM_GETDLGCODE: {
        const auto* pending = reinterpret_cast<const MSG*>(lParam);
        const bool enter = pending && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN;
        return DLGC_WANTARROWS | DLGC_WANTCHARS | (enter ? DLGC_WANTMESSAGE : 0);
    }
    case WM_SETFOCUS: OnGridFocus(app, true); return 0;
    case WM_KILLFOCUS: OnGridFocus(app, false); return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (GridKeyFor(wParam, shift, &action)) {
            OnGridKey(app, action);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wParam == ' ' || wParam == '\r') return 0;  // taken as keys already
        break;
    case WM_CONTEXTMENU: return 0;  // the menu key and Shift+F10 were taken as keys
    default: break;
    }
    return DefWindowProcW(grid, message, wParam, lParam);
}

bool RegisterGridClass(HINSTANCE instance) {
    // No background: the main window paints the grid beneath.
    return RegisterProgramClass(instance, kGridClassName, GridProc, nullptr);
}

bool CreateGrid(HWND window) {
    const int width = kCellSize * kGridColumns, height = kCellSize * kGridRows;
    HWND grid = CreateWindowExW(0, Wide(kGridClassName).c_str(),
                                Wide(ControlName(IDC_PALETTE_GRID)).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP, kGridLeft, kGridTop, width,
                                height, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_PALETTE_GRID)),
                                Front().instance, nullptr);
    return grid != nullptr;
}

// ---- Tooltips ------------------------------------------------------------------------------

// One tooltip control for the buttons, check boxes and sliders; the text is asked for each
// time it shows (TTN_GETDISPINFO), so that a slider's tip gives its value of that moment.
void CreateToolTips(HWND window) {
    HWND tips = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window, nullptr,
                                Front().instance, nullptr);
    if (!tips) return;  // the program works without its tips
    SendMessageW(tips, TTM_SETMAXTIPWIDTH, 0, 320);
    for (const ControlRow& entry : kControls) {
        if (entry.kind == ControlKind::Label || entry.kind == ControlKind::EditBox) continue;
        TTTOOLINFOW tool{};
        // The size that every comctl32 version takes, with or without a manifest.
        tool.cbSize = TTTOOLINFOW_V2_SIZE;
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = window;
        tool.uId = reinterpret_cast<UINT_PTR>(GetDlgItem(window, entry.id));
        tool.hinst = Front().instance;
        tool.lpszText = LPSTR_TEXTCALLBACKW;
        SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

LRESULT HandleNotify(HWND window, WPARAM wParam, LPARAM lParam) {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code != TTN_GETDISPINFOW) return DefWindowProcW(window, WM_NOTIFY, wParam, lParam);
    auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
    char text[256];
    const int id = GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom));
    ControlToolTip(*Front().app, id, text, sizeof text);
    // The tooltip reads the text after this returns.
    static std::wstring shown;
    shown = Wide(text);
    info->lpszText = shown.data();
    return 0;
}

// The hex field, after the grid in the Tab order, and the status bar along the bottom, whose
// right part the field covers. The field is made first, so that it lies above the bar, and
// the bar draws nothing beneath it. The window grows by the bar's height once it exists, so
// that the client area above the bar keeps its size.
bool CreateHexFieldAndStatusLine(HWND window) {
    HWND hex = CreateWindowExW(0, L"edit", L"", ControlStyle(ControlKind::EditBox), 0, 0,
                               kHexFieldWidth, 20, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_HEX_COLOUR)),
                               Front().instance, nullptr);
    if (!hex) return false;
    SendMessageW(hex, EM_SETLIMITTEXT, 32, 0);
    HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS,
                                  0, 0, 0, 0, window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_STATUS_LINE)),
                                  Front().instance, nullptr);
    return status != nullptr;
}

LRESULT HandleCreate(HWND window) {
    Front().mainWindow = window;
    if (!CreateControls(window)) return -1;
    // After the edit box: the grid is the last stop of the Tab order but for the hex field.
    if (!CreateGrid(window)) return -1;
    if (!CreateHexFieldAndStatusLine(window)) return -1;
    CreateToolTips(window);
    // A palette file dropped on the window loads as Load does.
    DragAcceptFiles(window, TRUE);
    OnCreate(*Front().app);
    return 0;
}

LRESULT HandlePaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    BeginCanvas(dc);
    PaintPaletteView(*Front().app);
    EndCanvas();
    EndPaint(window, &paint);
    return 0;
}

LRESULT HandleCommand(HWND window, WPARAM wParam, LPARAM lParam) {
    // The edit box is cut to its limit before the shell reads it.
    if (LOWORD(wParam) == IDC_TEXT && (HIWORD(wParam) == EN_UPDATE || HIWORD(wParam) == EN_CHANGE))
        KeepEditBoxWithinLimit(reinterpret_cast<HWND>(lParam));
    // The hex field acts on Enter only (TakeEnterKey), not on its own notifications.
    if (LOWORD(wParam) == IDC_HEX_COLOUR && HIWORD(wParam) != 0) return 0;
    if (OnCommand(*Front().app, LOWORD(wParam))) return 0;
    return DefWindowProcW(window, WM_COMMAND, wParam, lParam);
}

LRESULT HandleHScroll(WPARAM wParam, LPARAM lParam) {
    const FrontEnd& fe = Front();
    const HWND bar = reinterpret_cast<HWND>(lParam);
    int barId = 0;
    if (bar && bar == fe.windowBar) barId = IDC_WINDOW_BAR;
    else if (bar && bar == fe.levelBar) barId = IDC_LEVEL_BAR;
    else if (bar && bar == fe.rollBar) barId = IDC_ROLL_BAR;
    if (barId == 0) return 0;
    OnHScroll(*fe.app, barId, ScrollActionFor(LOWORD(wParam)), HIWORD(wParam));
    return 0;
}

// Client coordinates are the two unsigned 16-bit halves of lParam.
int PointX(LPARAM lParam) { return LOWORD(lParam); }
int PointY(LPARAM lParam) { return HIWORD(lParam); }

// The pointer over the client area; the window asks to hear when it leaves.
LRESULT HandleMouseMove(HWND window, LPARAM lParam) {
    TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
    TrackMouseEvent(&track);
    OnMouseMove(*Front().app, PointX(lParam), PointY(lParam));
    return 0;
}

// The first file of a drop, read as a palette.
LRESULT HandleDropFiles(WPARAM wParam) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    wchar_t path[MAX_PATH * 4];
    const UINT length = DragQueryFileW(drop, 0, path, UINT(std::size(path)));
    DragFinish(drop);
    if (length > 0 && length < std::size(path))
        OpenNamedPalette(*Front().app, Utf8(path, length).c_str(), "\\/");
    return 0;
}

// The status bar keeps to the bottom edge when the window's size changes, its text in the
// part on the left and the hex field over the part on the right.
LRESULT HandleSize(HWND window) {
    HWND status = GetDlgItem(window, IDC_STATUS_LINE);
    HWND hex = GetDlgItem(window, IDC_HEX_COLOUR);
    if (!status) return 0;
    SendMessageW(status, WM_SIZE, 0, 0);
    RECT client;
    GetClientRect(window, &client);
    int parts[2] = {std::max(0, int(client.right) - kHexFieldWidth - 4), -1};
    SendMessageW(status, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    RECT part;
    if (hex && SendMessageW(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part))) {
        MapWindowPoints(status, window, reinterpret_cast<POINT*>(&part), 2);
        MoveWindow(hex, part.left + 1, part.top + 1, part.right - part.left - 2,
                   part.bottom - part.top - 2, TRUE);
    }
    return 0;
}

LRESULT HandleDestroy() {
    // The window is going: a question about the settings must not be owned by it.
    Front().mainWindow = nullptr;
    OnDestroy(*Front().app);
    PostQuitMessage(0);
    return 0;
}

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    AppState& app = *Front().app;
    switch (message) {
    case WM_CREATE: return HandleCreate(window);
    case WM_PAINT: return HandlePaint(window);
    case WM_COMMAND: return HandleCommand(window, wParam, lParam);
    case WM_HSCROLL: return HandleHScroll(wParam, lParam);
    case WM_NOTIFY: return HandleNotify(window, wParam, lParam);
    case WM_LBUTTONDOWN: OnLButtonDown(app, PointX(lParam), PointY(lParam)); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(app, PointX(lParam), PointY(lParam)); return 0;
    case WM_RBUTTONUP: OnRButtonUp(app, PointX(lParam), PointY(lParam)); return 0;
    case WM_MOUSEMOVE: return HandleMouseMove(window, lParam);
    case WM_MOUSELEAVE: OnMouseLeave(app); return 0;
    case WM_SIZE: return HandleSize(window);
    case WM_DROPFILES: return HandleDropFiles(wParam);
    case WM_DESTROY: return HandleDestroy();
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

bool RegisterMainClass(HINSTANCE instance) {
    return RegisterProgramClass(instance, kWindowClassName, MainWindowProc,
                                static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
}

// The editing keys that a focused edit box handles itself (undo, cut, copy, paste) stay with
// it rather than becoming the menu's commands, as they would in any text box.
bool EditBoxKeepsKey(HWND main, const MSG& message) {
    const HWND focus = GetFocus();
    if (message.message != WM_KEYDOWN ||
        (focus != GetDlgItem(main, IDC_TEXT) && focus != GetDlgItem(main, IDC_HEX_COLOUR)))
        return false;
    if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_MENU) < 0) {
        return false;
    }
    switch (message.wParam) {
    case 'Z':
    case 'X':
    case 'C':
    case 'V': return true;
    default: return false;
    }
}

// The wide-character loop: an ANSI one would carry typed characters through the code page.
int RunMessageLoop() {
    MSG message;
    for (;;) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(message.wParam);
        if (got == -1) return 1;
        if (RouteToInfoDialog(message)) continue;
        const HWND main = Front().mainWindow;
        // The menu's keys reach the main window from the Live Preview window too.
        if (main && Front().accelerators && !EditBoxKeepsKey(main, message) &&
            TranslateAcceleratorW(main, Front().accelerators, &message)) {
            continue;
        }
        if (TakeEnterKey(message)) continue;
        if (main && IsDialogMessageW(main, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

}  // namespace

bool RegisterProgramClass(HINSTANCE instance, const char* name, WNDPROC procedure,
                          HBRUSH background) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = procedure;
    wc.hInstance = instance;
    wc.hIcon = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_MIRVO), IMAGE_ICON, 32, 32, LR_DEFAULTCOLOR));
    wc.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_MIRVO), IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = background;
    const std::wstring className = Wide(name);
    wc.lpszClassName = className.c_str();
    return RegisterClassExW(&wc) != 0;
}

namespace {

// `mirvo.exe FILE`: the palette named first on the command line, made absolute, as the
// Linux program takes it. The command line is read as Unicode, so that any name arrives.
void OpenCommandLinePalette(AppState& app) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!arguments) return;
    if (count >= 2 && arguments[1][0] != L'\0') {
        wchar_t full[MAX_PATH * 4];
        const DWORD length = GetFullPathNameW(arguments[1], DWORD(std::size(full)), full, nullptr);
        if (length > 0 && length < std::size(full))
            OpenNamedPalette(app, Utf8(full, length).c_str(), "\\/");
    }
    LocalFree(arguments);
}

}  // namespace

FrontEnd& Front() {
    static FrontEnd frontEnd;
    return frontEnd;
}

}  // namespace win32

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    using namespace win32;
    FrontEnd& fe = Front();
    fe.app = &g_app;
    fe.instance = instance;
    // The text is UTF-8, as on the Linux desktop, already while the settings file is read.
    g_app.output.utf8Text = 1;
    InitAppState(g_app);
    PrepareColourChooser(g_app);

    // Without the class or the window the loop would wait for messages that never come.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    if (!RegisterMainClass(instance) || !RegisterGridClass(instance)) return 2;
    // Without it the program runs; only the Live Preview cannot open.
    RegisterLivePreviewClass(instance);
    // Without the table the menus still work, only their keys do not.
    fe.accelerators = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAINACCEL));
    HMENU menu = LoadMenuW(instance, MAKEINTRESOURCEW(IDM_MAINMENU));
    HWND window = CreateWindowExW(0, Wide(kWindowClassName).c_str(), Wide(kWindowCaption).c_str(),
                                  WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, kWindowOuterWidth, kWindowOuterHeight, nullptr,
                                  menu, instance, nullptr);
    if (!window) return 3;
    fe.mainWindow = window;
    if (HWND status = GetDlgItem(window, IDC_STATUS_LINE)) {
        RECT bar;
        GetWindowRect(status, &bar);
        SetWindowPos(window, nullptr, 0, 0, kWindowOuterWidth,
                     kWindowOuterHeight + (bar.bottom - bar.top), SWP_NOMOVE | SWP_NOZORDER);
    }
    RestoreRecent(g_app);
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    OpenCommandLinePalette(g_app);
    // After the main window, whose place the preview's default place follows.
    RestoreLivePreview(g_app);
    return RunMessageLoop();
}
