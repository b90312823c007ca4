// Command and slider dispatch: which operation each id runs, its snapshot and repaint rules,
// the slider clamps and Follow Sliders, and the ids left to the default procedure.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "shell.h"
#include "deliver.h"
#include "palette_view.h"
#include "output/output_format.h"
#include "palette/filters.h"
#include "palette/palette.h"
#include "palette/presets.h"
#include "palette/range_ops.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

// One button and the operation it must run. The test applies `reference` to a copy of the state
// and the command to the state itself, then compares the two palettes. `name` also becomes the
// last part of the gtest test name, so it has to be unique in the table and made of letters,
// digits or underscores.
struct PaletteCommandCase {
    const char* name;
    int id;
    // Turned into an expected count: true means exactly one invalidation, of the whole window, and
    // false means none.
    bool redraw;
    void (*reference)(AppState&);  // the operation itself, for the expected palette
};

// The operation on the state's records.
template <auto Operation>
void On(AppState& a) {
    // Wraps an operation in a plain function on AppState, so that operations taking different
    // records fit one function pointer type in the table. Acts is handed all three records
    // whatever the operation needs.
    palette_operations::Acts<Operation>(a.edit, a.selection, a.display);
}
// Solarize and Pseudo are the same operation with the two channels exchanged. MapChannelSum takes
// channel arguments that On cannot supply, hence these wrappers.
void Solarize(AppState& a) { MapChannelSum(a.edit, Channel::Red, Channel::Blue); }
void Pseudo(AppState& a) { MapChannelSum(a.edit, Channel::Blue, Channel::Red); }

// RandomFill needs the cast because an overloaded name cannot be deduced as an `auto` template
// argument; the cast picks the overload taking an EditedPalette. The Rnd row also relies on two
// fills that start from equal states giving equal colours.
const PaletteCommandCase kPaletteCommands[] = {
    {"Spread", IDC_SPREAD, true, On<SpreadRange>},
    {"Swap", IDC_SWAP, true, On<SwapSelected>},
    {"Mirror", IDC_MIRROR, true, On<MirrorRange>},
    {"Filter", IDC_FILTER, true, On<SmoothPalette>},
    {"Rnd", IDC_RND, true, On<static_cast<void (*)(EditedPalette&)>(RandomFill)>},
    {"Lo", IDC_LO, true, On<StretchLow>},
    {"Hi", IDC_HI, true, On<StretchHigh>},
    {"Max", IDC_MAX, true, On<StretchFull>},
    {"CopyOver", IDC_COPYOVER, true, On<CopyOverSelected>},
    {"Negative", IDC_NEGATIVE, true, On<InvertPalette>},
    {"False", IDC_FALSE, true, On<RotateChannels>},
    {"Solarize", IDC_SOLARIZE, true, Solarize},
    {"Pseudo", IDC_PSEUDO, true, Pseudo},
    {"Antique", IDC_ANTIQUE, true, On<AntiqueTint>},
};

// Holds no state of its own: each instance of the test builds a new AppState, so the rows do not
// depend on the order they run in.
class PaletteCommandTest : public testing::TestWithParam<PaletteCommandCase> {};

// Unequal channels that stop short of 0 and 255, so that the stretches have work to do.
Palette NarrowPalette() {
    // Entry 0 is (20, 40, 230) and entry 255 is (173, 175, 103): 255 * 3 / 5 = 153, 1785 % 150 =
    // 135 and 255 / 2 = 127. Red stays within 20 to 173, green within 40 to 189 and blue within
    // 103 to 230. The explicit casts are required, since braces reject a narrowing from a
    // non-constant int.
    Palette p{};
    for (int i = 0; i < 256; ++i)
        p[i] = Rgb{std::uint8_t(20 + i * 3 / 5), std::uint8_t(40 + (i * 7) % 150),
                   std::uint8_t(230 - i / 2)};
    return p;
}

// The order matters: the state is copied first, the reference then runs on the copy, and the
// command runs last on the original, so both start from the same palette, selection and history.
TEST_P(PaletteCommandTest, RunsItsOperationAsOneStepAndRepaints) {
    const PaletteCommandCase& c = GetParam();
    auto app = MakeApp<AppState>();
    app->edit.palette = NarrowPalette();
    // A span of 190 positions gives the range operations entries to change. A narrow one would not
    // do, since Mirror leaves a span of 4 alone.
    app->selection.primary = 10;
    app->selection.secondary = 200;
    auto expected = std::make_unique<AppState>(*app);
    c.reference(*expected);
    const Palette before = app->edit.palette;

    // True means the command was handled here; false would pass the id on to the default
    // procedure.
    EXPECT_TRUE(OnCommand(*app, c.id));

    EXPECT_TRUE(SamePalette(app->edit.palette, expected->edit.palette)) << c.name;
    // Guards the comparison above, which would also hold if the command and the reference both did
    // nothing.
    EXPECT_FALSE(SamePalette(app->edit.palette, before)) << c.name << " should change this palette";
    // Every change of the palette is one step of the history.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), before)) << c.name;
    // MakeApp leaves one step in the history already, so one command makes two. A count of 3 would
    // mean that the command took its snapshot twice.
    EXPECT_EQ(app->edit.history.undoCount, 2) << c.name;
    // Counting the whole-window repaints and then all invalidations also catches a stray partial
    // repaint next to the full one.
    EXPECT_EQ(fake::CountWholeInvalidations(), c.redraw ? 1 : 0) << c.name;
    EXPECT_EQ(fake::Fake().invalidations.size(), c.redraw ? 1u : 0u) << c.name;
}

// The lambda names each instance after its row, so a failure reads as Spread or Mirror instead of
// an index.
INSTANTIATE_TEST_SUITE_P(Commands, PaletteCommandTest, testing::ValuesIn(kPaletteCommands),
                         [](const auto& info) { return std::string(info.param.name); });

// mirvo-cli --apply runs the same rows: each operation is one button's, and only one's.
TEST(Commands, EveryPaletteOperationIsTheCommandOfOneButton) {
    // The loop variable has to be a reference: its address is compared with the pointer in the
    // command table, and a copy would have an address that matches no command.
    for (const PaletteOperationRow& operation : kPaletteOperations) {
        int buttons = 0;
        for (int i = 0; i < kCommandCount; ++i) {
            // Matches by address, not by content, so a command has to point into
            // kPaletteOperations itself to count as that operation's button.
            if (kCommands[i].operation == &operation) {
                ++buttons;
                // The snapshot rule stands in both tables. If they differed, the button and the
                // operation's own row would disagree on whether the change can be undone.
                EXPECT_EQ(kCommands[i].snapshot, operation.snapshot) << operation.name;
            }
        }
        // Zero here means an operation that no button reaches, two or more that several commands
        // share it.
        EXPECT_EQ(buttons, 1) << operation.name;
    }
}

