// LoadSettings and SaveSettings over real files, and where the settings file lives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "app_state.h"
#include "output/output_format.h"
#include "palette/blend.h"
#include "persist/profile_store.h"
#include "saved_settings.h"
#include "xdg_config.h"
#include "files.h"
#include "support/app_fixtures.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A state loaded from a settings file holding `body` under [Mirvo].
std::unique_ptr<AppState> LoadFrom(const std::string& body, AppState* start = nullptr) {
    // The body has to bring its own line ends. When start is given the load works on a copy, so
    // the caller's state stays as it was and can serve for comparison.
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    WriteAll(path, "[Mirvo]\r\n" + body);
    auto app = start ? std::make_unique<AppState>(*start) : MakeApp<AppState>();
    LoadSettings(*app, path.c_str());
    return app;
}

// The key names of a file in the order they stand.
std::vector<std::string> KeysOf(const std::string& bytes) {
    // A line without '=' such as a section header gives no key. The first '=' ends the key, so a
    // value may hold more of them.
    std::vector<std::string> keys;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find("\r\n", start);
        // A last line without CR LF runs to the end of the bytes; start then lands beyond the
        // size, which ends the loop.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        std::size_t equals = line.find('=');
        if (equals != std::string::npos) keys.push_back(line.substr(0, equals));
        start = end + 2;
    }
    return keys;
}

TEST(LoadSettings, AMissingFileKeepsTheDefaultsAndTheRandomPalette) {
    TempFolder folder;
    auto app = MakeApp<AppState>();
    // A colour other than black goes in first, because black left alone and black set by the load
    // would look the same.
    app->output.backColor = Rgb{9, 8, 7};
    LoadSettings(*app, (folder / "none.ini").c_str());
    const AppState defaults;
    // The palette has no default to fall back to: without a file, the one the state already held
    // stays.
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_EQ(app->output.backColor, (Rgb{0, 0, 0})) << "a missing BackDrop gives black";
    EXPECT_EQ(app->output.smooth, defaults.output.smooth);
    EXPECT_EQ(app->display.window, defaults.display.window);
    EXPECT_EQ(app->display.roll, defaults.display.roll);
    EXPECT_STREQ(app->text, "");
    EXPECT_EQ(app->startupRecent.count, 0);
}

// A whole-number field of the state, in one of its records or of its own.
template <auto Record, auto Member>
int& FieldOf(AppState& app) {
    // Gives a reference, so that a test can set the starting value and read the result through the
    // same function. This form takes a record of AppState and a member of that record.
    return (app.*Record).*Member;
}
// Chosen when a single member is named, for fields that sit directly in AppState.
template <auto Member>
int& FieldOf(AppState& app) {
    return app.*Member;
}

// The field is a function pointer because the numbers lie in different records, whose member
// pointers have different types and could not share one table column.
struct NumberCase {
    const char* line;
    int& (*field)(AppState& app);
    int start;
    int expected;
};

