// The Live Preview through the fake platform: its lines and styles, entities, the colours of
// the writer's pass, the painting, the window's handlers, what makes it repaint, and the
// rich copy built from the same units.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands.h"
#include "deliver.h"
#include "live_preview.h"
#include "output/gradient_writer.h"
#include "palette_view.h"
#include "resource_ids.h"
#include "shell.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

using fake::kGlyphWidth;

// Room for n fixed-pitch characters between the margins.
constexpr int WidthFor(int characters) { return 2 * kLivePreviewMargin + characters * kGlyphWidth; }

// The selection runs from palette position 0 to 255, so in stepped mode the first unit takes entry
// 0 and the second entry 1. The text is copied with its terminator and without a length check, so
// a caller may pass no more than the text field holds.
std::unique_ptr<AppState> AppWith(const char* text, bool utf8 = true) {
    auto app = MakeApp<AppState>();
    app->selection.primary = 0;
    app->selection.secondary = 255;
    app->output.smooth = 0;  // stepped: unit k takes position k
    app->output.utf8Text = utf8 ? 1 : 0;
    std::strcpy(app->text, text);
    return app;
}

// Hands back a new layout on each call, so runs from an earlier call cannot mix into a later
// result. The width is that of the whole window in pixels, which is why WidthFor adds both margins
// to the room for the characters.
std::unique_ptr<PreviewLayout> LayOut(AppState& app, int width) {
    auto layout = std::make_unique<PreviewLayout>();
    LayOutPreview(app, width, *layout);
    return layout;
}

// The runs share one text buffer and name their part of it by offset and byte count. The string is
// built from that length and does not rely on a terminator behind the run.
std::string RunText(const PreviewLayout& layout, const PreviewRun& run) {
    return std::string(layout.text + run.offset, std::size_t(run.length));
}

// The text of each line, in order; a line that only a line break made is empty.
std::vector<std::string> Lines(const PreviewLayout& layout) {
    std::vector<std::string> lines(std::size_t(layout.lineCount));
    for (int i = 0; i < layout.runCount; ++i) {
        const PreviewRun& run = layout.runs[i];
        const std::size_t line = std::size_t((run.y - kLivePreviewMargin) / layout.lineHeight);
        // The runs decide how many lines are listed: one that lies below the counted lines extends
        // the list instead of writing past its end.
        if (line >= lines.size()) lines.resize(line + 1);
        lines[line] += RunText(layout, run);
    }
    return lines;
}

struct LinesCase {
    const char* name;
    const char* text;
    int characters;  // the room, in characters
    bool ignoreSpaces;
    std::vector<std::string> lines;
};

TEST(LivePreviewLayout, WrapsAtSpacesAndBreaksLines) {
    // The rooms are chosen around the word lengths: "one two" is 7 characters, so it just fits in
    // 7 and wraps in 6. The long word in a room of 4 is cut after abcd and efgh, and its rest,
    // "ij", leaves exactly enough room for the space and k. Among the entities left as written,
    // 1114112 is the first number past the last Unicode code point, and D800 is half of a
    // surrogate pair.
    const LinesCase cases[] = {
        {"AllOnOneLine", "one two three", 40, false, {"one two three"}},
        {"SpaceAndWordFitExactly", "one two three", 7, false, {"one two", "three"}},
        {"OnePixelShortWraps", "one two three", 6, false, {"one", "two", "three"}},
        {"RunsOfWhitespaceAreOneSpace", "a  \t b", 40, false, {"a b"}},
        {"NoLineStartsOrEndsWithASpace", "  a b ", 40, false, {"a b"}},
        {"TheSpaceBeforeAWrappedWordGoes", "aaa bbb", 4, false, {"aaa", "bbb"}},
        {"AWordWiderThanALineBreaksBetweenUnits", "abcdefghij k", 4, false,
         {"abcd", "efgh", "ij k"}},
        {"LineBreakTag", "a<br>b", 40, false, {"a", "b"}},
        {"TwoBreaksLeaveAnEmptyLine", "a<br><BR/>b", 40, false, {"a", "", "b"}},
        {"ABreakAfterAWrapStillBreaks", "aaa bbb<br>c", 4, false, {"aaa", "bbb", "c"}},
        {"OtherTagsShowNothing", "<p>a</p><span class=\"x\">b</span><bdi>c</bdi>", 40, false,
         {"abc"}},
        {"UncolouredWhitespaceIsASpace", "a b", 40, true, {"a b"}},
        {"EntitiesAreCharacters", "&lt;b&gt; &amp;&#65;&#x42;", 40, false, {"<b> &AB"}},
        {"UnknownEntitiesAsWritten", "&bogus; &#xD800; &#1114112; &#; &#x;", 60, false,
         {"&bogus; &#xD800; &#1114112; &#; &#x;"}},
        {"AnEntityLeftOpenAsWritten", "a &am", 40, false, {"a &am"}},
    };
    for (const LinesCase& c : cases) {
        auto app = AppWith(c.text);
        // This option takes the colour from whitespace but not its place on the line, so "a b" is
        // laid out with its space either way.
        app->output.ignoreSpaces = c.ignoreSpaces ? 1 : 0;
        auto layout = LayOut(*app, WidthFor(c.characters));
        EXPECT_EQ(Lines(*layout), c.lines) << c.name;
    }
}

