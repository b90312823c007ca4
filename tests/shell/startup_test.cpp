// Start-up and shut-down of the shell: the state before the window exists, the control
// states at window creation, and the settings saved once when the window goes.
#include <gtest/gtest.h>

#include <string>

#include "shell.h"
#include "deliver.h"
#include "output/output_format.h"
#include "palette/presets.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

Palette StartPalette() {
    auto app = std::make_unique<AppState>();
    RandomFill(app->edit);
    return app->edit.palette;
}

// What a first run shows: the rainbow laid over that random fill.
Palette FirstRunPalette() {
    Palette p = StartPalette();
    ApplyPreset(p, *FindPreset("rainbow"), Blend::Rgb);
    return p;
}

void WriteSettings(const std::string& lines) {
    fake::WriteFileBytes(fake::SettingsPath(), "[Mirvo]\n" + lines);
}

TEST(InitAppState, AFirstRunStartsWithTheRainbowAndNothingToUndo) {
    auto first = std::make_unique<AppState>();
    auto second = std::make_unique<AppState>();
    InitAppState(*first);
    InitAppState(*second);
    EXPECT_TRUE(SamePalette(first->edit.palette, FirstRunPalette()));
    EXPECT_TRUE(SamePalette(first->edit.palette, second->edit.palette));
    EXPECT_FALSE(CanUndo(first->edit.history));
    EXPECT_FALSE(CanRedo(first->edit.history));
    // Rnd draws the same next fill as in a run that started from a settings file.
    auto fromFile = std::make_unique<AppState>();
    WriteSettings("Window=255\n");
    InitAppState(*fromFile);
    EXPECT_TRUE(SamePalette(fromFile->edit.palette, StartPalette()));
    OnCommand(*first, IDC_RND);
    OnCommand(*fromFile, IDC_RND);
    EXPECT_TRUE(SamePalette(first->edit.palette, fromFile->edit.palette));
    for (int k = 0; k < 256; ++k) {
        ASSERT_EQ(first->display.rollTable[k], k);
        ASSERT_EQ(first->display.rollTable[k + 256], k);
    }
    EXPECT_EQ(first->previewPath[0], '\0');
    EXPECT_EQ(first->display.window, 255);
    EXPECT_EQ(first->output.smooth, 1);
    EXPECT_EQ(first->startupRecent.count, 0);
}

TEST(InitAppState, LoadsTheSettingsOverTheRandomPaletteWithNothingToUndo) {
    WriteSettings(
        "LastHTML=Hello <b>you</b>\nWindow=100\nLevel=7\nRoll=3\nSmooth=0\nFollowSliders=1\n"
        "PColor000=1 2 3\nPColor255=250 0 9\nBackDrop=0 128 255\n"
        "MRF_Name00=a.tfp\nMRF_Path00=/p/\n");
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    EXPECT_STREQ(app->text, "Hello <b>you</b>");
    EXPECT_EQ(app->display.window, 100);
    EXPECT_EQ(app->display.level, 7);
    EXPECT_EQ(app->display.roll, 3);
    EXPECT_EQ(app->output.smooth, 0);
    EXPECT_EQ(app->followSliders, 1);
    EXPECT_EQ(app->edit.palette[0], (Rgb{1, 2, 3}));
    EXPECT_EQ(app->edit.palette[255], (Rgb{250, 0, 9}));
    EXPECT_EQ(app->edit.palette[1], StartPalette()[1]);
    EXPECT_EQ(app->output.backColor, (Rgb{0, 128, 255}));
    EXPECT_EQ(app->startupRecent.count, 1);
    // The loaded palette is where the history starts: Undo right after start-up does nothing.
    OnCommand(*app, IDC_UNDO);
    EXPECT_EQ(app->edit.palette[0], (Rgb{1, 2, 3}));
    EXPECT_EQ(app->edit.palette[1], StartPalette()[1]);
}

TEST(InitAppState, NoSettingsPathStartsAsAFirstRun) {
    fake::Fake().failSettingsPath = true;
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    EXPECT_TRUE(SamePalette(app->edit.palette, FirstRunPalette()));
    EXPECT_EQ(app->display.window, 255);
}

// The four integers are set in the state before OnCreate; the four flags are the check marks
// expected for them, in the same order.
struct CreateCase {
    int ignoreSpaces, humanReadable, smooth, followSliders;
    bool ignoreBox, humanBox, smoothBox, followMark;
};