// A run of changes of every kind, then Undo all the way back and Redo all the way forward:
// each step brings back exactly the palette of its place, and the menu greys the item that
// has nothing to take.
TEST(Commands, UndoAndRedoWalkBackAndForthOverAMixOfChanges) {
    auto app = MakeApp<AppState>();
    // Drops the step that MakeApp puts in the history. Otherwise one more Undo would remain after
    // the walk back, and the check that the menu item is greyed would fail.
    ClearHistory(app->edit.history);
    app->selection.primary = 10;
    app->selection.secondary = 200;
    // Nine changes, among them a preset from the menu. Each has to alter the history by one step,
    // because the walks below count on one Undo and one Redo per change.
    const int changes[] = {IDC_NEGATIVE, IDC_SWAP, IDC_SPREAD, IDC_FALSE, IDC_RND,
                           IDM_PRESET_FIRST + 1, IDC_ANTIQUE, IDC_COPYOVER, IDC_FILTER};
    // seen[k] is the palette after k changes, so seen[0] is the starting one and the nine changes
    // bring the size to 10.
    std::vector<Palette> seen{app->edit.palette};
    for (int id : changes) {
        OnCommand(*app, id);
        seen.push_back(app->edit.palette);
        // Any new change makes Undo available and leaves Redo with nothing, so the two menu items
        // must show opposite states here.
        EXPECT_TRUE(fake::Fake().menuEnabled[IDC_UNDO]) << id;
        EXPECT_FALSE(fake::Fake().menuEnabled[IDM_REDO]) << id;
    }
    // Starts at 8 for ten palettes, the state before the last change, and takes nine undos to
    // reach seen[0]. The size is cast to int because an unsigned k would satisfy `k >= 0` forever.
    for (int k = int(seen.size()) - 2; k >= 0; --k) {
        // Emptied on each round so that the count of 1 below belongs to this Undo alone.
        fake::Fake().invalidations.clear();
        EXPECT_TRUE(OnCommand(*app, IDC_UNDO));
        EXPECT_TRUE(SamePalette(app->edit.palette, seen[k])) << k;
        EXPECT_EQ(fake::CountWholeInvalidations(), 1) << k;
        EXPECT_TRUE(fake::Fake().menuEnabled[IDM_REDO]) << k;
    }
    EXPECT_FALSE(fake::Fake().menuEnabled[IDC_UNDO]);
    // Nothing left to undo: the command changes and repaints nothing.
    fake::Fake().invalidations.clear();
    // Still returns true: with an empty history the command remains one that is handled here,
    // although it has no effect.
    EXPECT_TRUE(OnCommand(*app, IDC_UNDO));
    EXPECT_TRUE(SamePalette(app->edit.palette, seen[0]));
    EXPECT_TRUE(fake::Fake().invalidations.empty());
    // Goes forward from seen[1], as seen[0] is already showing. After nine redos the history is
    // back at its newest end, which swaps the menu states: Redo greyed, Undo available.
    for (std::size_t k = 1; k < seen.size(); ++k) {
        EXPECT_TRUE(OnCommand(*app, IDM_REDO));
        EXPECT_TRUE(SamePalette(app->edit.palette, seen[k])) << k;
    }
    EXPECT_FALSE(fake::Fake().menuEnabled[IDM_REDO]);
    EXPECT_TRUE(fake::Fake().menuEnabled[IDC_UNDO]);
}

// Undo moves the Negative step to the redo side, and the new change has to discard it. If it
// stayed, Redo could bring back a palette that does not follow from the current one. The last Redo
// shows that the emptied side causes no repaint.
TEST(Commands, AChangeAfterUndoLeavesNothingToRedo) {
    auto app = MakeApp<AppState>();
    OnCommand(*app, IDC_NEGATIVE);
    OnCommand(*app, IDC_UNDO);
    EXPECT_TRUE(fake::Fake().menuEnabled[IDM_REDO]);
    OnCommand(*app, IDC_FALSE);
    EXPECT_FALSE(fake::Fake().menuEnabled[IDM_REDO]);
    fake::Fake().invalidations.clear();
    OnCommand(*app, IDM_REDO);
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(Commands, MirrorOfANarrowRangeDoesNothingAtAll) {
    // Display positions 10 and 14 are 4 apart: too narrow for Mirror.
    for (int secondary : {11, 14}) {
        // The fake platform is shared by the whole program, so each pass clears what the previous
        // one recorded.
        fake::Reset();
        auto app = MakeApp<AppState>();
        app->selection.primary = 10;
        app->selection.secondary = secondary;
        EXPECT_TRUE(OnCommand(*app, IDC_MIRROR));
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << secondary;
        // MarkerPalette is the step that MakeApp puts in the history. Finding it still newest
        // shows that no snapshot was taken, so a refused Mirror does not leave an Undo that
        // changes nothing.
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette())) << secondary;
        EXPECT_TRUE(fake::Fake().invalidations.empty()) << secondary;
    }
}

// The pointer to member lets one loop run the same checks on three different flags of
// OutputOptions.
struct CheckBoxCase {
    int id;
    int OutputOptions::*flag;
};

TEST(Commands, CheckBoxesCopyTheControlStateIntoTheirFlagWithoutRepaint) {
    const CheckBoxCase cases[] = {
        {IDC_IGNORE_WHITESPACE, &OutputOptions::ignoreSpaces},
        {IDC_HUMAN_READABLE, &OutputOptions::humanReadable},
        {IDC_SMOOTH, &OutputOptions::smooth},
    };
    for (const CheckBoxCase& c : cases) {
        auto app = MakeApp<AppState>();
        // Set the other boxes so that reading the wrong control shows.
        for (const CheckBoxCase& other : cases) fake::Fake().buttonChecked[other.id] = true;
        // In the first pass this box is clear, the others are checked and the flag starts at 1, so
        // a command that read a neighbour's box or skipped the store would leave 1. The second
        // pass turns every value round, which also rules out a command that just writes 0.
        fake::Fake().buttonChecked[c.id] = false;
        app->output.*c.flag = 1;
        EXPECT_TRUE(OnCommand(*app, c.id));
        EXPECT_EQ(app->output.*c.flag, 0) << c.id;

        for (const CheckBoxCase& other : cases) fake::Fake().buttonChecked[other.id] = false;
        fake::Fake().buttonChecked[c.id] = true;
        EXPECT_TRUE(OnCommand(*app, c.id));
        EXPECT_EQ(app->output.*c.flag, 1) << c.id;
        // These flags affect the text output, not the palette, so neither the colours nor the
        // window may change.
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
        EXPECT_TRUE(fake::Fake().invalidations.empty()) << c.id;
    }
}