TEST(LivePreviewLayout, RunsStartAtTheMarginAndFollowEachOther) {
    auto app = AppWith("ab cd<br>e");
    auto layout = LayOut(*app, WidthFor(40));
    ASSERT_EQ(layout->lineHeight, fake::kLineHeight);
    std::vector<std::pair<int, int>> places;
    for (int i = 0; i < layout->runCount; ++i)
        places.emplace_back(layout->runs[i].x, layout->runs[i].y);
    const int m = kLivePreviewMargin, g = kGlyphWidth, h = fake::kLineHeight;
    // The five units of the first line include the space; e starts the second line back at the
    // margin. In stepped mode neighbours differ in colour, so no two units are merged and each has
    // a run of its own. The line break makes no run.
    const std::vector<std::pair<int, int>> expected = {
        {m, m}, {m + g, m}, {m + 2 * g, m}, {m + 3 * g, m}, {m + 4 * g, m}, {m, m + h}};
    EXPECT_EQ(places, expected);
}

TEST(LivePreviewLayout, AWindowNarrowerThanItsMarginsStillShowsEveryUnit) {
    auto app = AppWith("ab");
    // Three pixels are less than the two margins of 8 together, which leaves no room for text at
    // all. A line still takes one unit, because wrapping that waited for a unit to fit would never
    // get past the first.
    auto layout = LayOut(*app, 3);
    EXPECT_EQ(Lines(*layout), (std::vector<std::string>{"a", "b"}));
}

struct StyleCase {
    const char* text;
    std::vector<unsigned> styles;  // of each run, in order
};

TEST(LivePreviewLayout, BoldItalicAndUnderlineTagsStyleTheirUnits) {
    using platform::kTextBold;
    using platform::kTextItalic;
    using platform::kTextUnderline;
    // Stepped colours keep the letters in separate runs, so the list has one style per letter.
    // Tags of one kind are counted, not just switched: after two opening b tags and one closing
    // tag the text is still bold. A closing tag with nothing open must not push the count below
    // zero, or the i tag after it would have no effect. The last case has tag names that merely
    // begin with b, i or u, so the whole name has to match.
    const StyleCase cases[] = {
        {"<b>a</b><i>b</i><u>c</u>d", {kTextBold, kTextItalic, kTextUnderline, 0}},
        {"<strong>a<em>b</em></strong>c", {kTextBold, kTextBold | kTextItalic, 0}},
        {"<B>a<U>b</B>c</u>d", {kTextBold, kTextBold | kTextUnderline, kTextUnderline, 0}},
        {"<b><b>a</b>b</b>c", {kTextBold, kTextBold, 0}},
        {"</i>a<i>b", {0, kTextItalic}},
        {"<b class=\"x\">a</b >b", {kTextBold, 0}},
        {"<br>a<bdo>b<iframe>c<ul>d", {0, 0, 0, 0}},
    };
    for (const StyleCase& c : cases) {
        auto app = AppWith(c.text);
        auto layout = LayOut(*app, WidthFor(40));
        std::vector<unsigned> styles;
        for (int i = 0; i < layout->runCount; ++i) styles.push_back(layout->runs[i].style);
        EXPECT_EQ(styles, c.styles) << c.text;
    }
}