TEST(OnCreate, ControlsShowTheLoadedState) {
    const CreateCase cases[] = {
        {0, 0, 1, 0, false, false, true, false},
        {1, 0, 0, 1, true, false, false, true},
        {0, 1, 0, 0, false, true, false, false},
        {1, 1, 1, 2, true, true, true, true},  // any non-zero Follow Sliders checks the item
    };
    for (const CreateCase& c : cases) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        app->output.ignoreSpaces = c.ignoreSpaces;
        app->output.humanReadable = c.humanReadable;
        app->output.smooth = c.smooth;
        app->followSliders = c.followSliders;
        std::strcpy(app->text, "saved text");
        OnCreate(*app);
        EXPECT_EQ(fake::Fake().buttonChecked[IDC_IGNORE_WHITESPACE], c.ignoreBox);
        EXPECT_EQ(fake::Fake().buttonChecked[IDC_HUMAN_READABLE], c.humanBox);
        EXPECT_EQ(fake::Fake().buttonChecked[IDC_SMOOTH], c.smoothBox);
        EXPECT_EQ(fake::Fake().menuChecked[IDM_FOLLOW_SLIDERS], c.followMark);
        EXPECT_EQ(fake::Fake().controlTexts[IDC_TEXT], "saved text");
        EXPECT_EQ(fake::Fake().focusedControls, std::vector<int>{IDC_TEXT});
    }
}

TEST(OnCreate, AnEmptySavedTextGivesAnEmptyEditBox) {
    auto app = MakeApp<AppState>();
    fake::Fake().controlTexts[IDC_TEXT] = "stale";
    OnCreate(*app);
    EXPECT_EQ(fake::Fake().controlTexts[IDC_TEXT], "");
}

TEST(OnDestroy, ExitSavesTheSettingsOnceAndRemovesThePreviewPage) {
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    int destroys = 0;
    fake::Fake().onCloseMainWindow = [&] {
        ++destroys;
        OnDestroy(*app);
    };
    app->display.window = 42;
    app->edit.palette[9] = Rgb{9, 99, 199};
    OnCommand(*app, IDM_FORMAT_MINIMESSAGE);
    OnCommand(*app, IDM_MERGE_RUNS);
    std::strcpy(app->text, "keep me");
    OnCommand(*app, IDC_PREVIEW);
    const std::string page = app->previewPath;
    ASSERT_FALSE(page.empty());

    OnCommand(*app, IDM_EXIT);

    EXPECT_EQ(destroys, 1);
    EXPECT_EQ(app->previewPath[0], '\0');
    bool existed = true;
    fake::ReadFileBytes(page, &existed);
    EXPECT_FALSE(existed);
    // The next run starts from what was saved.
    auto next = std::make_unique<AppState>();
    InitAppState(*next);
    EXPECT_EQ(next->display.window, 42);
    EXPECT_EQ(next->edit.palette[9], (Rgb{9, 99, 199}));
    EXPECT_STREQ(next->text, "keep me");
    // The format and merging too, with their marks in the new window's menu.
    fake::Fake().menuChecked.clear();
    OnCreate(*next);
    EXPECT_EQ(next->output.outputFormat, int(OutputFormat::MiniMessage));
    EXPECT_EQ(next->output.mergeRuns, 1);
    for (int id = IDM_FORMAT_FIRST; id <= IDM_FORMAT_LAST; ++id)
        EXPECT_EQ(fake::Fake().menuChecked[id], id == IDM_FORMAT_MINIMESSAGE) << id;
    EXPECT_TRUE(fake::Fake().menuChecked[IDM_MERGE_RUNS]);
}

TEST(OnDestroy, RecentEntriesComeBackIntoTheMenuAtTheNextStart) {
    auto app = std::make_unique<AppState>();
    InitAppState(*app);
    RestoreRecent(*app);
    // The answers are used in order, so b.tfp is saved first and a.tfp second; the newest entry
    // then stands in slot 0.
    fake::Fake().fileScript.push_back({true, fake::Fake().tempDir + "/b.tfp", -1, 1});
    fake::Fake().fileScript.push_back({true, fake::Fake().tempDir + "/a.tfp", -1, 1});
    OnCommand(*app, IDM_SAVE_PALETTE);
    OnCommand(*app, IDM_SAVE_PALETTE);
    OnDestroy(*app);

    fake::Fake().fileMenu.resize(6);  // a new window with a fresh menu
    auto next = std::make_unique<AppState>();
    InitAppState(*next);
    // InitAppState only fills startupRecent; this call moves the entries into recent and the File
    // menu, so it has to follow. The six items kept above grow to eight, one more for each file.
    RestoreRecent(*next);
    ASSERT_EQ(next->recent.count, 2);
    EXPECT_STREQ(next->recent.slots[0].fileName, "a.tfp");
    EXPECT_STREQ(next->recent.slots[1].fileName, "b.tfp");
    EXPECT_EQ(fake::FileMenuIds(), (std::vector<int>{40002, 40003, 0, 0, 40001, 0, 6809, 6810}));
}

}  // namespace
