// The colouring pass unit by unit: every byte of the text reaches the visitor once and in
// order, and each unit's colour and bytes are those of its element in the fragment.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "support/engine_records.h"
#include "output/gradient_writer.h"
#include "palette/palette.h"

namespace {

std::unique_ptr<Records> MakeApp(int smooth, int ignoreSpaces, int utf8) {
    auto app = std::make_unique<Records>();
    FillRollTable(app->display);
    // Red equals the index and blue is its complement, so no two palette entries share a colour
    // and a unit coloured from the wrong entry shows up. Entry 200, for example, is (200, 123,
    // 55): 7 * 200 + 3 = 1403, which leaves 123 in the low byte.
    for (int p = 0; p < 256; ++p)
        app->display.displayPalette[p] =
            Rgb{std::uint8_t(p), std::uint8_t((7 * p + 3) & 0xff), std::uint8_t(255 - p)};
    app->selection.primary = 4;
    app->selection.secondary = 200;
    app->output.smooth = smooth;
    app->output.ignoreSpaces = ignoreSpaces;
    app->output.utf8Text = utf8;
    return app;
}

// Records the calls as the fragment would carry them: each unit in the writer's own element.
class Recorder final : public UnitVisitor {
public:
    void Unit(const char* bytes, std::size_t length, Rgb colour) override {
        // The opening tag takes 22 characters and a terminator, so 40 bytes hold it without
        // truncation.
        char open[40];
        std::snprintf(open, sizeof open, "<font color=\"#%02x%02x%02x\">", colour.red, colour.green,
                      colour.blue);
        fragment += open + std::string(bytes, length) + "</font>";
        text.append(bytes, length);
        ++units;
    }
    // Bytes outside units go into both strings as they are but leave the unit tally alone; without
    // them the text could not equal the input.
    void Uncoloured(const char* bytes, std::size_t length) override {
        fragment.append(bytes, length);
        text.append(bytes, length);
    }
    std::string fragment;
    std::string text;
    long long units = 0;
};

struct VisitCase {
    const char* name;
    std::string text;
    int smooth, ignoreSpaces, utf8;
};

TEST(VisitColouredUnits, EveryByteOnceAndEveryUnitAsTheFragmentHasIt) {
    const VisitCase cases[] = {
        {"Plain", "Hello world", 0, 0, 0},
        {"TagsAndEntities", "<b>H&amp;</b> i&#x42;<br>", 1, 0, 1},
        {"IgnoredWhitespace", " a \t b\r\n", 0, 1, 1},
        {"EntityLeftOpen", "ab &amp", 1, 0, 1},
        {"EntityEndedByLength", "&abcdefghijklmnopqrstu;", 0, 0, 1},
        {"TagInsideAnEntity", "&a<i>b</i>;c", 1, 0, 1},
        {"Utf8AndACutSequence", "x\xC3\xA9\xE2\x82\xACy\xE2\x82", 1, 0, 1},
        {"SingleByteHighBytes", "\xE9t\xE9", 0, 0, 0},
        {"NoUnitAtAll", "<p> </p>", 0, 1, 1},
    };
    for (const VisitCase& c : cases) {
        // A new app for each case keeps scanner state and options from one case out of the next.
        auto app = MakeApp(c.smooth, c.ignoreSpaces, c.utf8);
        Recorder recorder;
        const long long units =
            VisitColouredUnits(app->output, app->selection, app->display, app->scanner,
                               c.text.data(), c.text.size(), recorder);
        // A byte skipped, repeated or passed out of order makes this differ from the input.
        EXPECT_EQ(recorder.text, c.text) << c.name;
        EXPECT_EQ(recorder.units, units) << c.name;
        const long long count =
            CountVisibleUnits(app->output, app->scanner, c.text.data(), c.text.size());
        EXPECT_EQ(units, count) << c.name;
        // With no units there is no fragment to compare; the checks above have already covered the
        // text and the tally.
        if (count == 0) continue;
        // Sized for the largest fragment first, then cut to the length the writer returns, so that
        // unused zero bytes don't enter the comparison.
        std::string fragment(FragmentCapacity(app->output, c.text.size()), '\0');
        fragment.resize(WriteGradientHtml(app->output, app->selection, app->display, app->scanner,
                                          c.text.data(), c.text.size(), count, fragment.data()));
        EXPECT_EQ(recorder.fragment, fragment) << c.name;
    }
}

}  // namespace
