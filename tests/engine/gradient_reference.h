// A plain model of the gradient fragment that the writer's tests and fuzz target check the
// writer against: one character at a time, std::string throughout, snprintf for elements,
// and a record of which bytes are the tags that the writer adds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "../support/engine_records.h"
#include "output/markup_scanner.h"
#include "palette/palette.h"

namespace reference {

// Decodes the code point and rejects what is not well-formed, rather than checking byte
// ranges as the writer does, so that the two ways cross-check each other.
inline std::size_t CharLength(bool utf8, const std::string& s, std::size_t at) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[at + i]); };
    if (!utf8 || b(0) < 0x80) return 1;
    std::size_t n;
    std::uint32_t cp;
    if ((b(0) & 0xE0) == 0xC0) {
        n = 2;
        cp = b(0) & 0x1F;
    } else if ((b(0) & 0xF0) == 0xE0) {
        n = 3;
        cp = b(0) & 0x0F;
    } else if ((b(0) & 0xF8) == 0xF0) {
        n = 4;
        cp = b(0) & 0x07;
    } else {
        return 1;
    }
    if (at + n > s.size()) return 1;
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 1;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    const std::uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < smallest[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return 1;
    return n;
}

inline std::vector<std::string> Characters(bool utf8, const std::string& text) {
    std::vector<std::string> chars;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t n = CharLength(utf8, text, at);
        chars.push_back(text.substr(at, n));
        at += n;
    }
    return chars;
}

struct Fragment {
    std::string html;
    std::vector<std::pair<std::size_t, std::size_t>> added;  // offset and length of each tag
    long long count = 0;
};

inline Rgb SmoothColour(const Records& app, int low, int high, float step, long long k) {
    const double pos = double(k) * double(step);
    const int idx = low + int(pos);
    const Rgb c1 = app.display.displayPalette[idx];
    const Rgb c2 = idx < high ? app.display.displayPalette[idx + 1] : c1;
    const double sum = double(low) + pos;
    const double frac = sum - double(idx);
    const double keep = 1.0 - frac;
    const auto blend = [&](int a, int b) {
        const double left = double(a) * keep;
        const double right = double(b) * frac;
        const double mixed = left + right;
        return std::uint8_t(int(mixed));
    };
    return Rgb{blend(c1.red, c2.red), blend(c1.green, c2.green), blend(c1.blue, c2.blue)};
}

// The fragment of text under app's settings; uses app's scanner as the writer does. An
// entity left open at the end goes out uncoloured, and the entity's collected bytes go out
// uncoloured whenever the next character would carry them past 255 bytes.
inline Fragment Build(Records& app, const std::string& text) {
    Fragment f;
    const bool utf8 = app.output.utf8Text != 0;
    const std::vector<std::string> chars = Characters(utf8, text);
    ResetScanner(app.scanner);
    for (const std::string& c : chars)
        f.count +=
            CompletesUnit(app.scanner, app.output.ignoreSpaces, static_cast<unsigned char>(c[0]));

    const PositionRange range = SelectedRange(app.selection, app.display);
    const int span = range.high - range.low + 1;
    const float step = f.count <= 1 ? 0.0f : float(double(span - 1) / double(f.count - 1));
    const char separator = app.output.humanReadable ? '\n' : ' ';
    int cursor = range.low;
    long long k = 0;
    std::string entity;
    const auto collect = [&](const std::string& c) {
        if (entity.size() + c.size() > 255) {
            f.html += entity;
            entity.clear();
        }
        entity += c;
    };
    const auto tag = [&](const std::string& t) {
        f.added.emplace_back(f.html.size(), t.size());
        f.html += t;
    };

    ResetScanner(app.scanner);
    for (const std::string& c : chars) {
        const bool wasOpen = app.scanner.entityState == InEntity;
        const int v =
            CompletesUnit(app.scanner, app.output.ignoreSpaces, static_cast<unsigned char>(c[0]));
        if (!wasOpen && app.scanner.entityState == InEntity) entity.clear();
        if (v == 1) {
            Rgb colour;
            if (app.output.smooth) {
                colour = SmoothColour(app, range.low, range.high, step, k);
            } else {
                colour = app.display.displayPalette[cursor];
                cursor = cursor == range.high ? range.low : cursor + 1;
            }
            char open[40];
            std::snprintf(open, sizeof open, "<font%ccolor=\"#%02x%02x%02x\">", separator,
                          colour.red, colour.green, colour.blue);
            std::string unit = c;
            if (app.scanner.entityState != NoEntity) {
                collect(c);
                unit = entity;
            }
            tag(open);
            f.html += unit;
            tag("</font>");
            ++k;
        } else if (app.scanner.entityState == InEntity) {
            collect(c);
        } else {
            f.html += c;
        }
    }
    if (app.scanner.entityState == InEntity) f.html += entity;
    return f;
}

// The fragment with the writer's own tags taken out: the text again, byte for byte.
inline std::string StripAdded(const Fragment& f) {
    std::string plain;
    std::size_t at = 0;
    for (const auto& [offset, length] : f.added) {
        plain.append(f.html, at, offset - at);
        at = offset + length;
    }
    plain.append(f.html, at, std::string::npos);
    return plain;
}

}  // namespace reference
