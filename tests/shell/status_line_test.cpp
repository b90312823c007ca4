// The status line and the hex field beside BackColor, through the fake platform.
#include "status_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "commands.h"
#include "palette_view.h"
#include "shell.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

std::string Status() { return fake::Fake().controlTexts[IDC_STATUS_LINE]; }
std::string HexField() { return fake::Fake().controlTexts[IDC_HEX_COLOUR]; }

// Entry 17 of the asymmetric palette is #1144aa; entries 0, 40 and 255 are #0011ff, #288937
// and #ff0e04.
TEST(StatusLine, NamesThePointersCellElseTheCursorsAndAlwaysTheRangeAndTheSizes) {
    struct Case {
        const char* name;
        int hover, cursor, focused;
        const char* expected;
    };
    const Case cases[] = {
        {"pointer", 17, 40, 1,
         "entry 17 \u00b7 #1144aa | range 0 #0011ff \u2013 255 #ff0e04 | 0 units \u00b7 0 bytes"},
        {"cursor", -1, 40, 1,
         "entry 40 \u00b7 #288937 | range 0 #0011ff \u2013 255 #ff0e04 | 0 units \u00b7 0 bytes"},
        // The cursor is shown only while the grid has the focus.
        {"neither", -1, 40, 0, "range 0 #0011ff \u2013 255 #ff0e04 | 0 units \u00b7 0 bytes"},
    };
    // Each case gets a new app with primary 0 and secondary 255, which is where the range in the
    // expected texts comes from.
    for (const Case& c : cases) {
        auto app = MakeApp<AppState>();
        app->hoverEntry = c.hover;
        app->gridCursor = c.cursor;
        app->gridFocused = c.focused;
        char text[160];
        const std::size_t length = StatusLineText(*app, text, sizeof text);
        // The string is built from the returned length, not up to the terminator, so a wrong
        // return value fails here even when the text is right.
        EXPECT_EQ(std::string(text, length), c.expected) << c.name;
    }
    // One of each is said in the singular; a short buffer gets a cut, terminated line.
    auto app = MakeApp<AppState>();
    app->statusUnits = 1;
    app->statusBytes = 1;
    char text[160];
    StatusLineText(*app, text, sizeof text);
    EXPECT_NE(std::string(text).find("| 1 unit \u00b7 1 byte"), std::string::npos) << text;
    // Ten bytes hold nine characters and the terminator. The return value is the nine that were
    // written, not the length the whole line would have had.
    char shortText[10];
    EXPECT_EQ(StatusLineText(*app, shortText, sizeof shortText), 9u);
    EXPECT_EQ(std::string(shortText), "range 0 #");
}

// The sizes are those of what Copy to Clipboard gives, in the format chosen, and follow the
// text, the format and the sliders.
TEST(StatusLine, CountsTheUnitsAndTheBytesThatCopyGives) {
    auto app = MakeApp<AppState>();
    OnCreate(*app);
    EXPECT_NE(Status().find("| 0 units \u00b7 0 bytes"), std::string::npos) << Status();
    // Tags and entities are markup only in the HTML formats; elsewhere they are text.
    const struct {
        int format;
        int units;
    } cases[] = {{IDM_FORMAT_FONT, 11}, {IDM_FORMAT_ANSI256, 22}, {IDM_FORMAT_BBCODE, 22}};
    // One app goes through all three formats, so each round starts from the text and the slider
    // positions that the last one left.
    for (const auto [format, units] : cases) {
        OnCommand(*app, format);
        // Writing the fake control's text is not enough; the IDC_TEXT command that follows tells
        // the app of the change. As HTML the string reads "Hi you & me", 11 units; taken
        // literally, the tags add 7 and the entity 4, which makes 22.
        fake::Fake().controlTexts[IDC_TEXT] = "Hi <b>you</b> &amp; me";
        OnCommand(*app, IDC_TEXT);
        OnHScroll(*app, IDC_WINDOW_BAR, ScrollAction::PageLeft, 0);
        OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
        // The bytes are measured on the clipboard itself, so the expectation holds whatever markup
        // a format produces. The bar in front pins the start of the number: "11 units" cannot
        // match the tail of "111 units".
        const std::string expected = "| " + std::to_string(units) + " units \u00b7 " +
                                     std::to_string(fake::Fake().clipboard.size()) + " bytes";
        EXPECT_NE(Status().find(expected), std::string::npos) << format << ": " << Status();
    }
}

