// Load Palette and Save Palette over scripted file dialogs: what the dialog is asked, and
// what a confirmed or cancelled choice changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell.h"
#include "palette_commands.h"
#include "palette/blend.h"
#include "palette/stops.h"
#include "persist/palette_formats.h"
#include "recent_menu.h"
#include "platform.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

// The slash at the end matters: the app stores a folder with its last separator, and the tests
// compare paletteDir with this string directly.
std::string Dir() { return fake::Fake().tempDir + "/"; }

// A .tfp file is the palette's memory image without a header, so these bytes serve both as a file
// to load and as the expected content of a saved one.
std::string PaletteBytes(const Palette& p) {
    return std::string(reinterpret_cast<const char*>(&p), sizeof p);
}

// Every palette, each format, every file.
std::vector<fake::FileType> PaletteFileTypes() {
    // The order is part of the contract, because the chosen type is remembered as a position
    // counted from 1: 1 stands for every palette, 2 to 6 for the single formats and 7 for every
    // file.
    return {{"Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex)", "*.tfp;*.act;*.gpl;*.pal;*.hex"},
            {"Mirvo Palettes (*.tfp)", "*.tfp"},
            {"Adobe Color Tables (*.act)", "*.act"},
            {"GIMP Palettes (*.gpl)", "*.gpl"},
            {"JASC Palettes (*.pal)", "*.pal"},
            {"Hex Lists (*.hex)", "*.hex"},
            {"All Files (*.*)", "*.*"}};
}

Palette Reversed() {
    Palette p{};
    // Red falls while blue rises, and 255 - i equals i for no whole number. Red and blue therefore
    // differ in each entry, and a swap of the two channels would show throughout.
    for (int i = 0; i < 256; ++i) p[i] = Rgb{std::uint8_t(255 - i), 9, std::uint8_t(i)};
    return p;
}

TEST(LoadPalette, TheDialogIsAskedForAnExistingPaletteFile) {
    auto app = MakeApp<AppState>();
    OnCommand(*app, IDM_LOAD_PALETTE);
    ASSERT_EQ(fake::Fake().fileCalls.size(), 1u);
    const fake::FileDialogCall& call = fake::Fake().fileCalls[0];
    EXPECT_FALSE(call.save);
    EXPECT_EQ(call.title, "Open Palette");
    EXPECT_EQ(call.fileTypes, PaletteFileTypes());
    // Zero means that no type has been chosen yet. Once a dialog has been confirmed, its choice is
    // passed on here instead.
    EXPECT_EQ(call.fileType, 0);
    EXPECT_EQ(call.initialPath, "");
    EXPECT_EQ(call.pathCapacity, 512u);
    EXPECT_FALSE(call.hasInitialDir);
    EXPECT_TRUE(call.fileMustExist);
    EXPECT_FALSE(call.confirmReplace);
    EXPECT_EQ(call.defaultExtension, "tfp");
}

TEST(LoadPalette, CancelKeepsEverythingAndTheHistoryAndStillRepaints) {
    auto app = MakeApp<AppState>();
    std::strcpy(app->paletteDir, "/kept/");
    app->filterIndex = 2;
    // A default answer stands for a cancelled dialog.
    fake::Fake().fileScript.push_back(fake::FileAnswer{});
    EXPECT_TRUE(OnCommand(*app, IDM_LOAD_PALETTE));
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    // MakeApp starts with one step in the history, the marker palette. It must still be the newest
    // after a cancel; a snapshot taken for a load that did not happen would give the user an undo
    // step without effect.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette()));
    EXPECT_EQ(app->edit.history.undoCount, 1);
    EXPECT_EQ(fake::CountWholeInvalidations(), 1);
    EXPECT_STREQ(app->paletteDir, "/kept/");
    EXPECT_EQ(app->filterIndex, 2);
    EXPECT_EQ(app->recent.count, 0);
    EXPECT_TRUE(fake::Fake().menuLog.empty());
}

