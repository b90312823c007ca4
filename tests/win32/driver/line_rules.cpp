// The line_rules scenario: GDI draws lines into a bitmap, and every pixel is compared with
// the shared pixel rules that the Qt canvas and the tests' raster draw by. It needs no
// program window, only GDI.
#include <windows.h>

#include <string>
#include <vector>

#include "harness.h"
#include "pixel_rules.h"

namespace {

constexpr int kReach = 16;                // end points up to this far from the start, each way
constexpr int kSide = 4 * kReach + 8;     // the bitmap, with room around every line
constexpr int kStart = 2 * kReach + 4;
constexpr std::uint32_t kPaper = 0xffffff;
constexpr Rgb kPen{0, 0, 128};
constexpr Rgb kBack{255, 0, 0};

// The 32-bit pixel value of a top-down DIB for a colour.
std::uint32_t DibValue(Rgb c) { return (std::uint32_t(c.red) << 16) | (c.green << 8) | c.blue; }

struct Path {
    std::vector<POINT> points;  // MoveTo the first, LineTo each of the others
};

struct Style {
    const char* name;
    bool dotted;
    bool transparent;
};

class Bitmap {
public:
    Bitmap() {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = kSide;
        info.bmiHeader.biHeight = -kSide;  // top-down
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        pixels_ = static_cast<std::uint32_t*>(bits);
        if (bitmap_) old_ = SelectObject(dc_, bitmap_);
    }
    ~Bitmap() {
        if (old_) SelectObject(dc_, old_);
        if (bitmap_) DeleteObject(bitmap_);
        if (dc_) DeleteDC(dc_);
    }
    bool ok() const { return pixels_ != nullptr; }

    // What GDI makes of the path in a fresh state with this pen and back mode.
    std::vector<std::uint32_t> DrawnByGdi(const Path& path, const Style& style) {
        for (int i = 0; i < kSide * kSide; ++i) pixels_[i] = kPaper;
        HPEN pen = CreatePen(style.dotted ? PS_DOT : PS_SOLID, 0, PackRgb(kPen));
        HGDIOBJ previous = SelectObject(dc_, pen);
        SetBkColor(dc_, PackRgb(kBack));
        SetBkMode(dc_, style.transparent ? TRANSPARENT : OPAQUE);
        MoveToEx(dc_, path.points[0].x, path.points[0].y, nullptr);
        for (std::size_t i = 1; i < path.points.size(); ++i)
            LineTo(dc_, path.points[i].x, path.points[i].y);
        GdiFlush();
        SelectObject(dc_, previous);
        DeleteObject(pen);
        return std::vector<std::uint32_t>(pixels_, pixels_ + kSide * kSide);
    }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    std::uint32_t* pixels_ = nullptr;
};

std::vector<std::uint32_t> DrawnByRules(const Path& path, const Style& style) {
    std::vector<std::uint32_t> pixels(std::size_t(kSide * kSide), kPaper);
    pixel_rules::PaintContext context;
    context.SetPen(style.dotted ? platform::PenStyle::Dotted : platform::PenStyle::Solid, kPen);
    context.SetBackColour(kBack);
    if (style.transparent) context.SetBackTransparent();
    context.MoveTo(path.points[0].x, path.points[0].y);
    for (std::size_t i = 1; i < path.points.size(); ++i) {
        context.LineTo(path.points[i].x, path.points[i].y, [&](int x, int y, Rgb colour) {
            if (x >= 0 && y >= 0 && x < kSide && y < kSide)
                pixels[std::size_t(y * kSide + x)] = DibValue(colour);
        });
    }
    return pixels;
}

std::string Describe(const Path& path) {
    std::string text;
    for (const POINT& p : path.points)
        text += harness::Format("%s(%ld,%ld)", text.empty() ? "" : "-", p.x - kStart, p.y - kStart);
    return text;
}

}  // namespace

void LineRules() {
    Bitmap bitmap;
    EXPECT_TRUE(bitmap.ok());
    if (!bitmap.ok()) return;

    std::vector<Path> paths;
    for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx)
            paths.push_back(Path{{{kStart, kStart}, {kStart + dx, kStart + dy}}});
    // Several LineTos in a row, diagonal ones among them, as the frames of the grid are drawn.
    const int s = kStart;
    paths.push_back(Path{{{s, s}, {s + 8, s + 4}, {s + 4, s + 14}, {s - 6, s + 9}, {s, s}}});
    paths.push_back(Path{{{s, s}, {s + 15, s}, {s + 15, s + 15}, {s, s + 15}, {s, s}}});

    const Style styles[] = {
        {"solid", false, false},
        {"dotted opaque", true, false},
        {"dotted transparent", true, true},
    };
    int differing = 0;
    for (const Style& style : styles) {
        for (const Path& path : paths) {
            const std::vector<std::uint32_t> gdi = bitmap.DrawnByGdi(path, style);
            const std::vector<std::uint32_t> rules = DrawnByRules(path, style);
            if (gdi == rules) continue;
            if (++differing > 8) continue;  // the first few say enough
            for (int i = 0; i < kSide * kSide; ++i) {
                if (gdi[std::size_t(i)] == rules[std::size_t(i)]) continue;
                harness::Fail(__FILE__, __LINE__,
                              harness::Format("%s line %s: at (%d,%d) GDI has %06x, the rules %06x",
                                              style.name, Describe(path).c_str(),
                                              i % kSide - kStart, i / kSide - kStart,
                                              unsigned(gdi[std::size_t(i)]),
                                              unsigned(rules[std::size_t(i)])));
                break;
            }
        }
    }
    EXPECT_EQ_INT(differing, 0);
}
