// A plain model of the output formats for the writer's tests and fuzz target: the units and
// colours that the colouring pass reports, written out with snprintf one at a time, so that
// the writer's output can be checked against the units it found and the units against the
// text they came from.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "../support/engine_records.h"
#include "output/gradient_writer.h"
#include "output/output_format.h"

namespace format_reference {

struct Piece {
    bool coloured;
    std::string bytes;
    Rgb colour;
};

// What the colouring pass reports, in order.
struct Recorder : UnitVisitor {
    std::vector<Piece> pieces;
    void Unit(const char* bytes, std::size_t length, Rgb colour) override {
        pieces.push_back({true, std::string(bytes, length), colour});
    }
    void Uncoloured(const char* bytes, std::size_t length) override {
        pieces.push_back({false, std::string(bytes, length), Rgb{}});
    }
};

inline std::vector<Piece> Units(Records& app, const std::string& text, long long* count = nullptr) {
    Recorder recorder;
    const long long units = VisitColouredUnits(app.output, app.selection, app.display, app.scanner,
                                               text.data(), text.size(), recorder);
    if (count) *count = units;
    return recorder.pieces;
}

// xterm's colours 16..255 by brute force over their definition.
inline int Xterm(Rgb c) {
    const int levels[6] = {0, 95, 135, 175, 215, 255};
    int best = 0, bestDistance = 1 << 30;
    for (int i = 16; i < 256; ++i) {
        int r, g, b;
        if (i >= 232) {
            r = g = b = 8 + 10 * (i - 232);
        } else {
            r = levels[(i - 16) / 36];
            g = levels[(i - 16) / 6 % 6];
            b = levels[(i - 16) % 6];
        }
        const int d = (r - c.red) * (r - c.red) + (g - c.green) * (g - c.green) +
                      (b - c.blue) * (b - c.blue);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

inline std::string Open(OutputFormat format, Rgb c, bool humanReadable) {
    char out[64];
    const char blank = humanReadable ? '\n' : ' ';
    switch (format) {
        case OutputFormat::Font:
            std::snprintf(out, sizeof out, "<font%ccolor=\"#%02x%02x%02x\">", blank, c.red, c.green, c.blue);
            break;
        case OutputFormat::Span:
            std::snprintf(out, sizeof out, "<span%cstyle=\"color:#%02x%02x%02x\">", blank, c.red, c.green,
                          c.blue);
            break;
        case OutputFormat::BBCode:
            std::snprintf(out, sizeof out, "[color=#%02x%02x%02x]", c.red, c.green, c.blue);
            break;
        case OutputFormat::MiniMessage:
            std::snprintf(out, sizeof out, "<#%02x%02x%02x>", c.red, c.green, c.blue);
            break;
        case OutputFormat::Ampersand:
            std::snprintf(out, sizeof out, "&#%02x%02x%02x", c.red, c.green, c.blue);
            break;
        case OutputFormat::Ansi:
            std::snprintf(out, sizeof out, "\x1b[38;2;%d;%d;%dm", c.red, c.green, c.blue);
            break;
        case OutputFormat::Ansi256: std::snprintf(out, sizeof out, "\x1b[38;5;%dm", Xterm(c)); break;
        case OutputFormat::Template: out[0] = '\0'; break;
    }
    return out;
}

inline std::string Close(OutputFormat format) {
    switch (format) {
        case OutputFormat::Font: return "</font>";
        case OutputFormat::Span: return "</span>";
        case OutputFormat::BBCode: return "[/color]";
        default: return "";
    }
}

inline bool IsStateFormat(OutputFormat format) {
    return format == OutputFormat::MiniMessage || format == OutputFormat::Ampersand ||
           format == OutputFormat::Ansi || format == OutputFormat::Ansi256;
}

inline bool SameColour(Rgb a, Rgb b) { return a.red == b.red && a.green == b.green && a.blue == b.blue; }

// The output of the pieces in a built-in format. An uncoloured piece is markup unless it is
// a whitespace byte left uncoloured by Ignore Whitespace: markup ends an element's run and
// makes a state format write its code again.
inline std::string Render(const std::vector<Piece>& pieces, OutputFormat format, bool merge,
                          bool humanReadable, bool ignoreSpaces) {
    std::string out;
    const bool state = IsStateFormat(format);
    bool open = false, codeValid = false, anyCode = false;
    Rgb last{};
    for (const Piece& piece : pieces) {
        if (!piece.coloured) {
            if (open) out += Close(format);
            open = false;
            const char c = piece.bytes.size() == 1 ? piece.bytes[0] : 'x';
            const bool space = ignoreSpaces && (c == 0 || c == 9 || c == 10 || c == 13 || c == 32);
            if (!space) codeValid = false;
            out += piece.bytes;
            continue;
        }
        const bool same = SameColour(piece.colour, last);
        if (state) {
            if (!merge || !codeValid || !same) out += Open(format, piece.colour, false);
            codeValid = anyCode = true;
        } else if (!(open && merge && same)) {
            if (open) out += Close(format);
            out += Open(format, piece.colour, humanReadable && !state);
            open = true;
        }
        last = piece.colour;
        out += piece.bytes;
    }
    if (open) out += Close(format);
    if (anyCode && (format == OutputFormat::Ansi || format == OutputFormat::Ansi256)) out += "\x1b[39m";
    return out;
}

inline std::string Joined(const std::vector<Piece>& pieces) {
    std::string text;
    for (const Piece& piece : pieces) text += piece.bytes;
    return text;
}

}  // namespace format_reference