TEST(LoadPalette, AcceptRecordsTheChoiceThenReadsTheFile) {
    auto app = MakeApp<AppState>();
    fake::WriteFileBytes(Dir() + "warm.tfp", PaletteBytes(Reversed()));
    fake::Fake().fileScript.push_back({true, Dir() + "warm.tfp", -1, 2});
    OnCommand(*app, IDM_LOAD_PALETTE);
    EXPECT_TRUE(SamePalette(app->edit.palette, Reversed()));
    // The snapshot is taken before the file replaces the palette, so the newest step holds the old
    // colours and undo can bring them back.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()));
    EXPECT_STREQ(app->fileTitle, "warm.tfp");
    EXPECT_EQ(std::string(app->paletteDir), Dir());
    EXPECT_EQ(app->filterIndex, 2);
    ASSERT_EQ(app->recent.count, 1);
    EXPECT_STREQ(app->recent.slots[0].fileName, "warm.tfp");
    EXPECT_EQ(std::string(app->recent.slots[0].directory), Dir());
    EXPECT_EQ(fake::Fake().fileMenu.back().text, "warm.tfp");
    EXPECT_EQ(fake::CountWholeInvalidations(), 1);

    // The next dialog, of either kind, starts in that folder with that file type.
    SavePaletteCommand(*app);
    // Stops the test here if no second dialog was recorded, because the lines below read entry 1.
    ASSERT_EQ(fake::Fake().fileCalls.size(), 2u);
    EXPECT_TRUE(fake::Fake().fileCalls[1].hasInitialDir);
    EXPECT_EQ(fake::Fake().fileCalls[1].initialDir, Dir());
    EXPECT_EQ(fake::Fake().fileCalls[1].fileType, 2);
}

TEST(LoadPalette, AFileThatCannotBeReadIsReportedAndNotRemembered) {
    auto app = MakeApp<AppState>();
    const std::string path = Dir() + "missing.tfp";
    fake::Fake().fileScript.push_back({true, path, -1, 1});
    OnCommand(*app, IDM_LOAD_PALETTE);
    // The folder is stored when the choice is confirmed, but the recent list waits for a
    // successful read. A missing file therefore changes paletteDir and leaves both the palette and
    // the list as they were.
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_EQ(app->recent.count, 0) << "only a palette that was read joins the list";
    EXPECT_EQ(std::string(app->paletteDir), Dir()) << "the next dialog starts there";
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_EQ(fake::Fake().errors[0].message,
              "The palette in " + path + " could not be read.\nNo such file or directory.");
}

TEST(LoadPalette, RootOfADriveGivesAThreeCharacterDirectory) {
    auto app = MakeApp<AppState>();
    // The 3 is the index at which the file name begins. The folder is what comes before it, the
    // drive, the colon and the backslash, and the backslash must stay: without it the path would
    // no longer mean the root.
    fake::Fake().fileScript.push_back({true, "C:\\sunset.tfp", 3, 1});
    LoadPaletteCommand(*app);
    EXPECT_STREQ(app->paletteDir, "C:\\");
    EXPECT_STREQ(app->fileTitle, "sunset.tfp");
}

TEST(SavePalette, TheDialogAcceptsANewNameAndAsksBeforeReplacing) {
    auto app = MakeApp<AppState>();
    SavePaletteCommand(*app);
    ASSERT_EQ(fake::Fake().fileCalls.size(), 1u);
    const fake::FileDialogCall& call = fake::Fake().fileCalls[0];
    EXPECT_TRUE(call.save);
    EXPECT_EQ(call.title, "Save Palette");
    EXPECT_FALSE(call.fileMustExist);
    EXPECT_TRUE(call.confirmReplace);
    // Both dialogs offer the same list in the same order, so a position remembered from one
    // selects the same format in the other.
    EXPECT_EQ(call.fileTypes, PaletteFileTypes());
    EXPECT_EQ(call.defaultExtension, "tfp");
}