TEST(LivePreviewLayout, BoldTextIsMeasuredInBold) {
    auto app = AppWith("<b>ab</b>c");
    auto layout = LayOut(*app, WidthFor(40));
    ASSERT_EQ(layout->runCount, 3);
    // The fake platform measures a bold glyph one pixel wider than a plain one. So b starts at 8 +
    // 8 = 16 and c at 8 + 2 * 8 = 24; measured as plain text they would start at 15 and 22.
    EXPECT_EQ(layout->runs[1].x, kLivePreviewMargin + kGlyphWidth + 1);
    EXPECT_EQ(layout->runs[2].x, kLivePreviewMargin + 2 * (kGlyphWidth + 1));
}

struct EntityCase {
    const char* entity;
    bool utf8;
    std::string shown;  // empty: shown as written
};

TEST(DecodeEntity, NamedAndNumericInBothEncodings) {
    // Names are matched by case: Eacute and eacute are different letters, and AMP is refused.
    // U+1F600 has a UTF-8 form but no byte in the code page, so single-byte text refuses it. The
    // number of sixteen nines does not fit in 32 bits and must not wrap round to a valid
    // character. A missing semicolon, an empty name and a stray letter among the digits are
    // refused as well.
    const EntityCase cases[] = {
        {"&amp;", true, "&"},
        {"&quot;", true, "\""},
        {"&nbsp;", true, "\xC2\xA0"},
        {"&nbsp;", false, "\xA0"},
        {"&eacute;", true, "\xC3\xA9"},
        {"&Eacute;", false, "\xC9"},
        {"&yuml;", false, "\xFF"},
        {"&euro;", true, "\xE2\x82\xAC"},
        {"&euro;", false, "\x80"},
        {"&mdash;", false, "\x97"},
        {"&#233;", true, "\xC3\xA9"},
        {"&#xE9;", false, "\xE9"},
        {"&#X1F600;", true, "\xF0\x9F\x98\x80"},
        {"&#x1F600;", false, ""},
        {"&#150;", true, "\xE2\x80\x93"},  // read as the Western code page's en dash
        {"&#x81;", true, "\xC2\x81"},      // a byte that code page leaves empty stays itself
        {"&#0;", true, ""},
        {"&#xD800;", true, ""},
        {"&#x110000;", true, ""},
        {"&#9999999999999999;", true, ""},
        {"&#12a;", true, ""},
        {"&AMP;", true, ""},
        {"&amp", true, ""},
        {"&;", true, ""},
    };
    for (const EntityCase& c : cases) {
        // Four bytes are enough for the longest UTF-8 character, such as U+1F600. The result has
        // no terminator: the returned count says how many bytes count, and zero means that the
        // entity is to be shown as written.
        char out[4];
        const std::size_t n = DecodeEntity(c.entity, std::strlen(c.entity), c.utf8, out);
        EXPECT_EQ(std::string(out, n), c.shown) << c.entity << (c.utf8 ? " utf8" : " single");
    }
}

TEST(LivePreviewLayout, SingleByteTextShowsEntitiesAsCodePageBytes) {
    auto app = AppWith("caf&eacute; &#x263A;", false);
    auto layout = LayOut(*app, WidthFor(40));
    // The first entity has a byte in the code page and becomes E9. U+263A has none, so its source
    // text stays in the line, character for character.
    EXPECT_EQ(Lines(*layout), (std::vector<std::string>{"caf\xE9 &#x263A;"}));
}

// The colours of the fragment's elements, in order, as the writer writes them.
std::vector<std::uint32_t> FragmentColours(AppState& app) {
    const std::size_t length = std::strlen(app.text);
    const long long count = CountVisibleUnits(app.output, app.scanner, app.text, length);
    std::string fragment(FragmentCapacity(app.output, length), '\0');
    // The display palette has to be worked out from the edited one before the writer runs, because
    // the writer takes its colours from there. The buffer is first given the full capacity for
    // this text length and then cut to the number of bytes written.
    ComputeDisplayPalette(app.edit.palette, app.display);
    fragment.resize(WriteGradientHtml(app.output, app.selection, app.display, app.scanner, app.text,
                                      length, count, fragment.data()));
    std::vector<std::uint32_t> colours;
    // The search text is 8 characters long, so the six hex digits begin 8 past the match, and the
    // next search starts from there.
    for (std::size_t at = 0; (at = fragment.find("color=\"#", at)) != std::string::npos; at += 8)
        colours.push_back(std::uint32_t(std::stoul(fragment.substr(at + 8, 6), nullptr, 16)));
    return colours;
}

