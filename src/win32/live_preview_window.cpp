// The Live Preview window on Win32: an owned, resizable top-level window whose client area
// the portable PaintLivePreview draws into an off-screen bitmap, and the platform calls that
// open, close and repaint it.
#include <windows.h>

#include "front_end.h"
#include "live_preview.h"
#include "platform.h"

namespace win32 {
namespace {

constexpr const char* kPreviewClassName = "MirvoLivePreview";
constexpr DWORD kPreviewStyle = WS_OVERLAPPEDWINDOW;

LRESULT HandlePaint(HWND window) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client;
    GetClientRect(window, &client);
    const int width = client.right > 0 ? client.right : 1;
    const int height = client.bottom > 0 ? client.bottom : 1;
    // Drawn off screen and copied in one go, so that typing never shows a half-drawn text.
    HDC memory = CreateCompatibleDC(dc);
    // A DIB section, which GDI draws into in the program's own memory: text drawn on a bitmap
    // of the display's kind can cost a trip to the window system for every unit.
    void* bits = nullptr;
    HBITMAP bitmap = CreatePixelBitmap(memory, width, height, &bits);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BeginCanvas(memory, bits, width, height);
    PaintLivePreview(*Front().app, width, height);
    EndCanvas();
    BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    EndPaint(window, &paint);
    return 0;
}

void ReportPlacement(HWND window) {
    // A minimised or maximised window's place is not the one to come back to.
    if (IsIconic(window) || IsZoomed(window) || !IsWindowVisible(window)) return;
    RECT outer;
    RECT client;
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    OnLivePreviewPlaced(*Front().app,
                        platform::WindowPlacement{outer.left, outer.top, client.right, client.bottom});
}

LRESULT HandleClose(HWND window) {
    OnLivePreviewClosed(*Front().app);
    DestroyWindow(window);
    return 0;
}

LRESULT HandleDestroy(HWND window) {
    if (Front().previewWindow == window) Front().previewWindow = nullptr;
    return 0;
}

LRESULT CALLBACK LivePreviewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_PAINT: return HandlePaint(window);
    case WM_ERASEBKGND: return 1;  // the paint covers every pixel
    case WM_MOVE:
    case WM_SIZE: ReportPlacement(window); return DefWindowProcW(window, message, wParam, lParam);
    case WM_CLOSE: return HandleClose(window);
    case WM_DESTROY: return HandleDestroy(window);
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// The outer rectangle for a client area of width x height with its top-left corner at x, y.
RECT OuterRect(int x, int y, int width, int height) {
    RECT rect{0, 0, width, height};
    AdjustWindowRectEx(&rect, kPreviewStyle, FALSE, 0);
    return RECT{x, y, x + (rect.right - rect.left), y + (rect.bottom - rect.top)};
}

}  // namespace

bool RegisterLivePreviewClass(HINSTANCE instance) {
    // No background brush: the paint covers every pixel.
    return RegisterProgramClass(instance, kPreviewClassName, LivePreviewProc, nullptr);
}

}  // namespace win32

namespace platform {

using win32::Front;

bool OpenLivePreviewWindow(const WindowPlacement& placement) {
    win32::FrontEnd& fe = Front();
    if (fe.previewWindow) {
        ShowWindow(fe.previewWindow, SW_SHOWNA);
        SetWindowPos(fe.previewWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        return true;
    }
    if (!fe.mainWindow) return false;
    RECT outer{};
    bool placed = false;
    if (placement.width > 0 && placement.height > 0) {
        outer = win32::OuterRect(placement.x, placement.y, placement.width, placement.height);
        // A saved place counts only while some monitor still shows part of the window.
        placed = MonitorFromRect(&outer, MONITOR_DEFAULTTONULL) != nullptr;
    }
    if (!placed) {
        RECT main;
        GetWindowRect(fe.mainWindow, &main);
        outer = win32::OuterRect(main.left, main.bottom + 8, kLivePreviewDefaultWidth,
                                 kLivePreviewDefaultHeight);
    }
    // Owned by the main window: above it, and gone with it.
    HWND window = CreateWindowExW(0, win32::Wide(win32::kPreviewClassName).c_str(),
                                  win32::Wide(kLivePreviewTitle).c_str(), win32::kPreviewStyle,
                                  outer.left, outer.top, outer.right - outer.left,
                                  outer.bottom - outer.top, fe.mainWindow, nullptr, fe.instance,
                                  nullptr);
    if (!window) return false;
    fe.previewWindow = window;
    // Shown without taking the focus, so that typing goes on in the edit box.
    ShowWindow(window, SW_SHOWNA);
    UpdateWindow(window);
    win32::ReportPlacement(window);
    return true;
}

void CloseLivePreviewWindow() {
    // Destroyed directly, not through WM_CLOSE: the shell asked for it and knows.
    if (HWND window = Front().previewWindow) DestroyWindow(window);
}

void InvalidateLivePreview() {
    if (HWND window = Front().previewWindow) InvalidateRect(window, nullptr, FALSE);
}

}  // namespace platform