// The limit counts characters while the buffer holds UTF-8 bytes. The longest stored case is 2039
// * 4 = 8156 bytes, so the text buffer needs at least 8157 with its terminator.
TEST(Commands, EditBoxTextIsCopiedAndCutTo2039Characters) {
    struct Case {
        std::string typed;
        std::size_t stored;  // bytes
    };
    std::string emoji;
    // One emoji takes four bytes in UTF-8, and 2100 of them exceed the limit of 2039 characters.
    for (int i = 0; i < 2100; ++i) emoji += "\xf0\x9f\x98\x80";
    // The 2039 and 2040 rows stand on either side of the limit. In the last row the letter a and
    // the two-byte é use 2 characters and 3 bytes, which leaves 2037 emoji: 3 + 8148 = 8151 bytes.
    // A cut at a fixed byte count would fail there.
    const Case cases[] = {
        {"", 0},
        {"Hello <b>world</b>", 18},
        {std::string(2039, 'x'), 2039},
        {std::string(2040, 'y'), 2039},
        {std::string(5000, 'z'), 2039},
        // Characters, not bytes: 2039 emoji are 8156 bytes, and the cut splits none.
        {emoji, 4 * 2039},
        {"a\xc3\xa9" + emoji, 3 + 4 * 2037},
    };
    for (const Case& c : cases) {
        auto app = MakeApp<AppState>();
        std::memset(app->text, '#', sizeof app->text);  // a missing terminator shows
        fake::Fake().controlTexts[IDC_TEXT] = c.typed;
        EXPECT_TRUE(OnCommand(*app, IDC_TEXT));
        EXPECT_EQ(std::strlen(app->text), c.stored) << c.typed.size();
        // The stored text must be the beginning of what was typed, so a cut that dropped or
        // altered earlier characters is caught even when the length is right.
        EXPECT_EQ(std::string(app->text), c.typed.substr(0, c.stored));
        EXPECT_TRUE(fake::Fake().invalidations.empty());
    }
}

// The menu mark has to follow the flag on every toggle, since the flag is what OnHScroll reads and
// the mark is what the user sees.
TEST(Commands, FollowSlidersTogglesFlagAndCheckMark) {
    auto app = MakeApp<AppState>();
    EXPECT_TRUE(OnCommand(*app, IDM_FOLLOW_SLIDERS));
    EXPECT_EQ(app->followSliders, 1);
    EXPECT_TRUE(fake::Fake().menuChecked[IDM_FOLLOW_SLIDERS]);
    EXPECT_TRUE(OnCommand(*app, IDM_FOLLOW_SLIDERS));
    EXPECT_EQ(app->followSliders, 0);
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_FOLLOW_SLIDERS]);
    // A loaded value other than 1 still counts as on.
    app->followSliders = 7;
    // From 7 the toggle has to reach 0. Arithmetic that assumes 0 or 1 would fail: 1 - 7 gives -6
    // and 7 ^ 1 gives 6, both of which still count as on.
    OnCommand(*app, IDM_FOLLOW_SLIDERS);
    EXPECT_EQ(app->followSliders, 0);
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(Commands, PerceptualSpreadTogglesFlagAndCheckMark) {
    auto app = MakeApp<AppState>();
    EXPECT_TRUE(OnCommand(*app, IDM_PERCEPTUAL_SPREAD));
    EXPECT_EQ(app->edit.blend, Blend::Oklab);
    EXPECT_TRUE(fake::Fake().menuChecked[IDM_PERCEPTUAL_SPREAD]);
    // Guards against the command setting the mark of the other toggle in the same menu.
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_FOLLOW_SLIDERS]);
    EXPECT_TRUE(OnCommand(*app, IDM_PERCEPTUAL_SPREAD));
    EXPECT_EQ(app->edit.blend, Blend::Rgb);
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_PERCEPTUAL_SPREAD]);
    // Changing the blend does not recompute existing colours; it matters to operations run
    // afterwards, such as the presets, which take it as an argument.
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(Commands, EachPresetTakesASnapshotReplacesThePaletteAndRepaints) {
    // The preset commands are one unbroken run of ids, and an id minus IDM_PRESET_FIRST is the
    // index in kPresets. This stops the test at once when the two lengths differ, because the loop
    // below depends on that mapping.
    ASSERT_EQ(IDM_PRESET_LAST - IDM_PRESET_FIRST + 1, kPresetCount);
    // Both blends are run because ApplyPreset receives the blend, and a command that always passed
    // the same one would otherwise go unnoticed.
    for (Blend blend : {Blend::Rgb, Blend::Oklab}) {
        for (int k = 0; k < kPresetCount; ++k) {
            fake::Reset();
            auto app = MakeApp<AppState>();
            app->edit.blend = blend;
            app->selection.primary = 10;
            app->selection.secondary = 20;
            // AsymmetricPalette is what MakeApp loads, so the expected result is computed from the
            // same starting colours that the command sees, and the newest step must equal it
            // afterwards.
            Palette expected = AsymmetricPalette();
            ApplyPreset(expected, kPresets[k], blend);
            EXPECT_TRUE(OnCommand(*app, IDM_PRESET_FIRST + k));
            EXPECT_TRUE(SamePalette(app->edit.palette, expected)) << kPresets[k].name;
            EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()))
                << kPresets[k].name;
            EXPECT_EQ(fake::CountWholeInvalidations(), 1) << kPresets[k].name;
            // The range is the user's, as after Load Palette.
            EXPECT_EQ(app->selection.primary, 10);
            EXPECT_EQ(app->selection.secondary, 20);
        }
    }
}