TEST(StatusLine, FollowsThePointerOverTheGridAndTheRangeAsItIsSelected) {
    auto app = MakeApp<AppState>();
    // x is 283, which is 275 pixels into the grid, and 275 / 16 gives column 17; y 7 lies in row
    // 0.
    OnMouseMove(*app, 8 + 16 * 17 + 3, 4 + 3);  // entry 17
    // rfind from position 0 can match only at the very start, so this asks whether the line begins
    // with the text.
    EXPECT_EQ(Status().rfind("entry 17 \u00b7 #1144aa | ", 0), 0u) << Status();
    OnMouseMove(*app, 300, 200);  // over the controls
    EXPECT_EQ(Status().rfind("range ", 0), 0u) << Status();
    OnMouseMove(*app, 8 + 16 * 8 + 3, 4 + 16 + 3);  // entry 40
    OnLButtonDown(*app, 8 + 16 * 8 + 3, 4 + 16 + 3);
    // The click makes 40 the primary and pushes the old primary, 0, to the secondary. The range
    // names the primary first, so it may run downwards.
    EXPECT_NE(Status().find("range 40 #288937 \u2013 0 #0011ff"), std::string::npos) << Status();
    // Leaving the window must clear the hovered entry by itself, as no further move arrives to do
    // it.
    OnMouseLeave(*app);
    EXPECT_EQ(Status().rfind("range ", 0), 0u) << Status();
}

TEST(HexField, ShowsThePrimarysColourWhenThePrimaryOrItsColourChanges) {
    auto app = MakeApp<AppState>();
    OnCreate(*app);
    EXPECT_EQ(HexField(), "#0011ff");
    OnLButtonDown(*app, 8 + 16 * 17 + 3, 4 + 3);
    EXPECT_EQ(HexField(), "#1144aa");
    // The negative takes each channel from 255: 11 becomes ee, 44 becomes bb and aa becomes 55.
    // The primary stays 17, so this checks the refresh for a changed colour alone.
    OnCommand(*app, IDC_NEGATIVE);
    EXPECT_EQ(HexField(), "#eebb55");
    // A change elsewhere leaves what is being typed alone.
    fake::Fake().controlTexts[IDC_HEX_COLOUR] = "#12";
    OnCommand(*app, IDC_SMOOTH);
    EXPECT_EQ(HexField(), "#12");
}

TEST(HexField, EnterAppliesEachWayOfWritingAColourAsOneStep) {
    struct Case {
        const char* typed;
        bool valid;
        Rgb colour;
    };
    const Case cases[] = {
        {"#ff8800", true, {255, 136, 0}},   {"FF8800", true, {255, 136, 0}},
        {"#f80", true, {255, 136, 0}},      {"orange", true, {255, 165, 0}},
        {"  Teal\t", true, {0, 128, 128}},  {"#ff88", false, {}},
        {"bogus", false, {}},               {"", false, {}},
        {"#ff8800 x", false, {}},
    };
    for (const Case& c : cases) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        // Set before OnCreate, so that the field and the status line start out with entry 17.
        app->selection.primary = 17;
        OnCreate(*app);
        fake::Fake().controlTexts[IDC_HEX_COLOUR] = c.typed;
        // Drops the repaints asked for during creation; the counts below are those of the Enter
        // alone.
        fake::Fake().invalidations.clear();
        EXPECT_TRUE(OnCommand(*app, IDC_HEX_COLOUR));
        // Refused typing is still a handled command, but it leaves the palette, the history (the
        // one step from MakeApp) and the screen as they were.
        if (!c.valid) {
            EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << c.typed;
            EXPECT_EQ(app->edit.history.undoCount, 1) << c.typed;
            EXPECT_EQ(HexField(), c.typed) << "the typing stays to be mended";
            EXPECT_TRUE(fake::Fake().invalidations.empty()) << c.typed;
            continue;
        }
        EXPECT_EQ(app->edit.palette[17], c.colour) << c.typed;
        EXPECT_EQ(fake::CountWholeInvalidations(), 1) << c.typed;
        char written[8];
        std::snprintf(written, sizeof written, "#%02x%02x%02x", c.colour.red, c.colour.green,
                      c.colour.blue);
        // The field is rewritten in one form whatever was typed: "orange" comes back as "#ffa500".
        EXPECT_EQ(HexField(), written) << c.typed;
        EXPECT_TRUE(fake::Fake().menuEnabled[IDC_UNDO]);
        OnCommand(*app, IDC_UNDO);
        // One undo must lead straight back to the starting palette. Had the edit recorded no step,
        // the marker palette would appear here instead.
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << c.typed;
        EXPECT_EQ(HexField(), "#1144aa") << c.typed;
    }
}

TEST(HexField, TheColourTheEntryHasAlreadyIsNoStep) {
    auto app = MakeApp<AppState>();
    app->selection.primary = 17;
    // The same colour as entry 17 has, in capitals. No step is recorded, yet the field is still
    // rewritten in lower case.
    fake::Fake().controlTexts[IDC_HEX_COLOUR] = "#1144AA";
    OnCommand(*app, IDC_HEX_COLOUR);
    EXPECT_EQ(app->edit.history.undoCount, 1);
    EXPECT_EQ(HexField(), "#1144aa");
}

}  // namespace