// The number at the start of the value counts, after blanks and a sign, and text behind it is
// ignored: 12abc gives 12 and -0x gives 0. A value without digits, or out of range, leaves the
// field as it was; it is not clamped.
TEST(LoadSettings, NumbersAreTakenOnlyInTheirRange) {
    // Window=256 must leave 17: clamping would show 255 and wrapping to a byte 0. Likewise
    // 4294967297 is 2^32 + 1, which cut to 32 bits would be 1, a value in range, so 17 proves that
    // the overflow is noticed.
    const NumberCase cases[] = {
        {"Smooth=0", FieldOf<&AppState::output, &OutputOptions::smooth>, 1, 0},
        {"Smooth=2", FieldOf<&AppState::output, &OutputOptions::smooth>, 1, 1},
        {"Smooth=-1", FieldOf<&AppState::output, &OutputOptions::smooth>, 1, 1},
        {"HumanReadable=1", FieldOf<&AppState::output, &OutputOptions::humanReadable>, 0, 1},
        {"FollowSliders=1", FieldOf<&AppState::followSliders>, 0, 1},
        {"IgnoreSpaces=1", FieldOf<&AppState::output, &OutputOptions::ignoreSpaces>, 0, 1},
        {"IgnoreSpaces=3", FieldOf<&AppState::output, &OutputOptions::ignoreSpaces>, 0, 0},
        {"Window=0", FieldOf<&AppState::display, &DisplayMapping::window>, 255, 0},
        {"Window=256", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Window=-1", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Window=12abc", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 12},
        {"Window= \t-0x", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 0},
        {"Window=abc", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Window=  +40", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 40},
        {"Window=\"41\"", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 41},
        {"Window=- 5", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Window=", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Window=99999999999", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Window=4294967297", FieldOf<&AppState::display, &DisplayMapping::window>, 17, 17},
        {"Level=255", FieldOf<&AppState::display, &DisplayMapping::level>, 3, 255},
        {"Level=128 9", FieldOf<&AppState::display, &DisplayMapping::level>, 3, 128},
        {"Level=7 ; note", FieldOf<&AppState::display, &DisplayMapping::level>, 3, 7},
        {"Level=300x", FieldOf<&AppState::display, &DisplayMapping::level>, 3, 3},
        {"Level=+12", FieldOf<&AppState::display, &DisplayMapping::level>, 3, 12},
        {"Roll=255", FieldOf<&AppState::display, &DisplayMapping::roll>, 3, 255},
        {"Roll=256", FieldOf<&AppState::display, &DisplayMapping::roll>, 3, 3},
        {"roll=7", FieldOf<&AppState::display, &DisplayMapping::roll>, 3, 7},
        {"Merge=1", FieldOf<&AppState::output, &OutputOptions::mergeRuns>, 0, 1},
        {"Merge=2", FieldOf<&AppState::output, &OutputOptions::mergeRuns>, 0, 0},
    };
    for (const NumberCase& c : cases) {
        // A new state for every row, so that a value loaded by one row cannot pass for the result
        // of the next.
        auto start = MakeApp<AppState>();
        c.field(*start) = c.start;
        auto app = LoadFrom(std::string(c.line) + "\r\n", start.get());
        EXPECT_EQ(c.field(*app), c.expected) << c.line;
    }
}

// A known Blend name decides, wherever its line stands. Without one, or with an unknown name,
// PerceptualSpread is asked: 1 means Oklab, and anything else, or no key at all, RGB.
TEST(LoadSettings, BlendNamesTheBlendAndAnOlderFilesPerceptualSpreadIsOklab) {
    struct Case {
        const char* lines;
        Blend expected;
    };
    // Every start is the HSV blend, so that a key that is not read shows as RGB.
    const Case cases[] = {
        {"", Blend::Rgb},
        {"PerceptualSpread=1\r\n", Blend::Oklab},
        {"PerceptualSpread=0\r\n", Blend::Rgb},
        {"PerceptualSpread=2\r\n", Blend::Rgb},
        {"Blend=oklch-longer\r\n", Blend::OklchLonger},
        {"Blend=hsl\r\nPerceptualSpread=0\r\n", Blend::Hsl},
        {"PerceptualSpread=1\r\nBlend=rgb\r\n", Blend::Rgb},  // the newer key wins
        {"PerceptualSpread=1\r\nBlend=OKLCH\r\n", Blend::Oklab},  // names are exact
        {"PerceptualSpread=0\r\nBlend=lab\r\n", Blend::Rgb},
    };
    for (const Case& c : cases) {
        auto start = MakeApp<AppState>();
        start->edit.blend = Blend::Hsv;
        auto app = LoadFrom(c.lines, start.get());
        EXPECT_EQ(app->edit.blend, c.expected) << c.lines;
    }
}

TEST(SaveSettings, EachBlendLoadsBackAndAnOlderVersionSeesAPerceptualOne) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    // Runs over the program's own table, so a row added to kBlends is tested without a change
    // here. All rounds share one file, so each save after the first also has to replace the
    // previous Blend line.
    for (int k = 0; k < kBlendCount; ++k) {
        const BlendRow& row = kBlends[k];
        auto saved = MakeApp<AppState>();
        saved->edit.blend = row.blend;
        ASSERT_TRUE(SaveSettings(*saved, path.c_str()));
        const std::string bytes = ReadAll(path);
        // The line ends on both sides keep a name from matching as the first part of a longer one.
        EXPECT_NE(bytes.find(std::string("\r\nBlend=") + row.name + "\r\n"), std::string::npos);
        // A blend other than RGB is also written as PerceptualSpread=1, HSV and HSL included. A
        // reader that knows just this key then shows Oklab, the nearest it can do under the rule
        // tested above.
        EXPECT_NE(bytes.find(row.blend == Blend::Rgb ? "\r\nPerceptualSpread=0\r\n"
                                                     : "\r\nPerceptualSpread=1\r\n"),
                  std::string::npos)
            << row.name;
        auto loaded = std::make_unique<AppState>();
        LoadSettings(*loaded, path.c_str());
        EXPECT_EQ(loaded->edit.blend, row.blend) << row.name;
    }
}

// Each end is settled first, from its key or, if that is missing or invalid, from the default;
// then the two are compared. Primary=255 alone meets the default 255 of the other end, so the pair
// is refused and 0 and 255 stay. The order is kept: 200 and 10 are not swapped.
TEST(LoadSettings, TheRangeComesBackOnlyAsTwoDifferentValidEntries) {
    struct Case {
        const char* lines;
        int primary, secondary;
    };
    // The start is 0..255, the defaults.
    const Case cases[] = {
        {"Primary=10\r\nSecondary=200\r\n", 10, 200},
        {"Primary=200\r\nSecondary=10\r\n", 200, 10},
        {"Primary=0\r\nSecondary=1\r\n", 0, 1},
        {"Primary=255\r\nSecondary=0\r\n", 255, 0},
        {"Primary=40\r\n", 40, 255},  // the other end keeps its default
        {"Secondary=40\r\n", 0, 40},
        {"Primary=7\r\nSecondary=7\r\n", 0, 255},  // no range: neither is taken
        {"Primary=255\r\n", 0, 255},               // lands on the other end
        {"Secondary=0\r\n", 0, 255},
        {"Primary=256\r\nSecondary=9\r\n", 0, 9},
        {"Primary=-1\r\nSecondary=9\r\n", 0, 9},
        {"Primary=x\r\nSecondary=y\r\n", 0, 255},
        {"Primary=9\r\nSecondary=0x10\r\n", 9, 0},  // decimal digits only: 0
        {"Primary=9\r\nSecondary=x10\r\n", 9, 255},  // no number: the default stays
    };
    for (const Case& c : cases) {
        auto app = LoadFrom(c.lines);
        EXPECT_EQ(app->selection.primary, c.primary) << c.lines;
        EXPECT_EQ(app->selection.secondary, c.secondary) << c.lines;
    }
}

// The format by name; a file without the key, or with a name no format has, means font,
// whatever the state held before.
TEST(LoadSettings, FormatIsTakenByNameAndDefaultsToFont) {
    struct FormatCase {
        const char* body;
        OutputFormat expected;
    };
    // Names are matched whole and with their letter case, so SPAN is as unknown as template and
    // both end as font.
    const FormatCase cases[] = {
        {"Format=span\r\n", OutputFormat::Span},
        {"Format=bbcode\r\n", OutputFormat::BBCode},
        {"Format=minimessage\r\n", OutputFormat::MiniMessage},
        {"Format=ampersand\r\n", OutputFormat::Ampersand},
        {"Format=ansi\r\n", OutputFormat::Ansi},
        {"Format=ansi256\r\n", OutputFormat::Ansi256},
        {"Format=font\r\n", OutputFormat::Font},
        {"", OutputFormat::Font},
        {"Format=\r\n", OutputFormat::Font},
        {"Format=SPAN\r\n", OutputFormat::Font},
        {"Format=template\r\n", OutputFormat::Font},
    };
    for (const FormatCase& c : cases) {
        auto start = MakeApp<AppState>();
        // Starting from Ansi, an expected Font has to come from the load and cannot be a leftover.
        // The field is a plain int, hence the casts.
        start->output.outputFormat = int(OutputFormat::Ansi);
        auto app = LoadFrom(c.body, start.get());
        EXPECT_EQ(app->output.outputFormat, int(c.expected)) << c.body;
    }
}

struct ColorCase {
    const char* value;
    Rgb expected;  // for entry 7 of the asymmetric palette, which starts as (7, 38, 220)
};

// Channels are read from left to right, and reading stops at the first that does not begin with a
// number in int range; those after it keep their old value. So "1 2x 3" sets red and green but
// leaves blue at 220, and 4294967296 in first place leaves all three.
TEST(LoadSettings, PaletteChannelsKeepMinusOneAndTakeTheRestModulo256) {
    // Apart from -1, which keeps the channel, a number is reduced to its low eight bits: 300 - 256
    // = 44, -2 + 256 = 254, -129 + 256 = 127, and 256, 512 and -256 all give 0.
    const ColorCase cases[] = {
        {"255 128 0", {255, 128, 0}},
        {"-1 20 -1", {7, 20, 220}},
        {"300 -2 5", {44, 254, 5}},
        {"7", {7, 38, 220}},
        {"9", {9, 38, 220}},
        {"1 2", {1, 2, 220}},
        {"  4\t 5   6  junk", {4, 5, 6}},
        {"1,2,3", {1, 38, 220}},
        {"1 2x 3", {1, 2, 220}},
        {"1 2 3 ; note", {1, 2, 3}},
        {"x 1 2", {7, 38, 220}},
        {"256 512 -256", {0, 0, 0}},
        {"-129 1 1", {127, 1, 1}},
        {"4294967296 1 2", {7, 38, 220}},
    };
    const Palette start = AsymmetricPalette();
    // The kept channels in the table are those of this entry. Should the fixture palette change,
    // the test stops here instead of failing case by case.
    ASSERT_EQ(start[7], (Rgb{7, 38, 220}));
    for (const ColorCase& c : cases) {
        auto app = LoadFrom(std::string("PColor007=") + c.value + "\r\n");
        EXPECT_EQ(app->edit.palette[7], c.expected) << c.value;
        // Takes over entry 7 as loaded, whatever it is, so that the comparison below speaks for
        // the other 255 entries alone.
        Palette others = start;
        others[7] = app->edit.palette[7];
        EXPECT_TRUE(SamePalette(app->edit.palette, others)) << "only entry 7 changes: " << c.value;
    }
}

TEST(LoadSettings, EveryPaletteKeyGoesToItsOwnEntry) {
    std::string body;
    const Palette wanted = AsymmetricPalette();
    // Written from 255 down to 0: a load that went by the position of a line instead of the number
    // in its key would give the palette reversed.
    for (int n = 255; n >= 0; --n) {
        char line[64];
        std::snprintf(line, sizeof line, "PColor%03d=%d %d %d\r\n", n, wanted[n].red,
                      wanted[n].green, wanted[n].blue);
        body += line;
    }
    auto start = MakeApp<AppState>();
    // The fixture's own palette is the one wanted here, so it would hide a key that was not read.
    // The marker palette makes such an entry show.
    start->edit.palette = MarkerPalette();
    auto app = LoadFrom(body, start.get());
    EXPECT_TRUE(SamePalette(app->edit.palette, wanted));
}

struct BackDropCase {
    const char* body;
    Rgb expected;  // from (9, 8, 7)
};

// A missing key sets black, while a key with an empty or unreadable value keeps the old colour.
// Unlike in a palette entry, -1 does not keep a channel: -1 256 259 becomes 255, 0, 3.
TEST(LoadSettings, BackDropTakesTheNumbersPresent) {
    const BackDropCase cases[] = {
        {"", {0, 0, 0}},
        {"BackDrop=\r\n", {9, 8, 7}},
        {"BackDrop=1 2 3\r\n", {1, 2, 3}},
        {"BackDrop=1 2\r\n", {1, 2, 7}},
        {"BackDrop=-1 256 259\r\n", {255, 0, 3}},
        {"BackDrop=none\r\n", {9, 8, 7}},
    };
    for (const BackDropCase& c : cases) {
        auto start = MakeApp<AppState>();
        start->output.backColor = Rgb{9, 8, 7};
        auto app = LoadFrom(c.body, start.get());
        EXPECT_EQ(app->output.backColor, c.expected) << c.body;
    }
}

struct LivePreviewCase {
    const char* body;
    int open;
    int x, y, width, height;  // from 1 2 3 4 and closed
};

// The geometry is taken whole or not at all: it needs four numbers in range, with width and height
// above zero. Three numbers, a zero width or 99999 leave all four fields alone, but a negative
// position such as -5 is valid. The flag is read independently and must be 0 or 1.
TEST(LoadSettings, LivePreviewTakesAFlagAndAWholeGeometry) {
    const LivePreviewCase cases[] = {
        {"", 0, 1, 2, 3, 4},
        {"LivePreview=1\r\n", 1, 1, 2, 3, 4},
        {"LivePreview=2\r\n", 0, 1, 2, 3, 4},
        {"LivePreviewGeometry=-5 6 700 80\r\n", 0, -5, 6, 700, 80},
        {"LivePreviewGeometry=10 20 30\r\n", 0, 1, 2, 3, 4},
        {"LivePreviewGeometry=10 20 0 40\r\n", 0, 1, 2, 3, 4},
        {"LivePreviewGeometry=10 20 30 -40\r\n", 0, 1, 2, 3, 4},
        {"LivePreviewGeometry=99999 20 30 40\r\n", 0, 1, 2, 3, 4},
        {"LivePreviewGeometry=wide\r\n", 0, 1, 2, 3, 4},
    };
    for (const LivePreviewCase& c : cases) {
        auto start = MakeApp<AppState>();
        // Four different values, so that fields which are swapped or taken singly stand out.
        start->livePreviewX = 1;
        start->livePreviewY = 2;
        start->livePreviewWidth = 3;
        start->livePreviewHeight = 4;
        auto app = LoadFrom(c.body, start.get());
        EXPECT_EQ(app->livePreview, c.open) << c.body;
        EXPECT_EQ(app->livePreviewX, c.x) << c.body;
        EXPECT_EQ(app->livePreviewY, c.y) << c.body;
        EXPECT_EQ(app->livePreviewWidth, c.width) << c.body;
        EXPECT_EQ(app->livePreviewHeight, c.height) << c.body;
    }
}

TEST(SaveSettings, ANeverPlacedPreviewWritesNoGeometry) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    auto app = MakeApp<AppState>();
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    const std::string bytes = ReadAll(path);
    // The flag is written even while the geometry is not; a load takes either key without the
    // other.
    EXPECT_NE(bytes.find("\r\nLivePreview=0\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("LivePreviewGeometry"), std::string::npos);
}

TEST(LoadSettings, TextAndFolderComeBackAsLongAsTheStateHoldsThem) {
    // Exactly at the limit, so the x added below is the first character that must go.
    const std::string text(kTextMaxChars, 't');
    // One slash, capacity - 3 letters and one slash make capacity - 1 characters, which fill the
    // buffer up to its terminator. All of "more" is therefore cut.
    const std::string folder = "/" + std::string(kPaletteDirCapacity - 3, 'd') + "/";
    auto app = LoadFrom("LastHTML=" + text + "x\r\nPalettePath=" + folder + "more\r\n");
    EXPECT_EQ(std::string(app->text), text);
    EXPECT_EQ(std::string(app->paletteDir), folder.substr(0, kPaletteDirCapacity - 1));
}

// The file is UTF-8 on both desktops. A value that is not UTF-8 was saved by an older
// program in code page 1252 and keeps its letters; a value that is UTF-8 stays byte for byte.
TEST(LoadSettings, TextValuesAreUtf8OrTheOlderProgramsCodePage) {
    struct Case {
        const char* label;
        std::string stored;
        std::string loaded;
    };
    // In code page 1252 the byte 80 is the euro sign and 93 and 94 are curly quotes. In Latin-1
    // they would be control characters, so this row tells the two tables apart.
    const Case cases[] = {
        {"utf-8 accent", "caf\xc3\xa9", "caf\xc3\xa9"},
        {"utf-8 emoji and flag", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xf0\x9f\x87\xab\xf0\x9f\x87\xb7",
         "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd\xf0\x9f\x87\xab\xf0\x9f\x87\xb7"},
        {"code page accent", "caf\xe9", "caf\xc3\xa9"},
        {"code page euro and quotes", "\x80 \x93x\x94", "\xe2\x82\xac \xe2\x80\x9cx\xe2\x80\x9d"},
        // One stray byte makes the whole value the older program's.
        {"mixed", "\xc3\xa9\xe9", "\xc3\x83\xc2\xa9\xc3\xa9"},
    };
    for (const Case& c : cases) {
        // The same bytes pass through the text, the folder, and the name and path of a recent
        // entry, since each of the four has to be converted. The ASCII around them does not change
        // whether a value is valid UTF-8.
        auto app =
            LoadFrom("LastHTML=" + c.stored + "\r\nPalettePath=/p/" + c.stored +
                     "/\r\nMRF_Name00=" + c.stored + ".tfp\r\nMRF_Path00=/r/" + c.stored + "/\r\n");
        EXPECT_EQ(std::string(app->text), c.loaded) << c.label;
        EXPECT_EQ(std::string(app->paletteDir), "/p/" + c.loaded + "/") << c.label;
        ASSERT_EQ(app->startupRecent.count, 1) << c.label;
        EXPECT_EQ(std::string(app->startupRecent.slots[0].fileName), c.loaded + ".tfp") << c.label;
        EXPECT_EQ(std::string(app->startupRecent.slots[0].directory), "/r/" + c.loaded + "/")
            << c.label;
    }
}

// The limit is 2039 characters, not bytes: 2039 emoji come back whole, a longer text is cut
// after its 2039th character, and older code page text is cut the same after conversion.
TEST(LoadSettings, TheTextIsCutAt2039CharactersWithoutSplittingOne) {
    std::string emoji;
    // 2044 emoji of four bytes are 8176 bytes; the cut keeps 2039 of them, 8156 bytes.
    for (int i = 0; i < kTextMaxChars + 5; ++i) emoji += "\xf0\x9f\x98\x80";
    struct Case {
        const char* label;
        std::string stored;
        std::string loaded;
    };
    // The code page row holds 3000 bytes that become 6000 in UTF-8, of which 2039 characters, 4078
    // bytes, remain. In the last row the two letters shift the emoji off the multiples of four,
    // and they count towards the limit: 2 + 2037 = 2039.
    const Case cases[] = {
        {"emoji", emoji, emoji.substr(0, 4 * kTextMaxChars)},
        {"accents", std::string(2 * 3000, 'x').replace(0, 2, "\xc3\xa9"),
         "\xc3\xa9" + std::string(kTextMaxChars - 1, 'x')},
        {"code page", std::string(3000, '\xe9'),
         [] {
             std::string e;
             for (int i = 0; i < kTextMaxChars; ++i) e += "\xc3\xa9";
             return e;
         }()},
        // Past the buffer the cut may fall inside a character: that one is left out, and the
        // rest is still read as UTF-8.
        {"emoji beyond the buffer", "ab" + emoji + emoji,
         "ab" + emoji.substr(0, 4 * (kTextMaxChars - 2))},
    };
    for (const Case& c : cases) {
        auto app = LoadFrom("LastHTML=" + c.stored + "\r\n");
        EXPECT_EQ(std::string(app->text), c.loaded) << c.label;
    }
}

// A key with an empty value is treated as if it were absent, so the state keeps what it had.
TEST(LoadSettings, EmptyTextAndFolderChangeNothing) {
    auto start = MakeApp<AppState>();
    std::strcpy(start->text, "kept");
    std::strcpy(start->paletteDir, "/kept/");
    auto app = LoadFrom("LastHTML=\r\nPalettePath=\r\n", start.get());
    EXPECT_STREQ(app->text, "kept");
    EXPECT_STREQ(app->paletteDir, "/kept/");
}

struct RecentCase {
    const char* what;
    std::string body;
    std::vector<std::string> names;  // expected fileName of each startup entry
};

// An empty name or path leaves its line out, which is how the cases make half entries. The number
// is padded to two digits but may be longer: 3 gives MRF_Name03, 100 gives MRF_Name100.
std::string Entry(int number, const std::string& name, const std::string& path = "/p/") {
    char key[32];
    std::snprintf(key, sizeof key, "%02d", number);
    std::string lines;
    if (!name.empty()) lines += "MRF_Name" + std::string(key) + "=" + name + "\r\n";
    if (!path.empty()) lines += "MRF_Path" + std::string(key) + "=" + path + "\r\n";
    return lines;
}

// The number in the key sets the order, not the place in the file: entry 12 is written first and
// comes last. Gaps and half entries are passed over, and collecting ends at eight entries or after
// number 6808. MRF_Name099 is not found because number 99 is looked up as MRF_Name99.
TEST(LoadSettings, RecentEntriesAreCollectedInKeyOrder) {
    std::string ten;
    for (int i = 0; i < 10; ++i) ten += Entry(i, "f" + std::to_string(i));
    const RecentCase cases[] = {
        {"gaps", Entry(12, "c") + Entry(0, "a") + Entry(1, "b"), {"a", "b", "c"}},
        {"a name without a path is skipped", Entry(3, "no path", "") + Entry(4, "d"), {"d"}},
        {"a path without a name is skipped", Entry(2, "", "/x/") + Entry(5, "e"), {"e"}},
        {"an empty path is no path", "MRF_Name00=a\r\nMRF_Path00=\r\n" + Entry(1, "b"), {"b"}},
        {"at most eight", ten, {"f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7"}},
        {"the last number searched", Entry(6808, "last") + Entry(6809, "beyond"), {"last"}},
        {"three digits",
         Entry(100, "hundred") + "MRF_Name099=x\r\nMRF_Path099=/y/\r\n",
         {"hundred"}},
    };
    for (const RecentCase& c : cases) {
        auto app = LoadFrom(c.body);
        ASSERT_EQ(app->startupRecent.count, int(c.names.size())) << c.what;
        for (std::size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(app->startupRecent.slots[i].fileName, c.names[i]) << c.what;
    }
}

TEST(LoadSettings, RecentValuesAreCutTo511Characters) {
    // Both values are well over the limit; 511 characters are what a field of 512 bytes holds
    // beside its terminator.
    const std::string name(700, 'n');
    const std::string path = "/" + std::string(600, 'p') + "/";
    auto app = LoadFrom(Entry(0, name, path));
    ASSERT_EQ(app->startupRecent.count, 1);
    EXPECT_EQ(std::string(app->startupRecent.slots[0].fileName), name.substr(0, 511));
    EXPECT_EQ(std::string(app->startupRecent.slots[0].directory), path.substr(0, 511));
}

// A state unlike the defaults in every persisted field.
std::unique_ptr<AppState> FullState() {
    auto app = MakeApp<AppState>();
    // The comma, the tags and the entity must come back as typed, with nothing split, decoded or
    // escaped on the way.
    std::strcpy(app->text, "Hello, <b>world</b> &amp; all");
    std::strcpy(app->paletteDir, "/home/u/palettes/");
    app->output.smooth = 0;
    app->display.window = 200;
    app->display.level = 10;
    app->display.roll = 77;
    app->output.humanReadable = 1;
    app->followSliders = 1;
    app->output.ignoreSpaces = 1;
    app->edit.blend = Blend::OklchIncreasing;
    // Primary is the larger one, so sorting the two ends while saving or loading would be noticed.
    app->selection.primary = 201;
    app->selection.secondary = 14;
    app->output.backColor = Rgb{1, 2, 3};
    app->livePreview = 1;
    // A negative position, as a window partly off the left edge has, must keep its sign.
    app->livePreviewX = -40;
    app->livePreviewY = 30;
    app->livePreviewWidth = 500;
    app->livePreviewHeight = 210;
    app->output.outputFormat = int(OutputFormat::BBCode);
    app->output.mergeRuns = 1;
    // The list goes into recent, which SaveSettings writes. LoadSettings puts it into
    // startupRecent, from where RestoreRecent fills the menu.
    app->recent.count = 3;
    const char* names[] = {"sunset.tfp", "Sea & Sky.tfp", "x.tfp"};
    for (int i = 0; i < 3; ++i) {
        std::strcpy(app->recent.slots[i].fileName, names[i]);
        std::snprintf(app->recent.slots[i].directory, 512, "/d%d/", i);
    }
    return app;
}

TEST(SaveSettings, WhatIsSavedLoadsBack) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    auto saved = FullState();
    ASSERT_TRUE(SaveSettings(*saved, path.c_str()));
    // Made without the fixture: FullState saves the fixture palette, so a fixture state here would
    // match even if no colour had been loaded.
    auto loaded = std::make_unique<AppState>();
    LoadSettings(*loaded, path.c_str());
    EXPECT_STREQ(loaded->text, saved->text);
    EXPECT_STREQ(loaded->paletteDir, saved->paletteDir);
    EXPECT_EQ(loaded->output.smooth, 0);
    EXPECT_EQ(loaded->display.window, 200);
    EXPECT_EQ(loaded->display.level, 10);
    EXPECT_EQ(loaded->display.roll, 77);
    EXPECT_EQ(loaded->output.humanReadable, 1);
    EXPECT_EQ(loaded->followSliders, 1);
    EXPECT_EQ(loaded->output.ignoreSpaces, 1);
    EXPECT_EQ(loaded->edit.blend, Blend::OklchIncreasing);
    EXPECT_EQ(loaded->selection.primary, 201);
    EXPECT_EQ(loaded->selection.secondary, 14);
    EXPECT_EQ(loaded->output.backColor, (Rgb{1, 2, 3}));
    EXPECT_EQ(loaded->livePreview, 1);
    EXPECT_EQ(loaded->livePreviewX, -40);
    EXPECT_EQ(loaded->livePreviewY, 30);
    EXPECT_EQ(loaded->livePreviewWidth, 500);
    EXPECT_EQ(loaded->livePreviewHeight, 210);
    EXPECT_EQ(loaded->output.outputFormat, int(OutputFormat::BBCode));
    EXPECT_EQ(loaded->output.mergeRuns, 1);
    EXPECT_TRUE(SamePalette(loaded->edit.palette, saved->edit.palette));
    // Has to stop the test on a mismatch, since the loop below reads three slots.
    ASSERT_EQ(loaded->startupRecent.count, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(loaded->startupRecent.slots[i].fileName, saved->recent.slots[i].fileName);
        EXPECT_STREQ(loaded->startupRecent.slots[i].directory, saved->recent.slots[i].directory);
    }
}

TEST(SaveSettings, KeysAreWrittenInTheirOrderWithCrLf) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    auto app = FullState();
    app->edit.palette[0] = Rgb{255, 128, 0};
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    const std::string bytes = ReadAll(path);
    // The order is part of the file format as tested: PerceptualSpread stands early among the
    // plain numbers, while Blend, the newer key for the same choice, comes last.
    std::vector<std::string> expected = {"LastHTML",         "PalettePath",   "Smooth",
                                         "Window",           "Level",         "Roll",
                                         "HumanReadable",    "FollowSliders", "IgnoreSpaces",
                                         "PerceptualSpread", "Primary",       "Secondary"};
    // Three digits for a colour number, but two for a recent entry further down.
    for (int n = 0; n < 256; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "PColor%03d", n);
        expected.push_back(key);
    }
    for (int i = 0; i < 3; ++i) {
        expected.push_back("MRF_Name0" + std::to_string(i));
        expected.push_back("MRF_Path0" + std::to_string(i));
    }
    expected.push_back("BackDrop");
    expected.push_back("LivePreview");
    expected.push_back("LivePreviewGeometry");
    expected.push_back("Format");
    expected.push_back("Merge");
    expected.push_back("Blend");
    // The comparison is exact, so an extra or doubled key fails too: 12 keys, 256 colours, three
    // pairs of recent keys and 6 more make 280.
    EXPECT_EQ(KeysOf(bytes), expected);
    // Searching with the line ends included proves that the two lines are neighbours and that
    // nothing trails the values.
    EXPECT_NE(bytes.find("\r\nLivePreview=1\r\nLivePreviewGeometry=-40 30 500 210\r\n"),
              std::string::npos);
    EXPECT_EQ(bytes.substr(0, 9), "[Mirvo]\r\n");
    EXPECT_NE(bytes.find("\r\nPColor000=255 128 0\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nRoll=77\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nFormat=bbcode\r\nMerge=1\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\nMRF_Name01=Sea & Sky.tfp\r\nMRF_Path01=/d1/\r\n"), std::string::npos);
    EXPECT_EQ(bytes.find("\n\r\n"), std::string::npos) << "no blank lines";
    // The last line is closed as well, so a line added behind it would start on its own.
    EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
}