// Ties the menu text to the preset table through the id: an item that shows one name while its id
// selects another preset fails here.
TEST(Layout, PresetMenuItemsNameThePresetsInTableOrder) {
    int found = 0;
    for (int i = 0; i < kMenuLength; ++i) {
        const MenuRow& item = kMenu[i];
        if (item.kind != MenuItemKind::Command || item.commandId < IDM_PRESET_FIRST ||
            item.commandId > IDM_PRESET_LAST)
            continue;
        std::string name;
        // Turns the menu text into the table's form by dropping the mnemonic mark and lowering the
        // case, so "F&orest" becomes "forest". The cast to unsigned char is needed because tolower
        // is undefined for negative values other than EOF.
        for (const char* c = item.text; *c; ++c)
            if (*c != '&') name += char(std::tolower(static_cast<unsigned char>(*c)));
        EXPECT_EQ(name, kPresets[item.commandId - IDM_PRESET_FIRST].name) << item.text;
        ++found;
    }
    // The loop skips what it does not recognise, so this count is what reveals a preset that has
    // no menu item.
    EXPECT_EQ(found, kPresetCount);
}

// Each Output Format item chooses its format, moves the radio mark to itself, and Copy to
// Clipboard then copies that format.
TEST(Commands, OutputFormatItemsChooseTheFormatTheMarkAndTheClipboard) {
    struct FormatCase {
        int id;
        OutputFormat format;
        const char* clipboardStart;  // "Hi" in the format
    };
    const FormatCase cases[] = {
        {IDM_FORMAT_FONT, OutputFormat::Font, "<font color=\"#"},
        {IDM_FORMAT_SPAN, OutputFormat::Span, "<span style=\"color:#"},
        {IDM_FORMAT_BBCODE, OutputFormat::BBCode, "[color=#"},
        {IDM_FORMAT_MINIMESSAGE, OutputFormat::MiniMessage, "<#"},
        {IDM_FORMAT_AMPERSAND, OutputFormat::Ampersand, "&#"},
        {IDM_FORMAT_ANSI, OutputFormat::Ansi, "\x1b[38;2;"},
        {IDM_FORMAT_ANSI256, OutputFormat::Ansi256, "\x1b[38;5;"},
    };
    for (const FormatCase& c : cases) {
        auto app = MakeApp<AppState>();
        // Starts from a known format, so that every row except the Ansi one has to change the
        // value to pass.
        app->output.outputFormat = int(OutputFormat::Ansi);
        std::strcpy(app->text, "Hi");
        EXPECT_TRUE(OnCommand(*app, c.id)) << c.id;
        EXPECT_EQ(app->output.outputFormat, int(c.format)) << c.id;
        // Goes over the whole run of format ids, which shows both that the chosen item is marked
        // and that the previous mark is gone.
        for (int id = IDM_FORMAT_FIRST; id <= IDM_FORMAT_LAST; ++id)
            EXPECT_EQ(fake::Fake().menuChecked[id], id == c.id) << c.id << " mark on " << id;
        EXPECT_TRUE(fake::Fake().invalidations.empty());
        OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
        // rfind with position 0 can match only at the very start of the string, which makes this a
        // test for a prefix.
        EXPECT_EQ(fake::Fake().clipboard.rfind(c.clipboardStart, 0), 0u) << fake::Fake().clipboard;
        fake::Reset();
    }
}