// The colour of each unit the layout shows (entities count once), as 0xrrggbb.
std::vector<std::uint32_t> ShownColours(const PreviewLayout& layout) {
    std::vector<std::uint32_t> colours;
    for (int i = 0; i < layout.runCount; ++i) {
        const PreviewRun& run = layout.runs[i];
        const std::uint32_t rgb = (std::uint32_t(run.colour.red) << 16) |
                                  (std::uint32_t(run.colour.green) << 8) | run.colour.blue;
        // A UTF-8 continuation byte has 10 as its top two bits and is skipped, so C3 A9 adds one
        // colour and not two. This holds for UTF-8 text; in single-byte text the bytes 80 to BF
        // would be left out.
        for (int k = 0; k < run.length; ++k)
            if ((static_cast<unsigned char>(layout.text[run.offset + k]) & 0xC0) != 0x80)
                colours.push_back(rgb);
    }
    return colours;
}

struct ColourCase {
    const char* name;
    const char* text;
    int smooth;
    int humanReadable;
    int window;
    int roll;
};

TEST(LivePreviewLayout, EveryUnitHasTheColourOfItsElementInTheFragment) {
    const ColourCase cases[] = {
        {"Stepped", "Hi<b>there</b>!", 0, 0, 255, 0},
        {"Smooth", "gradient&amp;text", 1, 0, 255, 0},
        {"HumanReadableChangesNoColour", "abc", 1, 1, 255, 0},
        {"DisplayMappingAndRoll", "x\xC3\xA9yz", 0, 0, 120, 37},
    };
    for (const ColourCase& c : cases) {
        auto app = AppWith(c.text);
        app->output.smooth = c.smooth;
        app->output.humanReadable = c.humanReadable;
        app->display.window = c.window;
        app->display.roll = c.roll;
        // The copy is taken before the layout runs. Layout and writer both get a state they may
        // change, and this way the writer starts from the same one and not from what the layout
        // left behind.
        auto copy = std::make_unique<AppState>(*app);
        auto layout = LayOut(*app, WidthFor(60));
        EXPECT_EQ(ShownColours(*layout), FragmentColours(*copy)) << c.name;
    }
}

TEST(LivePreviewLayout, NeighboursOfOneColourAndStyleShareARun) {
    // An entity that the text leaves open goes out uncoloured: one run in the text colour.
    auto app = AppWith("ab &xyz");
    auto layout = LayOut(*app, WidthFor(40));
    // The letters a and b and the space are coloured units and make three runs. The four
    // characters from the ampersand on have one colour and one style, so they form the fourth.
    ASSERT_EQ(layout->runCount, 4);
    EXPECT_EQ(RunText(*layout, layout->runs[3]), "&xyz");
    EXPECT_EQ(layout->runs[3].colour, (Rgb{0, 0, 0}));
    EXPECT_EQ(layout->runs[3].width, 4 * kGlyphWidth);
}

TEST(LivePreviewLayout, ATextWithoutVisibleUnitsShowsNothing) {
    for (const char* text : {"", "<br><b></b>", "   "}) {
        auto app = AppWith(text);
        app->output.ignoreSpaces = 1;
        auto layout = LayOut(*app, WidthFor(40));
        EXPECT_EQ(layout->runCount, 0) << text;
    }
}

TEST(LivePreviewLayout, TheLongestTextFits) {
    std::string text;
    while (text.size() + 5 <= kTextMaxChars) text += "&lt; ";
    auto app = AppWith(std::string(kTextMaxChars, 'w').c_str());
    auto layout = LayOut(*app, WidthFor(50));
    // The layout's text must have room for as many characters as the input can hold, here one long
    // word that is cut into lines of 50.
    EXPECT_EQ(layout->textLength, kTextMaxChars);
    std::strcpy(app->text, text.c_str());
    layout = LayOut(*app, WidthFor(50));
    // Five input bytes become two shown ones, the decoded sign and its space. The space at the
    // very end is counted too, although no run shows it: the text keeps spaces that the lines
    // drop.
    EXPECT_EQ(layout->textLength, int(text.size() / 5 * 2));
}

TEST(PaintLivePreview, FillsTheBackColourThenDrawsTheRunsAboveTheBottom) {
    auto app = AppWith("ab<br>c<br>d");
    app->output.backColor = Rgb{1, 2, 3};
    // This gives 8 + 2 * 16 = 40. The third line, with d, would start at y 40, which is already
    // the bottom edge, so it is missing from the expected log.
    const int height = kLivePreviewMargin + 2 * fake::kLineHeight;  // room for two lines
    PaintLivePreview(*app, 100, height);
    const std::vector<std::string> expected = {
        "fill 0 0 100 " + std::to_string(height) + " 010203",
        "styled 8 8 0 0011ff a",
        "styled 15 8 0 0114fa b",
        "styled 8 24 0 0217f5 c",
    };
    EXPECT_EQ(fake::Fake().canvasLog, expected);
}

