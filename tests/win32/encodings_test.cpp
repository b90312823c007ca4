// The Windows program's encodings, checked natively: which OPENFILENAME flags each rule of a
// file dialog request sets, the filter bytes the two palette dialogs get, and the scroll
// action of each WM_HSCROLL code. The flag and code values themselves are pinned to the
// Windows headers where the program includes them.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "encodings.h"
#include "platform.h"
#include "resource_ids.h"
#include "shell.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

using namespace win32;

// Every dialog: Explorer style with long names, no read-only box, the current folder left
// alone, and only a folder that exists.
constexpr unsigned kEveryDialog =
    kOfnExplorer | kOfnLongNames | kOfnHideReadOnly | kOfnNoChangeDir | kOfnPathMustExist;

TEST(Win32FileDialog, EachRuleOfARequestSetsItsOwnFlagAndNoOther) {
    for (bool save : {false, true}) {
        for (bool mustExist : {false, true}) {
            for (bool confirmReplace : {false, true}) {
                platform::FileDialogRequest request{};
                request.save = save;
                request.fileMustExist = mustExist;
                request.confirmReplace = confirmReplace;
                const unsigned flags = OpenFileFlags(request);
                SCOPED_TRACE(testing::Message() << "save " << save << " must exist " << mustExist
                                                << " confirm " << confirmReplace << " flags 0x"
                                                << std::hex << flags);
                EXPECT_EQ(flags & kEveryDialog, kEveryDialog);
                EXPECT_EQ((flags & kOfnFileMustExist) != 0, mustExist);
                EXPECT_EQ((flags & kOfnOverwritePrompt) != 0, confirmReplace);
                EXPECT_EQ(flags & ~(kEveryDialog | kOfnFileMustExist | kOfnOverwritePrompt), 0u);
            }
        }
    }
}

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
    return {OpenFileFlags(request), DoubleZeroFilter(rows.data(), int(rows.size()))};
}

// Every palette, each format on its own, every file; ended by an empty string.
constexpr char kPaletteFilterBytes[] =
    "Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex)\0*.tfp;*.act;*.gpl;*.pal;*.hex\0"
    "Mirvo Palettes (*.tfp)\0*.tfp\0Adobe Color Tables (*.act)\0*.act\0"
    "GIMP Palettes (*.gpl)\0*.gpl\0JASC Palettes (*.pal)\0*.pal\0Hex Lists (*.hex)\0*.hex\0"
    "All Files (*.*)\0*.*\0";
const std::string kPaletteFilter(kPaletteFilterBytes, sizeof kPaletteFilterBytes);

TEST(Win32FileDialog, LoadAsksForAnExistingFileAndSaveBeforeReplacingOne) {
    struct Case {
        int command;
        const char* name;
        bool mustExist, confirmReplace;
    };
    const Case cases[] = {
        {IDM_LOAD_PALETTE, "load", true, false},
        {IDM_SAVE_PALETTE, "save", false, true},
    };
    for (const Case& c : cases) {
        const Encoded encoded = EncodeRequestOf(c.command);
        EXPECT_EQ((encoded.flags & kOfnFileMustExist) != 0, c.mustExist) << c.name;
        EXPECT_EQ((encoded.flags & kOfnOverwritePrompt) != 0, c.confirmReplace) << c.name;
        EXPECT_EQ(encoded.filter, kPaletteFilter) << c.name;
        fake::Fake().fileCalls.clear();
    }
}

TEST(Win32FileDialog, AnEmptyTypeListIsTheEmptyFilter) {
    EXPECT_EQ(DoubleZeroFilter(nullptr, 0), std::string(1, '\0'));
    const platform::FileTypeRow one[] = {{"Text", "*.txt;*.text"}};
    EXPECT_EQ(DoubleZeroFilter(one, 1), std::string("Text\0*.txt;*.text\0\0", 19));
}

// What a WM_HSCROLL request does to a bar, by the Windows meaning of its code: a line is
// one step and a page sixteen, the thumb sets the value, and the rest (the two ends, the end
// of a scroll, codes the program does not know) move nothing. Dragging the thumb with Follow
// Sliders off repaints only the Live Preview; everything else repaints the window.
TEST(Win32Scroll, EachRequestCodeMovesTheBarAsWindowsMeansIt) {
    struct Case {
        const char* name;
        int code;
        int value;         // after, from 100 with the thumb at 40
        bool wholeRepaint;
    };
    const Case cases[] = {
        {"line left", kSbLineLeft, 99, true},     {"line right", kSbLineRight, 101, true},
        {"page left", kSbPageLeft, 84, true},     {"page right", kSbPageRight, 116, true},
        {"thumb set", kSbThumbPosition, 40, true}, {"thumb dragged", kSbThumbTrack, 40, false},
        {"to the left end", kSbLeft, 100, true},  {"to the right end", kSbRight, 100, true},
        {"end of scroll", kSbEndScroll, 100, true}, {"unknown 9", 9, 100, true},
        {"unknown 99", 99, 100, true},            {"unknown -1", -1, 100, true},
        {"unknown INT_MAX", INT_MAX, 100, true},
    };
    for (const Case& c : cases) {
        fake::Reset();
        auto app = MakeApp<AppState>();
        app->followSliders = 0;
        app->display.level = 100;
        OnHScroll(*app, IDC_LEVEL_BAR, ScrollActionFor(c.code), 40);
        EXPECT_EQ(app->display.level, c.value) << c.name;
        EXPECT_EQ(fake::CountWholeInvalidations() > 0, c.wholeRepaint) << c.name;
    }
}

}  // namespace