TEST(SavePalette, AcceptWritesThePaletteWithoutSnapshotOrRepaint) {
    auto app = MakeApp<AppState>();
    fake::Fake().fileScript.push_back({true, Dir() + "new.tfp", -1, 1});
    OnCommand(*app, IDM_SAVE_PALETTE);
    EXPECT_EQ(fake::ReadFileBytes(Dir() + "new.tfp"), PaletteBytes(AsymmetricPalette()));
    // Saving changes no colour, so it adds no undo step and the marker is still the newest one.
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), MarkerPalette()));
    EXPECT_TRUE(fake::Fake().invalidations.empty());
    EXPECT_EQ(app->recent.count, 1);
    EXPECT_EQ(app->filterIndex, 1);
    EXPECT_TRUE(fake::Fake().errors.empty());
}

TEST(SavePalette, TheTypedExtensionElseTheChosenTypeDecidesTheFormat) {
    struct Case {
        const char* name;
        int filterIndex;  // 1 every palette, 2..6 the formats, 7 every file
        PaletteFormat format;
    };
    // A known extension wins over the chosen type: a.hex is written as a hex list although
    // position 2 is the .tfp type. Case does not matter, as a.PAL shows. An unknown or missing
    // extension leaves the choice to the type, so a.txt with position 4 becomes a GIMP palette.
    // Positions 0, 1 and 7 name no single format and fall back to the .tfp one.
    const Case cases[] = {
        {"a.gpl", 1, PaletteFormat::Gimp},        {"a.PAL", 7, PaletteFormat::Jasc},
        {"a.hex", 2, PaletteFormat::HexList},     {"a.act", 5, PaletteFormat::AdobeColorTable},
        {"a.tfp", 4, PaletteFormat::Mirvo},       {"a.txt", 4, PaletteFormat::Gimp},
        {"a", 6, PaletteFormat::HexList},         {"a.colours", 5, PaletteFormat::Jasc},
        {"a.colours", 3, PaletteFormat::AdobeColorTable},
        {"a.colours", 1, PaletteFormat::Mirvo},   {"a.colours", 7, PaletteFormat::Mirvo},
        {"a.colours", 0, PaletteFormat::Mirvo},
    };
    for (const Case& c : cases) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        const std::string path = Dir() + c.name;
        fake::Fake().fileScript.push_back({true, path, -1, c.filterIndex});
        SavePaletteCommand(*app);
        std::string name = c.name;
        // The expected bytes are built with the file's name without its extension. For the name
        // "a" no dot is found, and substr then keeps the whole string.
        name = name.substr(0, name.find('.'));
        // The file is looked up under exactly the typed name, so no extension may be added. The
        // leading colons pick the program's own PaletteBytes, which the helper of that name in
        // this file would otherwise hide.
        EXPECT_EQ(fake::ReadFileBytes(path),
                  ::PaletteBytes(AsymmetricPalette(), c.format, name.c_str()))
            << c.name << " " << c.filterIndex;
        EXPECT_TRUE(fake::Fake().errors.empty());
    }
}

TEST(LoadPalette, ReadsEveryFormatAndSpreadsShortPalettesAsThePerceptualFlagSays) {
    for (Blend blend : {Blend::Rgb, Blend::Oklab}) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        app->edit.blend = blend;
        const std::string path = Dir() + "three.gpl";
        // Three colours are fewer than the 256 entries of a palette, so they are taken as stops
        // and spread over all of them.
        fake::WriteFileBytes(path, "GIMP Palette\n255 0 0\n0 0 255\n255 255 0\n");
        fake::Fake().fileScript.push_back({true, path, -1, 1});
        OnCommand(*app, IDM_LOAD_PALETTE);
        Palette expected{};
        const Rgb stops[] = {{255, 0, 0}, {0, 0, 255}, {255, 255, 0}};
        // The expected palette comes from SpreadStops itself. The test thus checks that loading
        // passes on the right stops in the right order with the blend set in the app, and not the
        // arithmetic of the spreading.
        SpreadStops(expected, stops, 3, blend);
        EXPECT_TRUE(SamePalette(app->edit.palette, expected)) << BlendName(blend);
        EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()));
        EXPECT_TRUE(fake::Fake().errors.empty());
    }
}