// The first save puts a text and a folder into the file. The second must overwrite both with empty
// values; leaving out the keys of empty strings would let the old text return at the next start.
TEST(SaveSettings, AnEmptiedTextIsSavedEmptySoTheOldOneStaysGone) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    auto app = FullState();
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    app->text[0] = '\0';
    app->paletteDir[0] = '\0';
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    EXPECT_NE(ReadAll(path).find("\r\nLastHTML=\r\nPalettePath=\r\n"), std::string::npos);
    // A fresh state has empty strings, and a load does not touch them for an empty value, so the
    // emptied text stays empty.
    auto next = std::make_unique<AppState>();
    LoadSettings(*next, path.c_str());
    EXPECT_STREQ(next->text, "");
    EXPECT_STREQ(next->paletteDir, "");
}

TEST(SaveSettings, TheLongestTextAndFolderRoundTrip) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    auto app = MakeApp<AppState>();
    // 2039 characters, of four bytes each but the first, which differs so that a shifted
    // copy shows: the longest text the state holds.
    app->text[0] = '<';
    // Character i starts at byte 1 + 4 * (i - 1), because the first character takes one byte and
    // each later one four.
    for (int i = 1; i < kTextMaxChars; ++i)
        std::memcpy(app->text + 1 + 4 * (i - 1), "\xf0\x9f\x98\x80", 4);
    // The text uses 1 + 4 * 2038 = 8153 bytes, so its terminator belongs at index 8153; memcpy has
    // written none.
    app->text[1 + 4 * (kTextMaxChars - 1)] = '\0';
    std::memset(app->paletteDir, 'd', kPaletteDirCapacity - 1);
    // The slash is the last character that fits, so a folder cut one character short would lose it
    // and fail the comparison.
    app->paletteDir[kPaletteDirCapacity - 2] = '/';
    app->paletteDir[kPaletteDirCapacity - 1] = '\0';
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    auto loaded = std::make_unique<AppState>();
    LoadSettings(*loaded, path.c_str());
    EXPECT_STREQ(loaded->text, app->text);
    EXPECT_STREQ(loaded->paletteDir, app->paletteDir);
}