TEST(LivePreviewWindow, TheViewCommandOpensAndClosesIt) {
    auto app = AppWith("a");
    app->livePreviewX = 40;
    app->livePreviewY = 50;
    app->livePreviewWidth = 300;
    app->livePreviewHeight = 120;
    EXPECT_TRUE(OnCommand(*app, IDM_LIVE_PREVIEW));
    ASSERT_EQ(fake::Fake().previewOpenings.size(), 1u);
    const platform::WindowPlacement& placed = fake::Fake().previewOpenings[0];
    EXPECT_EQ(placed.x, 40);
    EXPECT_EQ(placed.y, 50);
    EXPECT_EQ(placed.width, 300);
    EXPECT_EQ(placed.height, 120);
    EXPECT_EQ(app->livePreview, 1);
    EXPECT_TRUE(fake::Fake().menuChecked[IDM_LIVE_PREVIEW]);

    // The command is a toggle: run again with the window open, it closes it. The saved flag and
    // the check mark in the menu have to change together with the window.
    OnCommand(*app, IDM_LIVE_PREVIEW);
    EXPECT_EQ(fake::Fake().previewCloses, 1);
    EXPECT_FALSE(fake::Fake().previewOpen);
    EXPECT_EQ(app->livePreview, 0);
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_LIVE_PREVIEW]);
}

TEST(LivePreviewWindow, AWindowThatCannotBeMadeStaysClosed) {
    auto app = AppWith("a");
    fake::Fake().failPreviewOpen = true;
    OnCommand(*app, IDM_LIVE_PREVIEW);
    EXPECT_EQ(app->livePreview, 0);
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_LIVE_PREVIEW]);
    // This is the state of a start-up after the window was left open. Opening still fails, and the
    // flag must be cleared so that it matches what is on the screen.
    app->livePreview = 1;
    RestoreLivePreview(*app);
    EXPECT_EQ(app->livePreview, 0) << "a window that did not come back is saved as closed";
}

TEST(LivePreviewWindow, StartUpReopensItOnlyWhenItWasOpen) {
    for (int wasOpen : {0, 1}) {
        // The fake collects openings and check marks across calls, so without a reset the second
        // round would also count those of the first.
        fake::Reset();
        auto app = AppWith("a");
        app->livePreview = wasOpen;
        RestoreLivePreview(*app);
        EXPECT_EQ(fake::Fake().previewOpenings.size(), std::size_t(wasOpen));
        EXPECT_EQ(fake::Fake().menuChecked[IDM_LIVE_PREVIEW], wasOpen == 1);
    }
}

TEST(LivePreviewWindow, ClosingAndPlacingAreRemembered) {
    auto app = AppWith("a");
    OnCommand(*app, IDM_LIVE_PREVIEW);
    OnLivePreviewPlaced(*app, platform::WindowPlacement{-20, 10, 640, 90});
    // A placement with no width is dropped as a whole, so its x of 5 does not replace the -20.
    // Negative positions are kept, since a window can stand to the left of the main screen.
    OnLivePreviewPlaced(*app, platform::WindowPlacement{5, 5, 0, 90});  // no size: kept
    EXPECT_EQ(app->livePreviewX, -20);
    EXPECT_EQ(app->livePreviewY, 10);
    EXPECT_EQ(app->livePreviewWidth, 640);
    EXPECT_EQ(app->livePreviewHeight, 90);
    OnLivePreviewClosed(*app);
    EXPECT_EQ(app->livePreview, 0);
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_LIVE_PREVIEW]);
    EXPECT_EQ(fake::Fake().previewCloses, 0) << "the front end closes its own window";
}

// Each change that the preview shows asks it to repaint, also when the main window does not.
struct ChangeCase {
    const char* name;
    // A plain function pointer takes lambdas that capture nothing, so a change reaches its data
    // through the app and the global fake.
    void (*change)(AppState& app);
};

