// The recent palettes list as the File menu shows it: adding, moving, dropping, restoring
// at start-up and reopening entries.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands.h"
#include "shell.h"
#include "recent_menu.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

// The recent items after the File menu's six fixed items, as "id text".
std::vector<std::string> RecentItems() {
    // Index 6 holds only while the six fixed items come first; a menu with nothing behind them
    // gives an empty list because the loop does not start.
    std::vector<std::string> items;
    const auto& menu = fake::Fake().fileMenu;
    for (std::size_t i = 6; i < menu.size(); ++i)  // Load, Save, Presets, -, Exit, -
        items.push_back(std::to_string(menu[i].commandId) + " " + menu[i].text);
    return items;
}

// Reads the first count slots and stops, so text left behind in a later slot cannot enter a
// comparison.
std::vector<std::string> Names(const AppState& app) {
    std::vector<std::string> names;
    for (int i = 0; i < app.recent.count; ++i) names.push_back(app.recent.slots[i].fileName);
    return names;
}

// The closing slash is needed: tests join this with a file name by plain concatenation, and
// AddRecent gets the same string as its directory.
std::string Dir() { return fake::Fake().tempDir + "/"; }

// Each new name goes to slot 0, so the list ends up in the reverse of the order given: {"a.tfp",
// "b.tfp"} leaves b.tfp first.
void AddNames(AppState& app, std::initializer_list<const char*> names) {
    for (const char* name : names) AddRecent(app, name, Dir().c_str());
}

TEST(RecentMenu, TheFirstEntryAppearsAfterTheFixedItems) {
    auto app = MakeApp<AppState>();
    AddRecent(*app, "sunset.tfp", "C:\\Palettes\\");
    EXPECT_EQ(app->recent.count, 1);
    EXPECT_STREQ(app->recent.slots[0].directory, "C:\\Palettes\\");
    // The zeros stand for Presets and the two separators, which have no command of their own here;
    // the recent entry follows at index 6.
    EXPECT_EQ(fake::FileMenuIds(), (std::vector<int>{40002, 40003, 0, 0, 40001, 0, 6809}));
    EXPECT_EQ(RecentItems(), std::vector<std::string>{"6809 sunset.tfp"});
}

TEST(RecentMenu, ANewEntryRebuildsTheItemsInSlotOrder) {
    auto app = MakeApp<AppState>();
    AddNames(*app, {"a.tfp", "b.tfp"});
    // Drops the calls of the first two additions. What remains belongs to the third: two removals
    // for the two old entries, then three appends.
    fake::Fake().menuLog.clear();
    AddNames(*app, {"c.tfp"});
    // The old items go while count still describes them, then all come back in order.
    EXPECT_EQ(fake::Fake().menuLog,
              (std::vector<std::string>{"remove 6809", "remove 6810", "append 6809 c.tfp",
                                        "append 6810 b.tfp", "append 6811 a.tfp"}));
    EXPECT_EQ(RecentItems(),
              (std::vector<std::string>{"6809 c.tfp", "6810 b.tfp", "6811 a.tfp"}));
}

// Name and directory are both matched without regard to letter case. A match in slot 0 ends the
// addition early, so even the stored spelling stays the first one.
TEST(RecentMenu, TheEntryAlreadyFirstChangesNothingNotEvenLetterCase) {
    auto app = MakeApp<AppState>();
    AddRecent(*app, "Sunset.TFP", "C:\\PAL\\");
    fake::Fake().menuLog.clear();
    AddRecent(*app, "sunset.tfp", "c:\\pal\\");
    EXPECT_TRUE(fake::Fake().menuLog.empty());
    EXPECT_STREQ(app->recent.slots[0].fileName, "Sunset.TFP");
    EXPECT_STREQ(app->recent.slots[0].directory, "C:\\PAL\\");
}

