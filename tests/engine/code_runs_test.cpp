// Tests of the code formats' runs (minimessage, ampersand and ansi256: a code of its colour
// before each unit) against the plain model of the formats: units of one to four bytes and
// clusters of up to 33 bytes where the colours' batches end and where pieces are cut, with and
// without merging and Smooth, over forward, reversed and one-entry ranges; and every index of
// xterm's colours that the nearest colour can give, in runs and in clusters.
#include "output/gradient_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_records.h"
#include "format_reference.h"
#include "output/output_format.h"
#include "palette/palette.h"
#include "support/repeat_text.h"
#include "writer_runs.h"

namespace {

using writer_runs::Pieces;
using writer_runs::Whole;

const OutputFormat kCodeFormats[] = {OutputFormat::MiniMessage, OutputFormat::Ampersand,
                                     OutputFormat::Ansi256};

// A unit of each length that the runs copy, and clusters that a cluster walk hands over,
// their bytes in copies whose sizes change at 16 and 32 bytes.
const struct {
    const char* name;
    std::string unit;
} kUnits[] = {
    {"one byte", "x"},
    {"two bytes", "\xc3\xa9"},
    {"three bytes", "\xe6\x97\xa5"},
    {"four bytes", "\xf0\x9f\x98\x80"},
    {"a cluster of five bytes", "e\xcc\x81\xcc\x81"},
    {"a skin tone", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"},
    {"a flag", "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa"},
    {"a cluster of sixteen bytes", "\xc3\xa9" + Repeat("\xcc\x81", 7)},
    {"a cluster of seventeen bytes", "e" + Repeat("\xcc\x81", 8)},
    {"a family", "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"},
    {"a cluster of thirty-two bytes", "\xc3\xa9" + Repeat("\xcc\x81", 15)},
    {"a cluster of thirty-three bytes", "e" + Repeat("\xcc\x81", 16)},
};

// The unit twice as the last unit of a batch of colours and the first of the next, or both
// inside one, after letters (the runs of one-byte units) and before markup and a run of
// mixed units. The first batches hold 4, 8, 16, ... colours, so they end after units 4, 12,
// 28, 60, 124, 252 and 380.
std::vector<std::string> AtBatchEnds(const std::string& unit) {
    std::vector<std::string> texts;
    for (int end : {4, 12, 28, 60, 124, 252, 380}) {
        for (int before = end - 2; before <= end; ++before) {
            texts.push_back(std::string(std::size_t(before), 'a') + unit + unit + "<b>" + unit +
                            "</b>b\xc3\xa9" + unit + "&amp;" + unit);
        }
    }
    texts.push_back(unit);
    return texts;
}

std::unique_ptr<Records> MakeApp(OutputFormat format) {
    auto app = writer_runs::SteppedApp();
    app->output.outputFormat = int(format);
    return app;
}

// The options the sink reads, and the ranges that the colours take.
struct Options {
    bool merge;
    bool smooth;
    bool humanReadable;
    int primary;
    int secondary;
};
std::vector<Options> AllOptions() {
    const int ranges[][2] = {{5, 200}, {200, 5}, {77, 77}, {40, 41}};
    std::vector<Options> all;
    for (int bits = 0; bits < 8; ++bits) {
        for (const auto& range : ranges) {
            all.push_back({(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, range[0], range[1]});
        }
    }
    return all;
}

TEST(CodeRuns, UnitsAtTheEndsOfBatchesGiveWhatThePlainModelGives) {
    for (const auto& unit : kUnits) {
        for (const std::string& text : AtBatchEnds(unit.unit)) {
            for (OutputFormat format : kCodeFormats) {
                for (const Options& options : AllOptions()) {
                    auto app = MakeApp(format);
                    app->output.mergeRuns = options.merge;
                    app->output.smooth = options.smooth;
                    app->output.humanReadable = options.humanReadable;
                    app->selection.primary = options.primary;
                    app->selection.secondary = options.secondary;
                    const std::string what =
                        std::string(unit.name) + " after " + std::to_string(text.find(unit.unit)) +
                        " letters, format " + std::to_string(int(format)) + ", merge " +
                        std::to_string(options.merge) + ", smooth " + std::to_string(options.smooth) +
                        ", human readable " + std::to_string(options.humanReadable) + ", range " +
                        std::to_string(options.primary) + ".." + std::to_string(options.secondary);
                    const std::string whole = Whole(*app, text);
                    const std::string model = format_reference::Render(
                        format_reference::Units(*app, text), format, options.merge,
                        options.humanReadable, false);
                    ASSERT_EQ(whole, model) << what;
                }
            }
        }
    }
}

// Each piece starts its batches anew, and a cut inside a run or a cluster leaves the code
// state to the next piece.
TEST(CodeRuns, PiecesCutAnywhereGiveTheWholeFragment) {
    for (const auto& unit : kUnits) {
        const std::string text = "ab" + unit.unit + "c" + unit.unit + unit.unit + "<i>" + unit.unit +
                                 "</i>" + Repeat("d\xc3\xa9" + unit.unit, 3);
        for (OutputFormat format : kCodeFormats) {
            for (int merge = 0; merge < 2; ++merge) {
                auto app = MakeApp(format);
                app->output.mergeRuns = merge;
                app->output.smooth = 1;
                app->selection.secondary = merge ? 6 : 200;  // neighbours to merge
                const std::string whole = Whole(*app, text);
                for (std::size_t size : {1, 2, 3, 5, 7, 16}) {
                    ASSERT_EQ(Pieces(*app, text, {size}), whole)
                        << unit.name << ", format " << int(format) << ", merge " << merge
                        << ", pieces of " << size;
                }
            }
        }
    }
}

// Xterm's colour i itself, for each i from 16 up: its nearest colour is i.
Rgb XtermColour(int i) {
    if (i >= 232) {
        const std::uint8_t grey = std::uint8_t(8 + 10 * (i - 232));
        return Rgb{grey, grey, grey};
    }
    const std::uint8_t levels[6] = {0, 95, 135, 175, 215, 255};
    return Rgb{levels[(i - 16) / 36], levels[(i - 16) / 6 % 6], levels[(i - 16) % 6]};
}

// Stepped colours over a palette whose position p holds xterm's colour 16 + p, and whose
// last positions hold colours between xterm's: each unit's code gives one index of two or
// three digits, in a run (of one-byte and two-byte units) and in a cluster, and the code
// after a change of digits' count starts where the shorter one ended.
TEST(CodeRuns, Ansi256WritesEveryIndexOfTwoAndThreeDigits) {
    const Rgb between[] = {{1, 2, 3}, {94, 96, 1}, {250, 12, 200}, {128, 128, 129}, {7, 7, 7},
                           {255, 254, 253}, {100, 180, 60}, {47, 48, 47}};
    for (const std::string& unit : {std::string("x"), std::string("\xc3\xa9"),
                                    std::string("e\xcc\x81")}) {
        auto app = MakeApp(OutputFormat::Ansi256);
        for (int p = 0; p < 240; ++p) app->display.displayPalette[p] = XtermColour(16 + p);
        for (int p = 240; p < 248; ++p) app->display.displayPalette[p] = between[p - 240];
        app->output.smooth = 0;
        app->selection.primary = 0;
        app->selection.secondary = 247;
        std::string text;
        std::string expected;
        for (int k = 0; k < 2 * 248; ++k) {
            text += unit;
            const Rgb colour = app->display.displayPalette[k % 248];
            char code[24];
            std::snprintf(code, sizeof code, "\x1b[38;5;%dm", format_reference::Xterm(colour));
            expected += code + unit;
        }
        expected += "\x1b[39m";
        EXPECT_EQ(Whole(*app, text), expected) << testing::PrintToString(unit);
        // With merging, one code for each unit still, as neighbours differ.
        app->output.mergeRuns = 1;
        EXPECT_EQ(Whole(*app, text), expected) << testing::PrintToString(unit) << " merged";
    }
}

}  // namespace