TEST(SaveSettings, LeavesEverythingElseInTheFileAlone) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    // Holds what a save has to respect: a comment, a foreign section, an unknown key, blanks
    // around '=', plain LF line ends and recent entries with a gap in their numbers.
    const std::string before =
        "; my settings\n[Other]\nKeep=this\n[Mirvo]\nWindow = 1\nMRF_Name01=old\n"
        "MRF_Path01=/old/\nMRF_Name09=far\nMRF_Path09=/far/\nUnknown=key\n";
    WriteAll(path, before);
    auto app = FullState();
    // With one entry of its own the program takes number 00, and the two from the file follow as
    // 01 and 02.
    app->recent.count = 1;
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    const std::string after = ReadAll(path);
    // The 47 bytes reach up to the '=' of Window, so they cover the comment, the foreign section
    // and the blank behind the key name.
    EXPECT_EQ(after.substr(0, 47), "; my settings\n[Other]\nKeep=this\n[Mirvo]\nWindow ");
    EXPECT_NE(after.find("\nWindow = 200\n"), std::string::npos) << "edited in place";
    // The recent keys hold the program's entry, then the file's: renumbered, none left over.
    EXPECT_NE(after.find("\nMRF_Name01=old\nMRF_Path01=/old/\nUnknown=key\n"), std::string::npos)
        << after;
    // Entry 09 has moved to 02. Its old lines must be gone, or the next load would find it twice.
    EXPECT_EQ(after.find("MRF_Name09"), std::string::npos) << after;
    // New lines end in CR LF although the lines already there keep their LF.
    EXPECT_NE(after.find("\nMRF_Name02=far\r\nMRF_Path02=/far/\r\n"), std::string::npos) << after;
}