TEST(Commands, MergeSameColoursTogglesFlagMarkAndTheClipboard) {
    auto app = MakeApp<AppState>();
    // Without smoothing and with both ends of the range in one colour, all three letters get the
    // same colour. That is the condition under which merging can turn three elements into one.
    app->output.smooth = 0;
    app->selection.primary = 3;
    app->selection.secondary = 4;
    app->display.displayPalette[3] = app->display.displayPalette[4] = Rgb{1, 2, 3};
    std::strcpy(app->text, "abc");
    EXPECT_TRUE(OnCommand(*app, IDM_MERGE_RUNS));
    EXPECT_EQ(app->output.mergeRuns, 1);
    EXPECT_TRUE(fake::Fake().menuChecked[IDM_MERGE_RUNS]);
    // The colours go into the edited palette too, because copying computes the display palette
    // again from it and would overwrite the entries set above. Rgb{1, 2, 3} then appears as
    // #010203.
    app->edit.palette[3] = app->edit.palette[4] = Rgb{1, 2, 3};
    OnCommand(*app, IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ(fake::Fake().clipboard, "<font color=\"#010203\">abc</font>");
    EXPECT_TRUE(OnCommand(*app, IDM_MERGE_RUNS));
    EXPECT_EQ(app->output.mergeRuns, 0);
    EXPECT_FALSE(fake::Fake().menuChecked[IDM_MERGE_RUNS]);
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

// The preview page shows what the colours look like: a format that is not HTML comes as
// span elements, its text as HTML text; an HTML format as it stands.
TEST(Commands, PreviewShowsOtherFormatsAsSpans) {
    // `shows` must occur somewhere in the page and `never` must not occur at all.
    struct PreviewCase {
        OutputFormat format;
        const char* text;
        const char* shows;
        const char* never;
    };
    // What counts as a tag depends on the chosen format, not on the preview. In BBCode "[b]"
    // passes through uncoloured while "<" is ordinary text, coloured and escaped as &lt;. In the
    // Font format "<i>" is itself a tag and passes through, and only the a is coloured.
    const PreviewCase cases[] = {
        {OutputFormat::BBCode, "[b]<i>", "[b]<span style=\"color:#", "[color="},
        {OutputFormat::BBCode, "[b]<i>", "\">&lt;</span>", "<i>"},
        {OutputFormat::Ansi, "a", "<span style=\"color:#", "\x1b"},
        {OutputFormat::Font, "<i>a", "<i><font color=\"#", "<span"},
        {OutputFormat::Span, "a", "<span style=\"color:#", "<font"},
    };
    for (const PreviewCase& c : cases) {
        auto app = MakeApp<AppState>();
        app->output.outputFormat = int(c.format);
        std::strcpy(app->text, c.text);
        OnCommand(*app, IDC_PREVIEW);
        // Has to stop the test on failure, since the next line reads the first opened page.
        ASSERT_EQ(fake::Fake().opened.size(), 1u);
        const std::string& page = fake::Fake().opened[0].content;
        EXPECT_NE(page.find(c.shows), std::string::npos) << page;
        EXPECT_EQ(page.find(c.never), std::string::npos) << page;
        DeletePreviewPage(*app);
        fake::Reset();
    }
}

// Copy as Rich Text gives HTML in every format: the chosen one when it is HTML, else spans.
TEST(Commands, RichTextIsHtmlInEveryFormat) {
    struct RichCase {
        OutputFormat format;
        const char* htmlStart;
    };
    const RichCase cases[] = {
        {OutputFormat::Font, "<font color=\"#"},
        {OutputFormat::Span, "<span style=\"color:#"},
        {OutputFormat::BBCode, "<span style=\"color:#"},
        {OutputFormat::Ansi, "<span style=\"color:#"},
    };
    for (const RichCase& c : cases) {
        auto app = MakeApp<AppState>();
        app->output.outputFormat = int(c.format);
        std::strcpy(app->text, "Hi");
        OnCommand(*app, IDM_COPY_RICH_TEXT);
        EXPECT_EQ(fake::Fake().clipboardHtml.rfind(c.htmlStart, 0), 0u) << fake::Fake().clipboardHtml;
        // The plain text goes onto the clipboard beside the HTML, without any colour codes in any
        // of the formats, for programs that do not paste HTML.
        EXPECT_EQ(fake::Fake().clipboard, "Hi");
        fake::Reset();
    }
}

// Exit sends the window a request to close and does nothing else itself, so closing by menu goes
// through the window like any other close request.
TEST(Commands, ExitAsksTheWindowToClose) {
    auto app = MakeApp<AppState>();
    EXPECT_TRUE(OnCommand(*app, IDM_EXIT));
    EXPECT_EQ(fake::Fake().closeRequests, 1);
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(Commands, IdsWithoutAnActionGoToTheDefaultProcedure) {
    // The three sliders are here because they have no command: their moves arrive through
    // OnHScroll. The rest are ids without an entry, among them the neighbours just outside the
    // recent-file range, which would show a range check that is off by one.
    for (int id : {0, 4, IDC_WINDOW_BAR, IDC_LEVEL_BAR, IDC_ROLL_BAR, 26, 1000, 40000, 40006,
                   40008, IDM_RECENT_FIRST - 1, IDM_RECENT_LAST + 1, 0xFFFF}) {
        auto app = MakeApp<AppState>();
        EXPECT_FALSE(OnCommand(*app, id)) << id;
        // An unhandled id must leave no trace: the palette, the newest history step and the window
        // all stay as MakeApp left them.
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << id;
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette())) << id;
        EXPECT_TRUE(fake::Fake().invalidations.empty()) << id;
    }
}

TEST(Commands, CopyToClipboardPutsTheFragmentThereWithoutRepaint) {
    auto app = MakeApp<AppState>();
    // Set to the opposite of what the command should leave, so that the check for 0 below cannot
    // pass by accident.
    app->previewMode = 1;
    app->display.window = 128;  // a display mapping that differs from the palette
    app->display.level = 40;
    std::strcpy(app->text, "Hi");
    EXPECT_TRUE(OnCommand(*app, IDC_COPY_TO_CLIPBOARD));
    EXPECT_EQ(app->previewMode, 0);
    // The copy is made after the command and its display palette is then computed afresh from the
    // same palette and mapping. Equality shows that copying brings the display palette up to date
    // first, so the clipboard gets the colours of the current slider settings.
    auto expected = std::make_unique<AppState>(*app);
    ComputeDisplayPalette(expected->edit.palette, expected->display);
    EXPECT_TRUE(SamePalette(app->display.displayPalette, expected->display.displayPalette));
    EXPECT_TRUE(fake::Fake().clipboardHasText);
    EXPECT_NE(fake::Fake().clipboard.find("H"), std::string::npos);
    EXPECT_TRUE(fake::Fake().opened.empty());
    EXPECT_TRUE(fake::Fake().invalidations.empty());
    // Every block the command obtained from the fake platform has to be released or handed over by
    // the time it returns.
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
}

TEST(Commands, PreviewWritesAndOpensThePageWithoutRepaint) {
    auto app = MakeApp<AppState>();
    // The reverse of the copy test: the mode starts at 0 and must end at 1, the page is opened,
    // and the clipboard must stay untouched.
    app->previewMode = 0;
    std::strcpy(app->text, "Hi");
    EXPECT_TRUE(OnCommand(*app, IDC_PREVIEW));
    EXPECT_EQ(app->previewMode, 1);
    ASSERT_EQ(fake::Fake().opened.size(), 1u);
    EXPECT_FALSE(fake::Fake().clipboardHasText);
    EXPECT_TRUE(fake::Fake().invalidations.empty());
    EXPECT_EQ(fake::Fake().liveBlocks, 0);
    DeletePreviewPage(*app);
}

// ---- Sliders -----------------------------------------------------------------------------

struct ScrollCase {
    const char* name;
    int bar;
    int start;
    ScrollAction action;
    // Matters to the two thumb actions alone. The other rows pass 0, and a row such as LineLeft
    // going from 100 to 99 shows that the argument is then ignored.
    int thumb;
    // Becomes followSliders, which decides whether a ThumbTrack repaints; the other actions
    // repaint with it off.
    int follow;
    int expected;
    bool redraw;
};

// A line moves by 1 and a page by 16, so 100 pages to 84 or 116, 10 stops at 0 and 250 at 255.
// Window and level run from 0 to 255. The roll thumb may reach 256, yet its line and page steps
// stop at 255, so a step right from 256 goes back to 255. Actions that leave the value alone still
// repaint.
const ScrollCase kScrollCases[] = {
    {"LineLeftFromZeroStays", IDC_WINDOW_BAR, 0, ScrollAction::LineLeft, 0, 0, 0, true},
    {"LineLeft", IDC_WINDOW_BAR, 100, ScrollAction::LineLeft, 0, 0, 99, true},
    {"LineRight", IDC_LEVEL_BAR, 100, ScrollAction::LineRight, 0, 0, 101, true},
    {"LineRightFrom255Stays", IDC_LEVEL_BAR, 255, ScrollAction::LineRight, 0, 0, 255, true},
    {"PageLeftStopsAtZero", IDC_WINDOW_BAR, 10, ScrollAction::PageLeft, 0, 0, 0, true},
    {"PageLeft", IDC_WINDOW_BAR, 100, ScrollAction::PageLeft, 0, 0, 84, true},
    {"PageRight", IDC_LEVEL_BAR, 100, ScrollAction::PageRight, 0, 0, 116, true},
    {"PageRightStopsAt255", IDC_LEVEL_BAR, 250, ScrollAction::PageRight, 0, 0, 255, true},
    {"RollLineRightFrom255Stays", IDC_ROLL_BAR, 255, ScrollAction::LineRight, 0, 0, 255, true},
    {"RollLineRightFrom256Gives255", IDC_ROLL_BAR, 256, ScrollAction::LineRight, 0, 0, 255, true},
    {"RollPageRightStopsAt255", IDC_ROLL_BAR, 250, ScrollAction::PageRight, 0, 0, 255, true},
    {"RollThumbAtRightEndGives256", IDC_ROLL_BAR, 3, ScrollAction::ThumbPosition, 256, 0, 256, true},
    {"ThumbPosition", IDC_WINDOW_BAR, 3, ScrollAction::ThumbPosition, 77, 0, 77, true},
    {"ThumbTrackWithoutFollowMovesButDoesNotRepaint", IDC_LEVEL_BAR, 3, ScrollAction::ThumbTrack, 90,
     0, 90, false},
    {"ThumbTrackWithFollowRepaints", IDC_LEVEL_BAR, 3, ScrollAction::ThumbTrack, 90, 1, 90, true},
    {"ThumbBeyondTheBarStaysOnIt", IDC_WINDOW_BAR, 3, ScrollAction::ThumbPosition, 300, 0, 255, true},
    {"RollThumbBeyondTheBarStaysOnIt", IDC_ROLL_BAR, 3, ScrollAction::ThumbTrack, 4000, 1, 256, true},
    {"LeftMovesNothingButRepaints", IDC_WINDOW_BAR, 40, ScrollAction::ToLeft, 0, 0, 40, true},
    {"RightMovesNothingButRepaints", IDC_WINDOW_BAR, 40, ScrollAction::ToRight, 0, 0, 40, true},
    {"EndScrollRepaintsAfterADrag", IDC_ROLL_BAR, 40, ScrollAction::End, 0, 0, 40, true},
    {"ThumbBelowTheBarStaysOnIt", IDC_LEVEL_BAR, 3, ScrollAction::ThumbPosition, -5, 0, 0, true},
};

class ScrollTest : public testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollTest, MovesClampsAndRepaintsByTheTable) {
    const ScrollCase& c = GetParam();
    auto app = MakeApp<AppState>();
    // Three different values, so that a move applied to the wrong slider or a bar set from the
    // wrong field shows up.
    app->display.window = 11;
    app->display.level = 22;
    app->display.roll = 33;
    app->followSliders = c.follow;
    // Picks the field that belongs to the bar under test; it is set to the row's start and read
    // again after the action.
    int DisplayMapping::*value = c.bar == IDC_WINDOW_BAR  ? &DisplayMapping::window
                                 : c.bar == IDC_LEVEL_BAR ? &DisplayMapping::level
                                                          : &DisplayMapping::roll;
    app->display.*value = c.start;