// Here the match sits in slot 1, behind other.tfp. It moves instead of being added twice, so count
// stays 2, and the new spelling replaces the old in name and directory.
TEST(RecentMenu, AnEntryDifferingInLetterCaseMovesFirstAndTakesTheNewCase) {
    auto app = MakeApp<AppState>();
    AddRecent(*app, "Sunset.TFP", "C:\\PAL\\");
    AddRecent(*app, "other.tfp", "C:\\PAL\\");
    AddRecent(*app, "sunset.tfp", "c:\\pal\\");
    EXPECT_EQ(app->recent.count, 2);
    EXPECT_EQ(RecentItems(), (std::vector<std::string>{"6809 sunset.tfp", "6810 other.tfp"}));
    EXPECT_STREQ(app->recent.slots[0].directory, "c:\\pal\\");
}

// Eight slots are the limit. The ninth addition pushes out "1", and the ids run from 6809 to 6809
// + 7 = 6816.
TEST(RecentMenu, ANinthFileDropsTheOldest) {
    auto app = MakeApp<AppState>();
    AddNames(*app, {"1", "2", "3", "4", "5", "6", "7", "8", "9"});
    EXPECT_EQ(app->recent.count, 8);
    EXPECT_EQ(Names(*app), (std::vector<std::string>{"9", "8", "7", "6", "5", "4", "3", "2"}));
    std::vector<std::string> items = RecentItems();
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items.front(), "6809 9");
    EXPECT_EQ(items.back(), "6816 2");
}

// An entry is identified by name and directory together, but its item shows the name alone, so the
// command id is what tells these two apart.
TEST(RecentMenu, SameNameInTwoDirectoriesGivesTwoItemsWithTheSameText) {
    auto app = MakeApp<AppState>();
    AddRecent(*app, "p.tfp", "/one/");
    AddRecent(*app, "p.tfp", "/two/");
    EXPECT_EQ(RecentItems(), (std::vector<std::string>{"6809 p.tfp", "6810 p.tfp"}));
}

TEST(RecentMenu, AnAmpersandReachesTheMenuUnchanged) {
    auto app = MakeApp<AppState>();
    AddRecent(*app, "Salt&Pepper.tfp", "/p/");
    EXPECT_EQ(RecentItems(), std::vector<std::string>{"6809 Salt&Pepper.tfp"});
}

// RestoreRecent keeps the saved order, where repeated AddRecent calls would reverse it. a.TFP in
// /X/ equals A.tfp in /x/ apart from case and is dropped; C.tfp closes the gap and gets 6811.
TEST(RestoreRecent, KeepsTheSettingsOrderAndTheFirstOfTwins) {
    auto app = MakeApp<AppState>();
    auto add = [&](const char* name, const char* dir) {
        RecentEntry& e = app->startupRecent.slots[app->startupRecent.count++];
        std::snprintf(e.fileName, sizeof e.fileName, "%s", name);
        std::snprintf(e.directory, sizeof e.directory, "%s", dir);
    };
    add("A.tfp", "/x/");
    add("B.tfp", "/x/");
    add("a.TFP", "/X/");
    add("C.tfp", "/y/");
    RestoreRecent(*app);
    EXPECT_EQ(Names(*app), (std::vector<std::string>{"A.tfp", "B.tfp", "C.tfp"}));
    EXPECT_EQ(RecentItems(),
              (std::vector<std::string>{"6809 A.tfp", "6810 B.tfp", "6811 C.tfp"}));
}

TEST(RestoreRecent, NothingSavedLeavesTheMenuAlone) {
    auto app = MakeApp<AppState>();
    RestoreRecent(*app);
    EXPECT_EQ(app->recent.count, 0);
    EXPECT_TRUE(fake::Fake().menuLog.empty());
}

// A palette file whose entry i is (255 - i, i, 40): unlike the fixture palette.
std::string PaletteBytes() {
    // Three bytes an entry, red, green, blue, 768 in all. Above 127 the cast may give a negative
    // char, but the byte written is the same.
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += {char(255 - i), char(i), char(40)};
    return bytes;
}