TEST(LivePreviewWindow, FollowsEveryChangeOfWhatItShows) {
    const ChangeCase cases[] = {
        {"Typing", [](AppState& app) {
             fake::Fake().controlTexts[IDC_TEXT] = "new";
             OnCommand(app, IDC_TEXT);
         }},
        {"Smooth", [](AppState& app) { OnCommand(app, IDC_SMOOTH); }},
        {"IgnoreWhitespace", [](AppState& app) { OnCommand(app, IDC_IGNORE_WHITESPACE); }},
        {"Operation", [](AppState& app) { OnCommand(app, IDC_SPREAD); }},
        {"Filter", [](AppState& app) { OnCommand(app, IDC_NEGATIVE); }},
        {"CellClicked", [](AppState& app) { OnLButtonDown(app, kGridLeft + 16 * 5, kGridTop); }},
        {"SliderDraggedWithoutFollow", [](AppState& app) {
             // With following off, a drag still in progress has to reach the preview, without
             // waiting for the slider to be released.
             app.followSliders = 0;
             OnHScroll(app, IDC_LEVEL_BAR, ScrollAction::ThumbTrack, 90);
         }},
        {"SliderStepped", [](AppState& app) { OnHScroll(app, IDC_WINDOW_BAR, ScrollAction::LineLeft, 0); }},
        {"BackColor", [](AppState& app) {
             fake::Fake().colourScript.push_back(fake::ColourAnswer{true, Rgb{9, 9, 9}});
             PickBackColor(app);
         }},
    };
    for (const ChangeCase& c : cases) {
        fake::Reset();
        auto app = AppWith("a");
        OnCommand(*app, IDM_LIVE_PREVIEW);
        c.change(*app);
        // The number of repaint requests is left open: one change may ask more than once, but it
        // must ask.
        EXPECT_GE(fake::Fake().previewInvalidations, 1) << c.name;
    }
}

TEST(CopyRichText, PutsTheFragmentAndThePlainTextTogether) {
    auto app = AppWith("<b>H&amp;</b> i<br>j&#x42;");
    // Taken before the command runs, so the expected fragment below is computed from an untouched
    // state.
    auto copy = std::make_unique<AppState>(*app);
    OnCommand(*app, IDM_COPY_RICH_TEXT);
    EXPECT_EQ(fake::Fake().richGifts, 1);
    // In the plain text the bold tags vanish, the break tag becomes a newline, and both entities
    // are decoded, &amp; to an ampersand and &#x42; to B.
    EXPECT_EQ(fake::Fake().clipboard, "H& i\njB");
    const std::size_t length = std::strlen(copy->text);
    std::string fragment(FragmentCapacity(copy->output, length), '\0');
    ComputeDisplayPalette(copy->edit.palette, copy->display);
    fragment.resize(WriteGradientHtml(
        copy->output, copy->selection, copy->display, copy->scanner, copy->text, length,
        CountVisibleUnits(copy->output, copy->scanner, copy->text, length), fragment.data()));
    EXPECT_EQ(fake::Fake().clipboardHtml, fragment);
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
}

TEST(CopyRichText, ThePlainTextKeepsWhitespaceAsWritten) {
    auto app = AppWith("a \t b");
    app->output.ignoreSpaces = 1;
    OnCommand(*app, IDM_COPY_RICH_TEXT);
    // The preview shows a run of whitespace as one space, but the plain text keeps the space, tab
    // and space, even when whitespace is not coloured.
    EXPECT_EQ(fake::Fake().clipboard, "a \t b");
}

TEST(CopyRichText, NothingVisibleLeavesTheClipboardAlone) {
    auto app = AppWith("<br>");
    OnCommand(*app, IDM_COPY_RICH_TEXT);
    // With no visible unit the command stops before it offers anything, so whatever the clipboard
    // held would stay there.
    EXPECT_EQ(fake::Fake().richGifts, 0);
    EXPECT_FALSE(fake::Fake().clipboardHasText);
}

TEST(CopyRichText, CopyToClipboardStillGivesOnlyPlainText) {
    auto app = AppWith("ab");
    OnCommand(*app, IDM_COPY_RICH_TEXT);
    // The rich copy goes first so that there is HTML on the clipboard to replace. The plain copy
    // must remove it, and its text is the fragment's source, which starts with a font tag.
    OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ(fake::Fake().clipboardGifts, 1);
    EXPECT_TRUE(fake::Fake().clipboardHtml.empty());
    EXPECT_EQ(fake::Fake().clipboard.substr(0, 5), "<font");
}

}  // namespace