TEST(LoadPalette, AMalformedFileFromElsewhereChangesNothingAndSaysFileLineAndReason) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string line;  // the part of the message after the file's name
    };
    const Case cases[] = {
        {"bad.gpl", "GIMP Palette\n1 2 3\n4 5\n", "Line 3: expected red, green and blue, three numbers from 0 to 255."},
        {"bad.pal", "JASC-PAL\r\n0100\r\n4\r\n1 2 3\r\n", "Line 5: the file ends after 1 of its 4 colours."},
        {"bad.hex", "00ff00\nnot hex\n", "Line 2: expected six hex digits, rrggbb."},
        {"empty.hex", "", "the file holds no colours."},
    };
    for (const Case& c : cases) {
        // Both ways of loading must give the same message, so each file is tried through the
        // dialog and through the first entry of the recent menu.
        for (bool fromRecent : {false, true}) {
            fake::Reset();
            auto app = MakeApp<AppState>();
            const std::string path = Dir() + c.name;
            fake::WriteFileBytes(path, c.bytes);
            if (fromRecent) {
                AddRecent(*app, c.name, Dir().c_str());
                OnCommand(*app, IDM_RECENT_FIRST);
            } else {
                fake::Fake().fileScript.push_back({true, path, -1, 1});
                OnCommand(*app, IDM_LOAD_PALETTE);
            }
            EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette())) << c.name;
            ASSERT_EQ(fake::Fake().errors.size(), 1u) << c.name;
            EXPECT_EQ(fake::Fake().errors[0].title, "Load Palette");
            EXPECT_EQ(fake::Fake().errors[0].message,
                      "The palette in " + path + " could not be read.\n" + c.line)
                << c.name << (fromRecent ? " from the recent list" : "");
        }
    }
}

TEST(LoadPalette, AFileWithoutAKnownHeaderIsStillReadSilentlyAsBefore) {
    auto app = MakeApp<AppState>();
    const std::string path = Dir() + "short.act";
    // Four bytes are one full colour and the red of the next.
    fake::WriteFileBytes(path, "\x01\x02\x03\x04");
    fake::Fake().fileScript.push_back({true, path, -1, 1});
    OnCommand(*app, IDM_LOAD_PALETTE);
    EXPECT_EQ(app->edit.palette[0], (Rgb{1, 2, 3}));
    EXPECT_EQ(app->edit.palette[1].red, 4);
    // The bytes go over the current palette from the start, and what the file does not reach keeps
    // its old value. Entry 1 therefore mixes the new red with the old green.
    EXPECT_EQ(app->edit.palette[1].green, AsymmetricPalette()[1].green);
    EXPECT_TRUE(fake::Fake().errors.empty());
}

TEST(SavePalette, CancelWritesNothing) {
    auto app = MakeApp<AppState>();
    fake::Fake().fileScript.push_back(fake::FileAnswer{});
    OnCommand(*app, IDM_SAVE_PALETTE);
    EXPECT_EQ(app->recent.count, 0);
    EXPECT_EQ(app->paletteDir[0], '\0');
    EXPECT_TRUE(fake::Fake().errors.empty());
    // A cancelled save asks for no repaint, unlike a cancelled load.
    EXPECT_TRUE(fake::Fake().invalidations.empty());
}

TEST(SavePalette, AFileThatCannotBeWrittenIsReportedByName) {
    auto app = MakeApp<AppState>();
    // The folder does not exist and saving does not create it, so the file cannot be opened for
    // writing.
    const std::string path = Dir() + "no-such-folder/p.tfp";
    fake::Fake().fileScript.push_back({true, path, -1, 1});
    SavePaletteCommand(*app);
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_NE(fake::Fake().errors[0].message.find(path), std::string::npos)
        << fake::Fake().errors[0].message;
    // The choice is remembered before the file is touched.
    EXPECT_EQ(app->recent.count, 1);
    EXPECT_EQ(std::string(app->paletteDir), Dir() + "no-such-folder/");
}