TEST(SaveSettings, AFailedSaveLeavesTheOldFileWhole) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    auto app = FullState();
    ASSERT_TRUE(SaveSettings(*app, path.c_str()));
    const std::string old = ReadAll(path);
    // Makes the new content differ from the old, so a save that got through would be noticed.
    app->display.window = 1;
    // Writing breaks off halfway through the size of the old file; a save that wrote straight over
    // it would leave it torn.
    files::InjectWriteFailureForTesting(old.size() / 2);
    EXPECT_FALSE(SaveSettings(*app, path.c_str()));
    EXPECT_EQ(ReadAll(path), old);
}

TEST(SaveSettings, AnUnreadableFileIsNotReplaced) {
    TempFolder folder;
    // A directory under the file's name cannot be read as settings, and it must still be there
    // afterwards.
    fs::create_directory(folder.path / "tintforg.ini");
    auto app = FullState();
    EXPECT_FALSE(SaveSettings(*app, (folder / "tintforg.ini").c_str()));
    EXPECT_TRUE(fs::is_directory(folder.path / "tintforg.ini"));
    // SaveSettings does not create a missing folder; in these tests that is done by
    // XdgConfigFilePath.
    EXPECT_FALSE(SaveSettings(*app, (folder / "missing/tintforg.ini").c_str()));
}