TEST(OpenRecent, TheFourthOfSixMovesFirstAndThePaletteIsRead) {
    auto app = MakeApp<AppState>();
    // Added backwards so that the slots read a to f, which puts d.tfp in slot 3, the one the
    // command 6809 + 3 = 6812 opens.
    AddNames(*app, {"f.tfp", "e.tfp", "d.tfp", "c.tfp", "b.tfp", "a.tfp"});
    // No other listed file is written here, so opening the wrong slot would not load this palette.
    fake::WriteFileBytes(Dir() + "d.tfp", PaletteBytes());
    fake::Fake().invalidations.clear();

    EXPECT_TRUE(OnCommand(*app, IDM_RECENT_FIRST + 3));

    EXPECT_EQ(Names(*app),
              (std::vector<std::string>{"d.tfp", "a.tfp", "b.tfp", "c.tfp", "e.tfp", "f.tfp"}));
    EXPECT_EQ(RecentItems().front(), "6809 d.tfp");
    EXPECT_EQ(RecentItems().size(), 6u);
    EXPECT_EQ(app->edit.palette[0], (Rgb{255, 0, 40}));
    EXPECT_EQ(app->edit.palette[200], (Rgb{55, 200, 40}));
    // The fixture palette, which was current before the open, is now the newest history step.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()));
    EXPECT_EQ(fake::CountWholeInvalidations(), 1);
}

// Being first saves the menu work but not the reading: the file may have changed since, and its
// bytes replace the palette again.
TEST(OpenRecent, TheFirstEntryIsReadAgainWithoutTouchingTheMenu) {
    auto app = MakeApp<AppState>();
    AddNames(*app, {"b.tfp", "a.tfp"});
    fake::WriteFileBytes(Dir() + "a.tfp", PaletteBytes());
    fake::Fake().menuLog.clear();
    OnCommand(*app, IDM_RECENT_FIRST);
    EXPECT_TRUE(fake::Fake().menuLog.empty());
    EXPECT_EQ(app->edit.palette[1], (Rgb{254, 1, 40}));
}

// A file that has gone, or is no palette file at all, is named with the reason; its entry
// stays where it was, and the palette and its history are as they were.
TEST(OpenRecent, AnEntryThatFailsIsReportedAndChangesNothing) {
    const struct {
        const char* name;
        bool directory;
        const char* reason;
    } cases[] = {
        {"gone.tfp", false, "No such file or directory"},
        {"folder.tfp", true, "Is a directory"},
    };
    for (const auto& c : cases) {
        // Both cases use the same fake. Without a reset the error of the first would still be
        // there, and the second would count two.
        fake::Reset();
        auto app = MakeApp<AppState>();
        if (c.directory) std::filesystem::create_directories(Dir() + c.name);
        AddNames(*app, {"b.tfp", c.name, "a.tfp"});
        fake::Fake().invalidations.clear();
        fake::Fake().menuLog.clear();
        // The failing entry is in the middle on purpose: from slot 0 it could not be seen whether
        // a failed open had moved it to the front.
        OnCommand(*app, IDM_RECENT_FIRST + 1);
        EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << c.name;
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette())) << c.name;
        // The one step is the fixture's own; 2 would mean that the failed open had recorded a
        // step.
        EXPECT_EQ(app->edit.history.undoCount, 1) << c.name;
        EXPECT_EQ(Names(*app), (std::vector<std::string>{"a.tfp", c.name, "b.tfp"})) << c.name;
        EXPECT_TRUE(fake::Fake().menuLog.empty()) << c.name;
        EXPECT_EQ(fake::CountWholeInvalidations(), 0) << c.name;
        ASSERT_EQ(fake::Fake().errors.size(), 1u) << c.name;
        EXPECT_EQ(fake::Fake().errors[0].message, "The palette in " + Dir() + c.name +
                                                      " could not be read.\n" + c.reason + ".");
    }
}

}  // namespace