    OnHScroll(*app, c.bar, c.action, c.thumb);

    EXPECT_EQ(app->display.*value, c.expected);
    // The other two values stay.
    if (c.bar != IDC_WINDOW_BAR) {
        EXPECT_EQ(app->display.window, 11);
    }
    if (c.bar != IDC_LEVEL_BAR) {
        EXPECT_EQ(app->display.level, 22);
    }
    if (c.bar != IDC_ROLL_BAR) {
        EXPECT_EQ(app->display.roll, 33);
    }
    // All three bars are set from the values, whichever moved, W then L then R.
    const std::vector<std::pair<int, int>> positions = {{IDC_WINDOW_BAR, app->display.window},
                                                        {IDC_LEVEL_BAR, app->display.level},
                                                        {IDC_ROLL_BAR, app->display.roll}};
    // Compares the whole log, so a fourth call, a missing one or a different order fails. The
    // expected positions are the values after clamping, which means that a bar set before the
    // clamp would be caught as well.
    EXPECT_EQ(fake::Fake().scrollLog, positions);
    EXPECT_EQ(fake::CountWholeInvalidations(), c.redraw ? 1 : 0);
    // Sliders change how the palette is displayed; the edited colours themselves must not move.
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
}

INSTANTIATE_TEST_SUITE_P(Sliders, ScrollTest, testing::ValuesIn(kScrollCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Sliders, ABarThatIsNoneOfTheThreeIsIgnored) {
    auto app = MakeApp<AppState>();
    app->display.window = 11;
    // Each id gets both a relative step and an absolute position, as the two compute the new value
    // differently. An unknown bar must not fall through to one of the three, nor reset the bars or
    // repaint.
    for (int bar : {0, IDC_TEXT, 26, 17}) {
        OnHScroll(*app, bar, ScrollAction::LineRight, 0);
        OnHScroll(*app, bar, ScrollAction::ThumbPosition, 200);
    }
    EXPECT_EQ(app->display.window, 11);
    EXPECT_EQ(app->display.level, 0);
    EXPECT_EQ(app->display.roll, 0);
    EXPECT_TRUE(fake::Fake().scrollLog.empty());
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(Sliders, DragWithoutFollowRepaintsOnlyOnRelease) {
    auto app = MakeApp<AppState>();
    // MakeApp leaves Follow Sliders off. The value still follows the thumb during the drag, so
    // other readers see 20, while the window is left as it was.
    OnHScroll(*app, IDC_ROLL_BAR, ScrollAction::ThumbTrack, 10);
    OnHScroll(*app, IDC_ROLL_BAR, ScrollAction::ThumbTrack, 20);
    EXPECT_EQ(fake::CountWholeInvalidations(), 0);
    EXPECT_EQ(app->display.roll, 20);
    OnHScroll(*app, IDC_ROLL_BAR, ScrollAction::ThumbPosition, 21);
    OnHScroll(*app, IDC_ROLL_BAR, ScrollAction::End, 0);
    // One repaint for ThumbPosition and one for End. End carries a thumb of 0, which must be
    // ignored, or the roll would jump from 21 to 0.
    EXPECT_EQ(fake::CountWholeInvalidations(), 2);
    EXPECT_EQ(app->display.roll, 21);
}

TEST(Layout, ScrollRangesAndValues) {
    auto app = MakeApp<AppState>();
    app->display.window = 201;
    app->display.level = 102;
    // The extra top value of the roll, which has to come back as 256 and not be cut to the 255 of
    // the other two bars.
    app->display.roll = 256;
    EXPECT_EQ(ScrollBarRange(IDC_WINDOW_BAR).maximum, 255);
    EXPECT_EQ(ScrollBarRange(IDC_LEVEL_BAR).maximum, 255);
    EXPECT_EQ(ScrollBarRange(IDC_ROLL_BAR).maximum, 256);
    for (int bar : {IDC_WINDOW_BAR, IDC_LEVEL_BAR, IDC_ROLL_BAR})
        EXPECT_EQ(ScrollBarRange(bar).minimum, 0);
    EXPECT_EQ(ScrollBarValue(*app, IDC_WINDOW_BAR), 201);
    EXPECT_EQ(ScrollBarValue(*app, IDC_LEVEL_BAR), 102);
    EXPECT_EQ(ScrollBarValue(*app, IDC_ROLL_BAR), 256);
}

// ---- The control table's layout --------------------------------------------------------

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
};

Box BoxOf(const ControlRow& control) {
    return {control.x, control.y, control.x + control.width, control.y + control.height};
}

// With exclusive edges, boxes that merely touch do not overlap: spans 0 to 10 and 10 to 20 fail
// the test 10 < 10. Controls may therefore stand directly side by side.
bool Overlap(const Box& a, const Box& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A readable name for failure messages, falling back to the id because sliders and the edit box
// have no text.
std::string Name(const ControlRow& control) {
    return control.text ? control.text : "control " + std::to_string(control.id);
}

TEST(Layout, EveryControlButTheLabelsHasItsOwnIdAndTheRightKindOfText) {
    std::set<int> ids;
    for (const ControlRow& control : kControls) {
        const bool hasText = control.kind != ControlKind::ScrollBar &&
                             control.kind != ControlKind::EditBox;
        // Works in both directions: buttons, check boxes and labels must have text, while a slider
        // or edit box with text fails too.
        EXPECT_EQ(control.text != nullptr && control.text[0] != '\0', hasText) << Name(control);
        if (control.kind == ControlKind::Label) {
            // Labels share the id 0, so they are left out of the uniqueness check that follows.
            EXPECT_EQ(control.id, 0) << Name(control);
            continue;
        }
        EXPECT_GT(control.id, 0) << Name(control);
        EXPECT_TRUE(ids.insert(control.id).second) << "id used twice: " << control.id;
    }
}

TEST(Layout, ControlsStayInsideTheClientAreaClearOfEachOtherAndOfTheView) {
    // What the palette view paints or answers clicks on; the swatch's hit area reaches one
    // pixel beyond its square.
    const Box view[] = {
        {kGridLeft, kGridTop, kGridLeft + kGridColumns * kCellSize,
         kGridTop + kGridRows * kCellSize},
        {kStripLeft - 1, kStripTop - 1, kStripRight + 1, kStripBottom + 1},
        {kSwatchLeft, kSwatchTop, kSwatchRight + 1, kSwatchBottom + 1},
        {kSwatchLabelLeft, kSwatchLabelTop, kSwatchLabelRight, kSwatchLabelBottom},
    };
    for (int i = 0; i < kControlCount; ++i) {
        const Box box = BoxOf(kControls[i]);
        // The right and bottom edges are exclusive, so a control may end exactly at the client
        // size.
        EXPECT_TRUE(box.left >= 0 && box.top >= 0 && box.right <= kClientWidth &&
                    box.bottom <= kClientHeight)
            << Name(kControls[i]);
        for (const Box& painted : view)
            EXPECT_FALSE(Overlap(box, painted)) << Name(kControls[i]) << " covers the view";
        // Starting at i + 1 visits each pair once and never compares a control with itself.
        for (int j = i + 1; j < kControlCount; ++j)
            EXPECT_FALSE(Overlap(box, BoxOf(kControls[j])))
                << Name(kControls[i]) << " and " << Name(kControls[j]);
    }
}

// The rows start just below the strip, 25 pixels apart; in each the controls have one height
// and come left to right in table order, which is the Tab order.
TEST(Layout, ControlsStandInRowsThatTabReadsLeftToRight) {
    // The map sorts the rows by their top edge, while each vector keeps table order, which is the
    // order that the left-to-right check needs.
    std::map<int, std::vector<const ControlRow*>> rows;
    for (const ControlRow& control : kControls) rows[control.y].push_back(&control);
    int expectedTop = kStripBottom + 1;
    int lastTop = -1;
    for (const ControlRow& control : kControls) {
        // The grouping by row would hide a table that jumps between rows, so the table itself is
        // checked here for never going back up.
        EXPECT_GE(control.y, lastTop) << Name(control) << " comes before a row above it";
        lastTop = control.y;
    }
    for (const auto& [top, row] : rows) {
        // Row n has to stand at kStripBottom + 1 + 25 * n, so a row that is missing, or a control
        // a pixel out of line, shifts the comparison and fails.
        EXPECT_EQ(top, expectedTop);
        expectedTop += 25;
        for (std::size_t k = 1; k < row.size(); ++k) {
            EXPECT_EQ(row[k]->height, row[0]->height) << Name(*row[k]);
            // Each control begins at or after the right edge of the one before it in the table;
            // touching is allowed.
            EXPECT_GE(row[k]->x, row[k - 1]->x + row[k - 1]->width) << Name(*row[k]);
        }
    }
}

TEST(Layout, EachSliderLetterStandsJustLeftOfItsBar) {
    const std::map<std::string, int> bars = {
        {"W", IDC_WINDOW_BAR}, {"L", IDC_LEVEL_BAR}, {"R", IDC_ROLL_BAR}};
    int labels = 0;
    for (int i = 0; i < kControlCount; ++i) {
        if (kControls[i].kind != ControlKind::Label) continue;
        ++labels;
        // Stops before the lookup below, since at() throws for a letter that is not in the map.
        ASSERT_TRUE(bars.count(kControls[i].text)) << kControls[i].text;
        ASSERT_LT(i + 1, kControlCount);
        // The bar has to be the very next row after its letter, on the same line and 4 pixels
        // beyond the letter's right edge.
        const ControlRow& bar = kControls[i + 1];
        EXPECT_EQ(bar.id, bars.at(kControls[i].text)) << kControls[i].text;
        EXPECT_EQ(bar.y, kControls[i].y);
        EXPECT_EQ(bar.x, kControls[i].x + kControls[i].width + 4) << kControls[i].text;
    }
    EXPECT_EQ(labels, 3);
}

TEST(Layout, TheEditBoxSpansTheGridAtTheBottomAndComesLast) {
    const ControlRow& edit = kControls[kControlCount - 1];
    EXPECT_EQ(edit.kind, ControlKind::EditBox);
    EXPECT_EQ(edit.id, IDC_TEXT);
    EXPECT_EQ(edit.x, kGridLeft);
    EXPECT_EQ(edit.width, kGridColumns * kCellSize);
    // No other control may start lower than the edit box, which together with its last place in
    // the table makes it the final Tab stop.
    for (const ControlRow& control : kControls) EXPECT_LE(control.y, edit.y) << Name(control);
}

TEST(Layout, EveryPushButtonAndCheckBoxHasACommand) {
    for (const ControlRow& control : kControls) {
        // The edit box is not skipped, so it needs a command as well: its text reaches the state
        // through OnCommand with IDC_TEXT.
        if (control.kind == ControlKind::Label || control.kind == ControlKind::ScrollBar)
            continue;
        EXPECT_NE(FindCommand(control.id), nullptr) << control.text;
    }
}

TEST(Layout, MenuHoldsTheFivePopupsWithTheirItemsInOrder) {
    // Writes the whole menu as one string, so a single comparison covers nesting, order, kinds,
    // ids and shortcuts. A popup opens with [ and closes with ], a separator is -, a check item
    // gets v and a radio item o. Presets and Output Format are nested, which leaves five popups at
    // the top level. The ids are written out as numbers, so renumbering a resource fails here too.
    std::string shape;
    for (int i = 0; i < kMenuLength; ++i) {
        const MenuRow& item = kMenu[i];
        switch (item.kind) {
            case MenuItemKind::Popup: shape += std::string("[") + item.text; break;
            case MenuItemKind::Command:
            case MenuItemKind::Check:
            case MenuItemKind::Radio:
                shape += std::string("|") +
                         (item.kind == MenuItemKind::Check   ? "v "
                          : item.kind == MenuItemKind::Radio ? "o "
                                                             : "") +
                         item.text + "=" + std::to_string(item.commandId);
                if (item.shortcut) shape += std::string(" ") + item.shortcut;
                break;
            case MenuItemKind::Separator: shape += "|-"; break;
            case MenuItemKind::EndPopup: shape += "]"; break;
        }
    }
    EXPECT_EQ(shape,
              "[&File|&Load Palette=40002 Ctrl+O|&Save Palette=40003 Ctrl+S"
              "[&Presets|&Rainbow=40150|&Sunset=40151|&Ocean=40152|F&ire=40153|F&orest=40154"
              "|&Pastel=40155|&Neon=40156|&Greyscale=40157|Ran&dom=40158]"
              "|-|E&xit=40001 Ctrl+Q|-]"
              "[&Edit|&Undo=5 Ctrl+Z|&Redo=40202 Ctrl+Y|-|&Copy to Clipboard=9 Ctrl+Enter"
              "|Copy as &Rich Text=40200 Ctrl+Shift+C]"
              "[&Options|v &Follow Sliders=40007|v &Perceptual Spread=40160"
              "[&Output Format|o &Font (HTML)=40100|o &Span (HTML5)=40101|o &BBCode=40102"
              "|o &MiniMessage=40103|o &Ampersand Codes=40104|o ANSI &True Colour=40105"
              "|o ANSI &256 Colours=40106]"
              "|v &Merge Same Colours=40110]"
              "[&View|v &Live Preview=40201 Ctrl+L]"
              "[&Help|&Quick Help=40005 F1|-|&About=40004]");
}

// Screen readers and tooltips need a name and a sentence for everything the user can reach.
TEST(Layout, EveryControlTheGridAndTheSwatchHaveANameAndADescription) {
    // The grid and the swatch are painted by the view and are not rows of kControls, so they are
    // added by hand.
    std::vector<int> ids{IDC_PALETTE_GRID, IDC_SWATCH};
    for (const ControlRow& control : kControls) {
        if (control.id != 0) ids.push_back(control.id);
    }
    for (int id : ids) {
        const ControlHelp* help = FindControlHelp(id);
        // Has to stop the test when it fails, because the description is read through this
        // pointer.
        ASSERT_NE(help, nullptr) << id;
        EXPECT_STRNE(ControlName(id), "") << id;
        const std::string description = help->description;
        EXPECT_GT(description.size(), 20u) << id;
        EXPECT_EQ(description.back(), '.') << id;
    }
    EXPECT_STREQ(ControlName(IDC_SPREAD), "Spread");
    // A slider has no text of its own in the control table, so its name has to come from
    // elsewhere; id 0, shared by the labels, has no help at all.
    EXPECT_STREQ(ControlName(IDC_ROLL_BAR), "Roll");
    EXPECT_EQ(FindControlHelp(0), nullptr);
}

TEST(Layout, SliderTooltipsShowTheirValueAndATooltipIsCutToItsBuffer) {
    auto app = MakeApp<AppState>();
    app->display.window = 200;
    app->display.level = 7;
    app->display.roll = 256;
    struct Case {
        int id;
        const char* starts;
    };
    const Case cases[] = {
        {IDC_WINDOW_BAR, "Window: 200. Sets how much"},
        {IDC_LEVEL_BAR, "Level: 7. Sets the darkest"},
        {IDC_ROLL_BAR, "Roll: 256. Turns the grid"},
        {IDC_SWAP, "Exchanges the colours"},
    };
    char tip[256];
    for (const Case& c : cases) {
        // The returned length leaves out the terminator. Slider tips begin with the name and
        // current value, while the tip of a button such as Swap begins directly with its
        // description.
        const std::size_t length = ControlToolTip(*app, c.id, tip, sizeof tip);
        EXPECT_EQ(length, std::strlen(tip));
        EXPECT_EQ(std::string(tip).rfind(c.starts, 0), 0u) << tip;
    }
    // Eight bytes hold seven characters and the terminator, so "Window: 200..." is cut to
    // "Window:" and the length returned is that of the cut text, not of the full one.
    char small[8];
    EXPECT_EQ(ControlToolTip(*app, IDC_WINDOW_BAR, small, sizeof small), 7u);
    EXPECT_STREQ(small, "Window:");
}

// A key given to two items would start only one of them, and a command without an action
// would be a menu item that does nothing.
TEST(Layout, MenuShortcutsAreDistinctAndEveryItemHasACommand) {
    std::set<std::string> keys;
    for (int i = 0; i < kMenuLength; ++i) {
        const MenuRow& item = kMenu[i];
        const bool command = item.kind == MenuItemKind::Command ||
                             item.kind == MenuItemKind::Check || item.kind == MenuItemKind::Radio;
        if (!command) {
            // Popups, separators and popup ends start nothing, so a shortcut on such a row could
            // never take effect.
            EXPECT_EQ(item.shortcut, nullptr) << i;
            continue;
        }
        EXPECT_NE(FindCommand(item.commandId), nullptr) << item.text;
        if (item.shortcut) {
            // The set stores strings, so two items with the same key text collide even when their
            // pointers differ.
            EXPECT_TRUE(keys.insert(item.shortcut).second) << item.shortcut;
        }
    }
}

}  // namespace