TEST(SaveSettings, AFileWithoutReadPermissionIsNotReplaced) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads files whatever their permission bits";
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    WriteAll(path, "[Other]\nPrecious=1\n");
    // Writing is allowed but reading is not, so simply overwriting the file would work and lose
    // the foreign section. The save has to give up because it cannot read what it should preserve.
    chmod(path.c_str(), 0200);
    auto app = FullState();
    EXPECT_FALSE(SaveSettings(*app, path.c_str()));
    // Reading is allowed again so that the test itself can look at the content.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadAll(path), "[Other]\nPrecious=1\n");
}

// Files no one writes by hand: loading must not crash and must still find the section.

TEST(SettingsBadInput, BinaryFilesLeaveTheStateSound) {
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    // A fixed seed gives the same bytes in every run, so a failure can be repeated.
    std::mt19937 random(99);
    for (int round = 0; round < 4; ++round) {
        std::string bytes(1 << 18, '\0');
        // Round 0 draws from all 256 byte values. The later rounds draw from 32 to 95, which has
        // digits, capitals, brackets and '=' but no line ends, so the whole 262144 bytes are one
        // line.
        for (char& c : bytes) c = char(random() % (round == 0 ? 256 : 64) + (round == 0 ? 0 : 32));
        WriteAll(path, bytes);
        auto app = MakeApp<AppState>();
        LoadSettings(*app, path.c_str());
        // Junk may happen to set a value, so the checks ask for a valid range and not for the
        // defaults.
        EXPECT_GE(app->display.window, 0);
        EXPECT_LE(app->display.window, 255);
        EXPECT_LE(app->display.roll, 255);
        EXPECT_LE(app->startupRecent.count, 8);
        EXPECT_LT(std::strlen(app->text), std::size_t(kTextCapacity));
        // Saves into the junk file itself: whatever state came out of it must be written in a form
        // that loads back the same.
        ASSERT_TRUE(SaveSettings(*app, path.c_str()));
        auto again = MakeApp<AppState>();
        LoadSettings(*again, path.c_str());
        EXPECT_EQ(again->display.window, app->display.window);
        EXPECT_TRUE(SamePalette(again->edit.palette, app->edit.palette));
    }
}