// ---- A palette named on the command line ------------------------------------------------

TEST(OpenNamedPalette, ReadsTheFileAfterASnapshotAndPutsItFirstInTheRecentList) {
    auto app = MakeApp<AppState>();
    // An older entry is needed to see the order: the new palette must take slot 0 and move this
    // one to slot 1.
    AddRecent(*app, "older.tfp", "/elsewhere/");
    fake::WriteFileBytes(Dir() + "warm.tfp", PaletteBytes(Reversed()));
    EXPECT_TRUE(OpenNamedPalette(*app, (Dir() + "warm.tfp").c_str()));
    EXPECT_TRUE(SamePalette(app->edit.palette, Reversed()));
    EXPECT_TRUE(SamePalette(NewestStep(app->edit), AsymmetricPalette()));
    ASSERT_EQ(app->recent.count, 2);
    EXPECT_STREQ(app->recent.slots[0].fileName, "warm.tfp");
    EXPECT_EQ(std::string(app->recent.slots[0].directory), Dir());
    EXPECT_STREQ(app->recent.slots[1].fileName, "older.tfp");
    EXPECT_EQ(std::string(app->paletteDir), Dir());
    EXPECT_EQ(fake::CountWholeInvalidations(), 1);
    // The path is already known, so the file must be read without asking the user.
    EXPECT_TRUE(fake::Fake().fileCalls.empty());
    EXPECT_TRUE(fake::Fake().errors.empty());
}

// The Windows program names its folders with either separator: the folder part ends at the
// last of them.
TEST(OpenNamedPalette, TheFolderPartEndsAtTheLastOfTheSeparatorsGiven) {
    auto app = MakeApp<AppState>();
    fake::WriteFileBytes(Dir() + "sub\\warm.tfp", PaletteBytes(Reversed()));
    // With both separators given, the last one in the path is the backslash after "sub", and the
    // folder ends there. If the slash alone counted, the folder would end one step earlier and the
    // file name would be "sub\warm.tfp".
    EXPECT_TRUE(OpenNamedPalette(*app, (Dir() + "sub\\warm.tfp").c_str(), "\\/"));
    EXPECT_TRUE(SamePalette(app->edit.palette, Reversed()));
    ASSERT_EQ(app->recent.count, 1);
    EXPECT_STREQ(app->recent.slots[0].fileName, "warm.tfp");
    EXPECT_EQ(std::string(app->paletteDir), Dir() + "sub\\");
}

TEST(OpenNamedPalette, AFileThatCannotBeOpenedIsReportedAndNotRemembered) {
    auto app = MakeApp<AppState>();
    const std::string missing = Dir() + "missing.tfp";
    EXPECT_FALSE(OpenNamedPalette(*app, missing.c_str()));
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_EQ(app->recent.count, 0);
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_NE(fake::Fake().errors[0].message.find(missing), std::string::npos);
    // A path without a file name is no palette either.
    EXPECT_FALSE(OpenNamedPalette(*app, Dir().c_str()));
    EXPECT_EQ(app->recent.count, 0);
    // A file of another program's format that does not parse is reported as Load reports it.
    fake::Fake().errors.clear();
    const std::string broken = Dir() + "bad.gpl";
    fake::WriteFileBytes(broken, "GIMP Palette\n1 2 3\n4 5\n");
    EXPECT_FALSE(OpenNamedPalette(*app, broken.c_str()));
    EXPECT_TRUE(SamePalette(app->edit.palette, AsymmetricPalette()));
    EXPECT_EQ(app->recent.count, 0);
    // The errors were cleared before this file was opened, so the single entry belongs to it and
    // not to the failures above.
    ASSERT_EQ(fake::Fake().errors.size(), 1u);
    EXPECT_EQ(fake::Fake().errors[0].title, "Load Palette");
}

}  // namespace
