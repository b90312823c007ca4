// The canvas primitives of the palette view on GDI, valid inside one paint cycle.
#include <windows.h>

#include "platform.h"
#include "front_end.h"

namespace win32 {
namespace {

HPEN g_originalPen = nullptr;  // the DC's pen when the paint cycle began
HPEN g_ownPen = nullptr;       // the pen we selected last, deleted once it is replaced

COLORREF AsColorRef(Rgb colour) { return PackRgb(colour); }

}  // namespace

void BeginCanvas(HDC dc) {
    Front().paintDc = dc;
    g_originalPen = nullptr;
    g_ownPen = nullptr;
}

void EndCanvas() {
    HDC dc = Front().paintDc;
    if (dc && g_ownPen) {
        SelectObject(dc, g_originalPen);
        DeleteObject(g_ownPen);
    }
    g_ownPen = nullptr;
    g_originalPen = nullptr;
    Front().paintDc = nullptr;
}

}  // namespace win32

namespace platform {

using win32::Front;

void CanvasSetPen(PenStyle style, Rgb colour) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    HPEN pen = CreatePen(style == PenStyle::Dotted ? PS_DOT : PS_SOLID, 0, win32::AsColorRef(colour));
    if (!pen) return;
    HPEN previous = static_cast<HPEN>(SelectObject(dc, pen));
    // The pen it replaces is no longer selected, so it can go now.
    if (win32::g_ownPen) DeleteObject(win32::g_ownPen);
    else win32::g_originalPen = previous;
    win32::g_ownPen = pen;
}

Rgb CanvasSetBackColour(Rgb colour) {
    HDC dc = Front().paintDc;
    if (!dc) return Rgb{0, 0, 0};
    const COLORREF previous = SetBkColor(dc, win32::AsColorRef(colour));
    return previous == CLR_INVALID ? Rgb{0, 0, 0} : UnpackRgb(previous);
}

void CanvasSetBackTransparent() {
    HDC dc = Front().paintDc;
    if (dc) SetBkMode(dc, TRANSPARENT);
}

void CanvasMoveTo(int x, int y) {
    HDC dc = Front().paintDc;
    if (dc) MoveToEx(dc, x, y, nullptr);
}

void CanvasLineTo(int x, int y) {
    HDC dc = Front().paintDc;
    if (dc) LineTo(dc, x, y);
}

void CanvasFillRect(int left, int top, int right, int bottom, Rgb colour) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    HBRUSH brush = CreateSolidBrush(win32::AsColorRef(colour));
    if (!brush) return;
    RECT area{left, top, right, bottom};
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

void CanvasSetPixel(int x, int y, Rgb colour) {
    HDC dc = Front().paintDc;
    if (dc) SetPixelV(dc, x, y, win32::AsColorRef(colour));
}

void CanvasDrawText(int left, int top, int right, int bottom, const char* text) {
    HDC dc = Front().paintDc;
    if (!dc) return;
    RECT area{left, top, right, bottom};
    DrawTextA(dc, text, -1, &area, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace platform