// Up to the limit a file is settings, however much junk it holds; one byte more and it is
// not parsed at all, and a save at exit leaves it as it was.
TEST(SettingsBadInput, AFileAtTheLimitLoadsAndOneByteMoreIsLeftAlone) {
    // The window tells the outcomes apart: 33 comes from the file, 255 is the default set when the
    // file is refused, and 17 would mean that the load had touched nothing.
    struct Case {
        std::size_t size;
        SettingsLoad result;
        int window;  // after the load, from a start of 17
    };
    const Case cases[] = {
        {ProfileStore::kLargestFile, SettingsLoad::kLoaded, 33},
        {ProfileStore::kLargestFile + 1, SettingsLoad::kTooLarge, 255},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        const std::string path = folder / "tintforg.ini";
        // The real section stands at the very end, so a reader that stopped short of the limit
        // would miss it.
        const std::string tail = "\r\n[Mirvo]\r\nWindow=33\r\n";
        std::string body = "[Junk]\r\n";
        // Pads with one long junk line so that body and tail together have exactly the size of the
        // case.
        body.resize(c.size - tail.size(), 'z');
        body += tail;
        WriteAll(path, body);
        auto app = MakeApp<AppState>();
        app->display.window = 17;
        EXPECT_EQ(LoadSettings(*app, path.c_str()), c.result) << c.size;
        EXPECT_EQ(app->display.window, c.window) << c.size;
        app->display.window = 34;
        char reason[128] = "";
        // Succeeds in both cases. For the file that is too large, true means that there was
        // nothing to do, not that the settings were written.
        ASSERT_TRUE(SaveSettings(*app, path.c_str(), reason, sizeof reason)) << reason;
        if (c.result == SettingsLoad::kLoaded) {
            // The save adds every other key, so this file is now past the limit itself.
            EXPECT_NE(ReadAll(path).find("\r\nWindow=34\r\n"), std::string::npos);
        } else {
            EXPECT_EQ(ReadAll(path), body) << "the file too large to read stays as it was";
        }
    }
}

