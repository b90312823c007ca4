// The Windows program's encodings, checked natively: the exact OPENFILENAME flags and
// filter bytes the two palette dialogs get, and the scroll action of each WM_HSCROLL code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encodings.h"
#include "platform.h"
#include "resource_ids.h"
#include "shell.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

// Runs a palette command against the fake and encodes the request it made, as the Windows
// front end does.
struct Encoded {
    unsigned flags;
    std::string filter;
};

Encoded EncodeRequestOf(int command) {
    auto app = MakeApp<AppState>();
    OnCommand(*app, command);
    EXPECT_EQ(fake::Fake().fileCalls.size(), 1u);
    const fake::FileDialogCall& call = fake::Fake().fileCalls.at(0);
    std::vector<platform::FileTypeRow> rows;
    for (const fake::FileType& type : call.fileTypes)
        rows.push_back({type.label.c_str(), type.patterns.c_str()});
    platform::FileDialogRequest request{};
    request.save = call.save;
    request.fileMustExist = call.fileMustExist;
    request.confirmReplace = call.confirmReplace;
    return {win32::OpenFileFlags(request), win32::DoubleZeroFilter(rows.data(), int(rows.size()))};
}

// Every palette, each format on its own, every file; ended by an empty string.
constexpr char kPaletteFilterBytes[] =
    "Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex)\0*.tfp;*.act;*.gpl;*.pal;*.hex\0"
    "Mirvo Palettes (*.tfp)\0*.tfp\0Adobe Color Tables (*.act)\0*.act\0"
    "GIMP Palettes (*.gpl)\0*.gpl\0JASC Palettes (*.pal)\0*.pal\0Hex Lists (*.hex)\0*.hex\0"
    "All Files (*.*)\0*.*\0";
const std::string kPaletteFilter(kPaletteFilterBytes, sizeof kPaletteFilterBytes);

TEST(Win32FileDialog, LoadAsksForAnExistingFileInAnExistingFolder) {
    const Encoded load = EncodeRequestOf(IDM_LOAD_PALETTE);
    // Explorer, long names, no read-only box, folder and file must exist, no folder change.
    EXPECT_EQ(load.flags, 0x28180Cu);
    EXPECT_EQ(load.filter, kPaletteFilter);
}

TEST(Win32FileDialog, SaveTakesANewNameAndAsksBeforeReplacing) {
    const Encoded save = EncodeRequestOf(IDM_SAVE_PALETTE);
    EXPECT_EQ(save.flags, 0x28080Eu);
    EXPECT_EQ(save.filter, kPaletteFilter);
}

TEST(Win32FileDialog, EachRuleSetsItsOwnFlag) {
    struct Case {
        bool mustExist, confirmReplace;
        unsigned flags;
    };
    const Case cases[] = {
        {false, false, 0x28080Cu},
        {true, false, 0x28180Cu},
        {false, true, 0x28080Eu},
        {true, true, 0x28180Eu},
    };
    for (const Case& c : cases) {
        platform::FileDialogRequest request{};
        request.fileMustExist = c.mustExist;
        request.confirmReplace = c.confirmReplace;
        EXPECT_EQ(win32::OpenFileFlags(request), c.flags) << c.mustExist << c.confirmReplace;
    }
}

TEST(Win32FileDialog, AnEmptyTypeListIsTheEmptyFilter) {
    EXPECT_EQ(win32::DoubleZeroFilter(nullptr, 0), std::string(1, '\0'));
    const platform::FileTypeRow one[] = {{"Text", "*.txt;*.text"}};
    EXPECT_EQ(win32::DoubleZeroFilter(one, 1), std::string("Text\0*.txt;*.text\0\0", 19));
}

TEST(Win32Scroll, EveryRequestCodeHasItsAction) {
    struct Case {
        int code;  // the SB_* value
        ScrollAction action;
    };
    const Case cases[] = {
        {0, ScrollAction::LineLeft},      {1, ScrollAction::LineRight},
        {2, ScrollAction::PageLeft},      {3, ScrollAction::PageRight},
        {4, ScrollAction::ThumbPosition}, {5, ScrollAction::ThumbTrack},
        {6, ScrollAction::ToLeft},        {7, ScrollAction::ToRight},
        {8, ScrollAction::End},
        // Codes the program does not know only repaint, as the end of a scroll does.
        {9, ScrollAction::End},           {99, ScrollAction::End},
        {-1, ScrollAction::End},
    };
    for (const Case& c : cases) EXPECT_EQ(win32::ScrollActionFor(c.code), c.action) << c.code;
}

}  // namespace