TEST(SettingsBadInput, TenThousandSectionsBeforeTheRealOne) {
    std::string body;
    // The section names begin like the real one, so a comparison of the first letters alone would
    // take Window=1. The first of these lines even stands before any section.
    for (int i = 0; i < 10000; ++i) body += "Window=1\r\n[Mirvo" + std::to_string(i) + "]\r\n";
    TempFolder folder;
    const std::string path = folder / "tintforg.ini";
    // The name in capitals also shows that sections are found without regard to letter case.
    WriteAll(path, body + "[MIRVO]\r\nWindow=44\r\n");
    auto app = MakeApp<AppState>();
    LoadSettings(*app, path.c_str());
    EXPECT_EQ(app->display.window, 44);
}

TEST(SettingsBadInput, MegabyteLines) {
    const std::string huge(1 << 20, 'q');
    // Each long line must end where its CR LF is and not at the edge of some buffer; otherwise its
    // rest would be read as a new line.
    auto app = LoadFrom(huge + "\r\nLastHTML=" + huge + "\r\nMRF_Name00=" + huge +
                        "\r\nMRF_Path00=" + huge + "\r\nLevel=9" + std::string(1 << 20, '0') +
                        "\r\nWindow=7\r\n");
    EXPECT_EQ(std::string(app->text), huge.substr(0, kTextMaxChars));
    ASSERT_EQ(app->startupRecent.count, 1);
    EXPECT_EQ(std::strlen(app->startupRecent.slots[0].directory), 511u);
    EXPECT_EQ(app->display.level, 0) << "a megabyte of digits is no number in range";
    // This key follows all the long lines, so 7 shows that reading carried on behind them.
    EXPECT_EQ(app->display.window, 7);
}

// Sets or clears environment variables for one test and restores them afterwards.
class Environment {
public:
    // A null value clears the variable. The old value is copied into a string before the change,
    // since the pointer from getenv need not stay valid after setenv or unsetenv.
    void Set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~Environment() {
        // Undoes the changes from the last to the first, so a variable set twice ends with the
        // value it had before the first Set and not the one in between.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->had)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct Saved {
        std::string name;
        std::string value;
        // Tells an unset variable from an empty one; both are saved as an empty value, but the
        // first has to be cleared again.
        bool had;
    };
    std::vector<Saved> saved_;
};

struct LocationCase {
    const char* what;
    const char* xdg;  // relative to the test folder when it does not start with '/'
    // True puts the test folder in front of xdg; false passes xdg as it stands, which the empty
    // and the relative case need.
    bool xdgRelativeToFolder;
    const char* expected;  // relative to the test folder
};

// A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules ask, and treated like an
// empty or unset one. A trailing slash must not lead to a doubled one in the path.
TEST(XdgConfigFilePath, FollowsXdgConfigHomeOrFallsBackToDotConfig) {
    const LocationCase cases[] = {
        {"XDG_CONFIG_HOME set", "conf", true, "conf/mirvo/tintforg.ini"},
        {"XDG_CONFIG_HOME with a trailing slash", "conf/", true, "conf/mirvo/tintforg.ini"},
        {"XDG_CONFIG_HOME empty", "", false, "home/.config/mirvo/tintforg.ini"},
        {"XDG_CONFIG_HOME unset", nullptr, false, "home/.config/mirvo/tintforg.ini"},
        {"XDG_CONFIG_HOME relative", "relative/conf", false, "home/.config/mirvo/tintforg.ini"},
    };
    for (const LocationCase& c : cases) {
        TempFolder folder;
        Environment environment;
        const std::string home = folder / "home";
        // HOME is set in every case, also where XDG_CONFIG_HOME should win, so that a wrong choice
        // makes its folders inside the test folder and not in the user's own configuration.
        environment.Set("HOME", home.c_str());
        const std::string xdg =
            c.xdg && c.xdgRelativeToFolder ? folder / c.xdg : (c.xdg ? c.xdg : "");
        // Null clears the variable, which is a different case from setting it to an empty string.
        environment.Set("XDG_CONFIG_HOME", c.xdg ? xdg.c_str() : nullptr);
        char path[1024] = "";
        ASSERT_TRUE(XdgConfigFilePath(kSettingsFolderName, kSettingsFileName, path, sizeof path))
            << c.what;
        EXPECT_EQ(std::string(path), folder / c.expected) << c.what;
        EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << c.what;
        EXPECT_FALSE(fs::exists(path)) << "only the folder is made: " << c.what;
    }
}

TEST(XdgConfigFilePath, XdgConfigHomeNeedsNoHome) {
    Environment environment;
    // An empty HOME would make the fallback path unusable, so success proves that it is not
    // consulted when XDG_CONFIG_HOME is enough.
    environment.Set("HOME", "");
    TempFolder folder;
    const std::string xdg = folder / "conf";
    environment.Set("XDG_CONFIG_HOME", xdg.c_str());
    char path[1024];
    ASSERT_TRUE(XdgConfigFilePath(kSettingsFolderName, kSettingsFileName, path, sizeof path));
    EXPECT_EQ(std::string(path), xdg + "/mirvo/tintforg.ini");
}

TEST(XdgConfigFilePath, FailsWhenThePathDoesNotFitOrTheFolderCannotBeMade) {
    TempFolder folder;
    Environment environment;
    environment.Set("XDG_CONFIG_HOME", (folder / "conf").c_str());
    // "/mirvo/tintforg.ini" alone has 19 characters and fills these 20 bytes with its terminator,
    // so no folder fits in front of it. The old content has to be replaced by an empty string, so
    // that a caller is not left with a stale or half path.
    char small[20] = "junk";
    EXPECT_FALSE(XdgConfigFilePath(kSettingsFolderName, kSettingsFileName, small, sizeof small));
    EXPECT_STREQ(small, "");
    // A plain file stands where the configuration folder should be, so no folder can be made below
    // it.
    WriteAll(folder / "file", "x");
    environment.Set("XDG_CONFIG_HOME", (folder / "file").c_str());
    char path[1024];
    EXPECT_FALSE(XdgConfigFilePath(kSettingsFolderName, kSettingsFileName, path, sizeof path));
}

}  // namespace
