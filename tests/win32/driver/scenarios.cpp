// Scenarios that drive the real Windows program under Wine; one per run of the driver.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <thread>
#include <algorithm>
#include <atomic>

#include "harness.h"
#include "resource_ids.h"

using namespace harness;

void LineRules();  // line_rules.cpp

namespace {

std::string g_exe;  // mirvo.exe

constexpr Rgb kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGreen{0, 192, 0}, kGrey{192, 192, 192};

Palette Inverted(const Palette& p) {
    Palette q(p.size());
    for (std::size_t i = 0; i < p.size(); ++i) q[i] = Rgb{255 - p[i].r, 255 - p[i].g, 255 - p[i].b};
    return q;
}

std::string Hex(Rgb c) { return Format("%02x%02x%02x", c.r, c.g, c.b); }

// The first difference, for messages.
std::string Diff(const Palette& actual, const Palette& expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!(actual[i] == expected[i]))
            return Format("entry %d is ", int(i)) + Describe(actual[i]) + ", expected " + Describe(expected[i]);
    return "equal";
}

#define EXPECT_PALETTE(actual, expected) \
    do { Palette a_ = (actual), e_ = (expected); \
         if (a_ != e_) harness::Fail(__FILE__, __LINE__, #actual ": " + Diff(a_, e_)); } while (0)

// The painted grid once the window has caught up with what it was asked to show.
Palette Shown(Program& app, const Palette* expected = nullptr) {
    app.Paint();
    Palette shown = app.ShownPalette();
    if (expected) {
        WaitFor([&] { shown = app.ShownPalette(); return shown == *expected; }, 3000);
    } else {
        // The window surface reaches the screen a moment after the paint: wait until it holds still.
        Palette previous;
        WaitFor([&] { previous = shown; Sleep(60); shown = app.ShownPalette(); return shown == previous; }, 3000);
    }
    return shown;
}

// Counts the saves of the settings file while a program runs: each save creates the file or
// renames a finished copy over it.
class SettingsWatch {
public:
    SettingsWatch() {
        char directory[MAX_PATH];
        GetWindowsDirectoryA(directory, MAX_PATH);
        folder_ = CreateFileA(directory, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        Arm();
    }
    ~SettingsWatch() {
        CancelIo(folder_);
        CloseHandle(event_);
        CloseHandle(folder_);
    }
    // Collects what arrived within waitMs.
    int Saves(int waitMs) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < static_cast<DWORD>(waitMs)) {
            if (WaitForSingleObject(event_, 50) != WAIT_OBJECT_0) continue;
            DWORD bytes = 0;
            GetOverlappedResult(folder_, &overlapped_, &bytes, FALSE);
            for (DWORD offset = 0; bytes;) {
                auto* info = reinterpret_cast<FILE_NOTIFY_INFORMATION*>(buffer_ + offset);
                std::wstring name(info->FileName, info->FileNameLength / sizeof(WCHAR));
                if (_wcsicmp(name.c_str(), L"tintforg.ini") == 0 &&
                    (info->Action == FILE_ACTION_ADDED || info->Action == FILE_ACTION_RENAMED_NEW_NAME))
                    ++saves_;
                if (!info->NextEntryOffset) break;
                offset += info->NextEntryOffset;
            }
            Arm();
        }
        return saves_;
    }

private:
    void Arm() {
        ResetEvent(event_);
        std::memset(&overlapped_, 0, sizeof overlapped_);
        overlapped_.hEvent = event_;
        ReadDirectoryChangesW(folder_, buffer_, sizeof buffer_, FALSE,
                              FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE, nullptr,
                              &overlapped_, nullptr);
    }
    HANDLE folder_;
    HANDLE event_;
    OVERLAPPED overlapped_{};
    alignas(DWORD) char buffer_[16384];
    int saves_ = 0;
};

std::vector<std::string> BaseFileMenu() {
    return {"40002:&Load Palette	Ctrl+O", "40003:&Save Palette	Ctrl+S", "popup:&Presets",
            "40150:&Rainbow", "40151:&Sunset", "40152:&Ocean", "40153:F&ire", "40154:F&orest",
            "40155:&Pastel", "40156:&Neon", "40157:&Greyscale", "40158:Ran&dom", "end", "-",
            "40001:E&xit	Ctrl+Q", "-"};
}

std::string Join(const std::vector<std::string>& items) {
    std::string s;
    for (const auto& i : items) s += (s.empty() ? "" : " | ") + i;
    return s;
}

// ---- Start-up and shut-down --------------------------------------------------------------

void StartupWithoutSettings() {
    DeleteFileIfAny(SettingsPath());
    Program app;
    if (!app.Start(g_exe)) return;
    EXPECT_EQ_STR(app.ControlText(IDC_TEXT), "");
    EXPECT_TRUE(!app.Checked(IDC_IGNORE_WHITESPACE));
    EXPECT_TRUE(!app.Checked(IDC_HUMAN_READABLE));
    EXPECT_TRUE(app.Checked(IDC_SMOOTH));
    EXPECT_EQ_INT(app.ScrollPos(IDC_WINDOW_BAR), 255);
    EXPECT_EQ_INT(app.ScrollPos(IDC_LEVEL_BAR), 0);
    EXPECT_EQ_INT(app.ScrollPos(IDC_ROLL_BAR), 0);
    EXPECT_TRUE(!app.MenuChecked(IDM_FOLLOW_SLIDERS));
    EXPECT_EQ_INT(app.FocusedControlId(), IDC_TEXT);
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(BaseFileMenu()));
    // The window is the 528 by 309 of old and the status bar below its client area.
    RECT outer, client, status;
    GetWindowRect(app.window(), &outer);
    GetClientRect(app.window(), &client);
    GetWindowRect(GetDlgItem(app.window(), IDC_STATUS_LINE), &status);
    const int statusHeight = status.bottom - status.top;
    EXPECT_TRUE(statusHeight > 0);
    EXPECT_EQ_INT(outer.right - outer.left, 528);
    EXPECT_EQ_INT(outer.bottom - outer.top, 309 + statusHeight);
    EXPECT_TRUE(client.bottom - statusHeight >= 261);  // the edit box ends at 259
    const LONG style = GetWindowLongA(app.window(), GWL_STYLE);
    EXPECT_TRUE((style & WS_THICKFRAME) == 0);
    EXPECT_TRUE((style & WS_MAXIMIZEBOX) == 0);
    EXPECT_TRUE((style & WS_MINIMIZEBOX) != 0);
    char caption[64];
    GetWindowTextA(app.window(), caption, sizeof caption);
    EXPECT_EQ_STR(caption, "Tintforge");
    // A first run shows the rainbow over the first random fill, as mirvo-cli does, the same
    // in every run without settings, with nothing to undo.
    const Palette first = Shown(app);
    EXPECT_EQ_INT(first[0].r, 232);
    EXPECT_EQ_INT(first[0].g, 20);
    EXPECT_EQ_INT(first[0].b, 22);
    EXPECT_EQ_INT(first[255].r, 136);
    EXPECT_EQ_INT(first[255].g, 48);
    EXPECT_EQ_INT(first[255].b, 176);
    EXPECT_TRUE(app.MenuGreyed(IDC_UNDO));
    EXPECT_TRUE(app.MenuGreyed(IDM_REDO));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_PALETTE(PaletteFromSettings(), first);

    DeleteFileIfAny(SettingsPath());
    Program again;
    if (!again.Start(g_exe)) return;
    EXPECT_PALETTE(Shown(again), first);
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
}

void StartupFromSettings() {
    const Palette fixture = AsymmetricPalette();
    WriteSettings(fixture, {"LastHTML=Hello <b>there</b> &amp; more", "Smooth=0", "HumanReadable=1",
                            "IgnoreSpaces=1", "FollowSliders=1", "Window=200", "Level=10", "Roll=3"});
    Program app;
    if (!app.Start(g_exe)) return;
    EXPECT_EQ_STR(app.ControlText(IDC_TEXT), "Hello <b>there</b> &amp; more");
    // The whole text is selected.
    DWORD from = 0, to = 0;
    SendMessageA(GetDlgItem(app.window(), IDC_TEXT), EM_GETSEL, reinterpret_cast<WPARAM>(&from),
                 reinterpret_cast<LPARAM>(&to));
    EXPECT_EQ_INT(from, 0);
    EXPECT_EQ_INT(to, 29);
    EXPECT_TRUE(app.Checked(IDC_IGNORE_WHITESPACE));
    EXPECT_TRUE(app.Checked(IDC_HUMAN_READABLE));
    EXPECT_TRUE(!app.Checked(IDC_SMOOTH));
    EXPECT_TRUE(app.MenuChecked(IDM_FOLLOW_SLIDERS));
    EXPECT_EQ_INT(app.ScrollPos(IDC_WINDOW_BAR), 200);
    EXPECT_EQ_INT(app.ScrollPos(IDC_LEVEL_BAR), 10);
    EXPECT_EQ_INT(app.ScrollPos(IDC_ROLL_BAR), 3);
    // Shown through roll 3 and the window/level mapping: a = (255 - 10) * 200 / 255 = 192.
    Palette expected(256);
    for (int k = 0; k < 256; ++k) {
        const Rgb e = fixture[(k + 3) % 256];
        expected[k] = Rgb{10 + 192 * e.r / 255, 10 + 192 * e.g / 255, 10 + 192 * e.b / 255};
    }
    EXPECT_PALETTE(Shown(app, &expected), expected);
    // The loaded palette is where the history starts: Undo and Redo are greyed and do nothing.
    EXPECT_TRUE(app.MenuGreyed(IDC_UNDO));
    EXPECT_TRUE(app.MenuGreyed(IDM_REDO));
    app.Command(IDC_UNDO);
    EXPECT_PALETTE(Shown(app, &expected), expected);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_PALETTE(PaletteFromSettings(), fixture);
    EXPECT_EQ_STR(ReadSetting("Window"), "200");
    EXPECT_EQ_STR(ReadSetting("Roll"), "3");
    EXPECT_EQ_STR(ReadSetting("FollowSliders"), "1");
    EXPECT_EQ_STR(ReadSetting("LastHTML"), "Hello <b>there</b> &amp; more");
}

// Each way of closing saves the settings once and removes the preview page.
void ClosingWays() {
    struct Way {
        const char* name;
        std::function<void(Program&)> close;
    };
    const Way ways[] = {
        {"File > Exit", [](Program& p) { p.PostCommand(IDM_EXIT); }},
        {"close box", [](Program& p) {
             // Finds the close box by asking the window itself, then clicks it for real.
             RECT r;
             GetWindowRect(p.window(), &r);
             for (int y = r.top; y < r.top + 40; ++y)
                 for (int x = r.right - 1; x > r.right - 40; --x)
                     if (SendMessageA(p.window(), WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE) {
                         ClickScreen(x - 2, y + 2);
                         return;
                     }
             Fail(__FILE__, __LINE__, "no close box found");
         }},
        {"system menu", [](Program& p) { PostMessageA(p.window(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
        {"Alt+F4", [](Program& p) { Keys(p.window(), "alt+F4"); }},
        {"Alt+F, X", [](Program& p) { Keys(p.window(), "alt+f x"); }},
    };
    const Palette fixture = AsymmetricPalette();
    for (const Way& way : ways) {
        std::printf("-- closing by %s\n", way.name);
        WriteSettings(fixture, {"LastHTML=Hi", "Smooth=0"});
        Program app;
        if (!app.Start(g_exe)) return;
        app.Command(IDC_NEGATIVE);
        app.Command(IDC_PREVIEW);
        std::string page;
        WaitFor([&] { page = ReadFile(StateFolder() + "\\browser.log"); return !page.empty(); }, 8000);
        EXPECT_TRUE(!page.empty());
        SettingsWatch watch;
        way.close(app);
        const int code = app.WaitForExit(10000);
        if (code == -1) Fail(__FILE__, __LINE__, std::string("did not close by ") + way.name);
        EXPECT_EQ_INT(code, 0);
        EXPECT_EQ_INT(watch.Saves(400), 1);
        EXPECT_PALETTE(PaletteFromSettings(), Inverted(fixture));
        // The page that the browser was given is gone.
        const std::string opened = page.substr(0, page.find('\n'));
        const std::string name = opened.substr(opened.rfind('/') + 1);
        EXPECT_TRUE(name.size() > 5 && !FileExists(TempFolder() + name));
        DeleteFileIfAny(StateFolder() + "\\browser.log");
    }
}

// ---- Commands ----------------------------------------------------------------------------

void CancelLoadDialog(Program& app) {
    app.PostCommand(IDM_LOAD_PALETTE);
    HWND dialog = app.WaitForDialog("Open Palette");
    EXPECT_TRUE(dialog != nullptr);
    if (dialog) PressButton(dialog, IDCANCEL);
    WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
    app.Paint();
}

struct PaletteCommandRow {
    int id;
    const char* name;
    bool changes;  // whether the command changes the fixture palette
};

// Each command in a program of its own, from the same settings. The commands come in two
// scenarios, the ones that arrange the range and the colour filters, which can run side by
// side.
void RunPaletteCommands(std::initializer_list<PaletteCommandRow> rows) {
    for (const PaletteCommandRow& row : rows) {
        std::printf("-- %s\n", row.name);
        WriteSettings(AsymmetricPalette(), {});
        Program app;
        if (!app.Start(g_exe)) return;
        const Palette base = Shown(app);
        EXPECT_PALETTE(base, AsymmetricPalette());
        // One step before the command under test, so that Undo shows it took exactly one.
        app.Command(IDC_NEGATIVE);
        const Palette inverted = Inverted(base);
        const Palette before = Shown(app, &inverted);
        EXPECT_PALETTE(before, inverted);
        EXPECT_EQ_INT(app.Command(row.id), 0);
        const Palette after = Shown(app);
        if (row.changes && after == before) Fail(__FILE__, __LINE__, std::string(row.name) + " changed nothing on screen");
        if (row.id == IDC_SWAP || row.id == IDC_COPYOVER) {
            Palette expected = before;
            expected[0] = before[255];
            if (row.id == IDC_SWAP) expected[255] = before[0];
            EXPECT_PALETTE(after, expected);
        }
        if (row.id == IDC_FALSE) {
            Palette expected = before;
            for (auto& c : expected) c = Rgb{c.b, c.r, c.g};
            EXPECT_PALETTE(after, expected);
        }
        EXPECT_TRUE(app.MenuGreyed(IDM_REDO));
        app.Command(IDC_UNDO);
        EXPECT_PALETTE(Shown(app, &before), before);
        app.Command(IDC_UNDO);
        EXPECT_PALETTE(Shown(app, &base), base);
        EXPECT_TRUE(app.MenuGreyed(IDC_UNDO));
        EXPECT_TRUE(!app.MenuGreyed(IDM_REDO));
        app.Command(IDM_REDO);
        app.Command(IDM_REDO);
        EXPECT_PALETTE(Shown(app, &after), after);
        app.Command(IDM_EXIT);
        EXPECT_EQ_INT(app.WaitForExit(), 0);
        EXPECT_PALETTE(PaletteFromSettings(), after);
    }
}

void PaletteCommands() {
    RunPaletteCommands({
        {IDC_SPREAD, "Spread", true},     {IDC_SWAP, "Swap", true},
        {IDC_MIRROR, "Mirror", true},     {IDC_RND, "Rnd", true},
        {IDC_LO, "Lo", true},             {IDC_HI, "Hi", true},
        {IDC_MAX, "Max", false},          {IDC_COPYOVER, "CopyOver", true},
    });
}

void PaletteFilters() {
    RunPaletteCommands({
        {IDC_FILTER, "Filter", true},     {IDC_NEGATIVE, "Negative", true},
        {IDC_FALSE, "False", true},      {IDC_SOLARIZE, "Solarize", true},
        {IDC_PSEUDO, "Pseudo", true},     {IDC_ANTIQUE, "Antique", true},
    });
}

void OtherCommands() {
    WriteSettings(AsymmetricPalette(), {"LastHTML=Hi"});
    Program app;
    if (!app.Start(g_exe)) return;
    const Palette base = Shown(app);
    // Mirror between cells three positions apart does nothing, and records no step.
    app.Click(8 + 16 * 3, 4);
    app.Command(IDC_NEGATIVE);
    const Palette inverted = Inverted(base);
    const Palette before = Shown(app, &inverted);
    EXPECT_PALETTE(before, inverted);
    app.Command(IDC_MIRROR);
    EXPECT_PALETTE(Shown(app), before);
    // Nor does a cancelled Load: one Undo goes back past the Negative.
    CancelLoadDialog(app);
    app.Command(IDC_UNDO);
    EXPECT_PALETTE(Shown(app, &base), base);
    // Ids without an action go to the default procedure and change nothing.
    for (int id : {4, 18, 19, 25, 26, 40006, 6817, 6809})
        app.Command(id);
    EXPECT_PALETTE(Shown(app), base);
    // The check boxes copy their state into the flags that the settings keep.
    SendMessageA(GetDlgItem(app.window(), IDC_SMOOTH), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(app.window(), IDC_HUMAN_READABLE), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(app.window(), IDC_IGNORE_WHITESPACE), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(app.window(), IDC_IGNORE_WHITESPACE), BM_CLICK, 0, 0);
    app.Command(IDM_FOLLOW_SLIDERS);
    EXPECT_TRUE(app.MenuChecked(IDM_FOLLOW_SLIDERS));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("Smooth"), "0");
    EXPECT_EQ_STR(ReadSetting("HumanReadable"), "1");
    EXPECT_EQ_STR(ReadSetting("IgnoreSpaces"), "0");
    EXPECT_EQ_STR(ReadSetting("FollowSliders"), "1");
}

// ---- Sliders -----------------------------------------------------------------------------

void Sliders() {
    const Palette fixture = AsymmetricPalette();
    WriteSettings(fixture, {});
    Program app;
    if (!app.Start(g_exe)) return;
    struct Step {
        int bar, code, thumb, expected;
    };
    const Step steps[] = {
        {IDC_ROLL_BAR, SB_THUMBPOSITION, 255, 255}, {IDC_ROLL_BAR, SB_LINERIGHT, 0, 255},
        {IDC_ROLL_BAR, SB_THUMBPOSITION, 256, 256}, {IDC_ROLL_BAR, SB_LINERIGHT, 0, 255},
        {IDC_ROLL_BAR, SB_PAGELEFT, 0, 239},        {IDC_ROLL_BAR, SB_THUMBPOSITION, 5, 5},
        {IDC_ROLL_BAR, SB_PAGELEFT, 0, 0},          {IDC_ROLL_BAR, SB_LINELEFT, 0, 0},
        {IDC_WINDOW_BAR, SB_LINERIGHT, 0, 255},     {IDC_WINDOW_BAR, SB_PAGERIGHT, 0, 255},
        {IDC_WINDOW_BAR, SB_THUMBPOSITION, 0, 0},   {IDC_WINDOW_BAR, SB_LINELEFT, 0, 0},
        {IDC_WINDOW_BAR, SB_PAGERIGHT, 0, 16},      {IDC_WINDOW_BAR, SB_LINERIGHT, 0, 17},
        {IDC_WINDOW_BAR, SB_THUMBPOSITION, 250, 250}, {IDC_WINDOW_BAR, SB_PAGERIGHT, 0, 255},
        {IDC_LEVEL_BAR, SB_PAGERIGHT, 0, 16},       {IDC_LEVEL_BAR, SB_LINELEFT, 0, 15},
        {IDC_LEVEL_BAR, SB_PAGELEFT, 0, 0},         {IDC_LEVEL_BAR, SB_ENDSCROLL, 0, 0},
        {IDC_LEVEL_BAR, SB_LEFT, 0, 0},
    };
    for (const Step& s : steps) {
        const int other1 = s.bar == IDC_WINDOW_BAR ? IDC_LEVEL_BAR : IDC_WINDOW_BAR;
        const int before = app.ScrollPos(other1);
        app.Scroll(s.bar, s.code, s.thumb);
        if (app.ScrollPos(s.bar) != s.expected)
            Fail(__FILE__, __LINE__, Format("bar %d code %d thumb %d: position %d, expected %d", s.bar,
                                            s.code, s.thumb, app.ScrollPos(s.bar), s.expected));
        EXPECT_EQ_INT(app.ScrollPos(other1), before);
    }
    // Roll 256 shows like roll 0; roll 1 moves entry 1 to the top-left cell.
    app.Scroll(IDC_ROLL_BAR, SB_THUMBPOSITION, 256);
    EXPECT_PALETTE(Shown(app, &fixture), fixture);
    app.Scroll(IDC_ROLL_BAR, SB_THUMBPOSITION, 1);
    Palette rolled(256);
    for (int k = 0; k < 256; ++k) rolled[k] = fixture[(k + 1) % 256];
    EXPECT_PALETTE(Shown(app, &rolled), rolled);
    app.Scroll(IDC_ROLL_BAR, SB_THUMBPOSITION, 0);
    EXPECT_PALETTE(Shown(app, &fixture), fixture);

    // Follow Sliders off: dragging moves only the thumb; the grid follows at the release.
    app.Scroll(IDC_WINDOW_BAR, SB_THUMBTRACK, 0);
    EXPECT_EQ_INT(app.ScrollPos(IDC_WINDOW_BAR), 0);
    EXPECT_PALETTE(Shown(app), fixture);
    app.Scroll(IDC_WINDOW_BAR, SB_ENDSCROLL);
    const Palette flat(256, Rgb{0, 0, 0});
    EXPECT_PALETTE(Shown(app, &flat), flat);
    // Follow Sliders on: every thumb movement repaints. Level 100 with window 0 is flat 100.
    app.Command(IDM_FOLLOW_SLIDERS);
    app.Scroll(IDC_LEVEL_BAR, SB_THUMBTRACK, 100);
    const Palette flat100(256, Rgb{100, 100, 100});
    EXPECT_PALETTE(Shown(app, &flat100), flat100);
    app.Command(IDM_FOLLOW_SLIDERS);
    EXPECT_TRUE(!app.MenuChecked(IDM_FOLLOW_SLIDERS));
    app.Scroll(IDC_LEVEL_BAR, SB_THUMBTRACK, 0);
    EXPECT_PALETTE(Shown(app), flat100);
    app.Scroll(IDC_LEVEL_BAR, SB_THUMBPOSITION, 0);
    EXPECT_PALETTE(Shown(app, &flat), flat);
    // A scroll message from no bar of ours changes nothing.
    SendMessageA(app.window(), WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 77), 0);
    EXPECT_EQ_INT(app.ScrollPos(IDC_WINDOW_BAR), 0);
    app.Scroll(IDC_WINDOW_BAR, SB_THUMBPOSITION, 255);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_PALETTE(PaletteFromSettings(), fixture);
    EXPECT_EQ_STR(ReadSetting("Window"), "255");
    EXPECT_EQ_STR(ReadSetting("Level"), "0");
}

// ---- Keyboard ----------------------------------------------------------------------------

void TabOrder() {
    WriteSettings(AsymmetricPalette(), {"LastHTML=Tab"});
    Program app;
    if (!app.Start(g_exe)) return;
    const int order[] = {IDC_IGNORE_WHITESPACE, IDC_HUMAN_READABLE, IDC_SMOOTH, IDC_SPREAD, IDC_MIRROR,
                         IDC_SWAP, IDC_UNDO, IDC_FILTER, IDC_HI, IDC_LO, IDC_MAX, IDC_RND,
                         IDC_COPY_TO_CLIPBOARD, IDC_PREVIEW, IDC_COPYOVER, IDC_WINDOW_BAR, IDC_LEVEL_BAR,
                         IDC_NEGATIVE, IDC_FALSE, IDC_SOLARIZE, IDC_PSEUDO, IDC_ANTIQUE, IDC_ROLL_BAR,
                         IDC_TEXT, IDC_PALETTE_GRID, IDC_HEX_COLOUR};
    const int stops = int(sizeof order / sizeof order[0]);
    EXPECT_EQ_INT(app.FocusedControlId(), IDC_TEXT);
    Activate(app.window());
    // Each step starts from the control before it, so that one wrong step shows alone.
    for (int i = 0; i < stops; ++i) {
        const int from = order[(i + stops - 1) % stops], to = order[i];
        app.FocusControl(from);
        Keys(app.window(), "Tab");
        if (!WaitFor([&] { return app.FocusedControlId() == to; }, 3000))
            Fail(__FILE__, __LINE__, Format("Tab from control %d reached %d, expected %d", from, app.FocusedControlId(), to));
        app.FocusControl(to);
        Keys(app.window(), "shift+Tab");
        if (!WaitFor([&] { return app.FocusedControlId() == from; }, 3000))
            Fail(__FILE__, __LINE__, Format("Shift+Tab from control %d reached %d, expected %d", to, app.FocusedControlId(), from));
    }
    app.FocusControl(IDC_IGNORE_WHITESPACE);
    // Space on the focused check box toggles it like a click.
    EXPECT_EQ_INT(app.FocusedControlId(), IDC_IGNORE_WHITESPACE);
    Keys(app.window(), "space");
    EXPECT_TRUE(WaitFor([&] { return app.Checked(IDC_IGNORE_WHITESPACE); }, 3000));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("IgnoreSpaces"), "1");
}

// The menu's keys: Ctrl+O and Ctrl+S open their dialogs, Ctrl+Z undoes the palette, except in
// the edit box, where it undoes the typing.
void ShortcutKeys() {
    WriteSettings(AsymmetricPalette(), {"LastHTML=Hi"});
    Program app;
    if (!app.Start(g_exe)) return;
    const Palette base = Shown(app);
    struct Key {
        const char* keys;
        const char* caption;
    };
    for (const Key& key : {Key{"ctrl+o", "Open Palette"}, Key{"ctrl+s", "Save Palette"}}) {
        std::printf("-- %s\n", key.keys);
        Activate(app.window());
        app.FocusControl(IDC_SPREAD);
        Keys(app.window(), key.keys);
        HWND dialog = app.WaitForDialog(key.caption);
        EXPECT_TRUE(dialog != nullptr);
        if (dialog) PressButton(dialog, IDCANCEL);
        WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
        // The focus comes back to where it was, so that keys go on working.
        if (!WaitFor([&] { return app.FocusedControlId() == IDC_SPREAD; }, 3000))
            Fail(__FILE__, __LINE__, Format("after %s the focus is on %d", key.keys, app.FocusedControlId()));
    }
    // Also on the grid, after Esc in the dialog.
    app.FocusControl(IDC_PALETTE_GRID);
    Keys(app.window(), "ctrl+o");
    HWND open = app.WaitForDialog("Open Palette");
    EXPECT_TRUE(open != nullptr);
    Keys(open, "Escape");
    WaitFor([&] { return !IsWindow(open) || !IsWindowVisible(open); });
    if (!WaitFor([&] { return app.FocusedControlId() == IDC_PALETTE_GRID; }, 3000))
        Fail(__FILE__, __LINE__, Format("after Esc the focus is on %d", app.FocusedControlId()));
    // Cancelled dialogs are no steps; Negative is one, which Ctrl+Z takes back and both Redo
    // keys take again.
    app.Command(IDC_NEGATIVE);
    const Palette inverted = Inverted(base);
    EXPECT_PALETTE(Shown(app, &inverted), inverted);
    Activate(app.window());
    app.FocusControl(IDC_SPREAD);
    Keys(app.window(), "ctrl+z");
    EXPECT_PALETTE(Shown(app, &base), base);
    Keys(app.window(), "ctrl+y");
    EXPECT_PALETTE(Shown(app, &inverted), inverted);
    Keys(app.window(), "ctrl+z ctrl+shift+z");
    EXPECT_PALETTE(Shown(app, &inverted), inverted);
    Keys(app.window(), "ctrl+z");
    EXPECT_PALETTE(Shown(app, &base), base);
    // Ctrl+Enter is Copy to Clipboard, from the edit box too.
    app.FocusControl(IDC_TEXT);
    Keys(app.window(), "ctrl+Return");
    EXPECT_TRUE(WaitFor([&] { return ClipboardText().find(">H</font>") != std::string::npos; }, 3000));

    app.Command(IDC_NEGATIVE);
    app.FocusControl(IDC_TEXT);
    Keys(app.window(), "End x");
    EXPECT_TRUE(WaitFor([&] { return app.ControlText(IDC_TEXT) == "Hix"; }, 3000));
    Keys(app.window(), "ctrl+z");
    EXPECT_TRUE(WaitFor([&] { return app.ControlText(IDC_TEXT) == "Hi"; }, 3000));
    EXPECT_EQ_STR(app.ControlText(IDC_TEXT), "Hi");
    EXPECT_PALETTE(Shown(app, &inverted), inverted);
    // Ctrl+A selects the whole text, which the next key then replaces.
    Keys(app.window(), "Home ctrl+a y");
    EXPECT_TRUE(WaitFor([&] { return app.ControlText(IDC_TEXT) == "y"; }, 3000));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

// The status line names the cell under the pointer, the range and the output's size; the hex
// field shows the primary's colour and sets it on Enter, as one step.
std::wstring HexOf(Rgb c) { return Wide(Format("#%02x%02x%02x", c.r, c.g, c.b)); }

void StatusLineAndHexField() {
    const Palette base = AsymmetricPalette();
    WriteSettings(base, {"LastHTML=Hi"});
    Program app;
    if (!app.Start(g_exe)) return;
    auto status = [&] { return app.ControlTextW(IDC_STATUS_LINE); };
    auto has = [&](const std::wstring& part) {
        return WaitFor([&] { return status().find(part) != std::wstring::npos; }, 3000);
    };
    const std::wstring range = L"range 0 " + HexOf(base[0]) + L" \u2013 255 " + HexOf(base[255]);
    if (!has(range + L" | 2 units \u00b7 ")) Fail(__FILE__, __LINE__, "status line: " + Utf8(status()));
    EXPECT_EQ_STR(Utf8(app.ControlTextW(IDC_HEX_COLOUR)), Utf8(HexOf(base[0])));
    SendMessageA(app.window(), WM_MOUSEMOVE, 0, MAKELPARAM(8 + 16 * 17 + 5, 4 + 5));
    if (status().rfind(L"entry 17 \u00b7 " + HexOf(base[17]) + L" | " + range, 0) != 0)
        Fail(__FILE__, __LINE__, "status line over cell 17: " + Utf8(status()));
    SendMessageA(app.window(), WM_MOUSEMOVE, 0, MAKELPARAM(433, 150));
    if (status().rfind(range, 0) != 0) Fail(__FILE__, __LINE__, "status line off the grid: " + Utf8(status()));

    app.FocusControl(IDC_HEX_COLOUR);
    app.SetTextW(IDC_HEX_COLOUR, "Teal");
    Keys(app.window(), "Return");
    Palette teal = base;
    teal[0] = Rgb{0, 128, 128};
    EXPECT_PALETTE(Shown(app, &teal), teal);
    EXPECT_EQ_STR(app.ControlText(IDC_HEX_COLOUR), "#008080");
    if (!has(L"range 0 #008080 ")) Fail(__FILE__, __LINE__, "status line: " + Utf8(status()));
    app.FocusControl(IDC_SPREAD);
    Keys(app.window(), "ctrl+z");
    EXPECT_PALETTE(Shown(app, &base), base);
    EXPECT_EQ_STR(Utf8(app.ControlTextW(IDC_HEX_COLOUR)), Utf8(HexOf(base[0])));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

BOOL CALLBACK FindToolTips(HWND window, LPARAM found) {
    char name[64];
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpiA(name, TOOLTIPS_CLASSA) == 0) *reinterpret_cast<HWND*>(found) = window;
    return TRUE;
}

// The grid from the keyboard: Tab from the edit box reaches it, the cursor shows as two rings
// inside the frame only while it has the focus, the arrows move it and Space, Shift+Space
// and the menu key act on its cell. Buttons, check boxes and sliders carry tooltips.
void GridKeys() {
    const Palette fixture = AsymmetricPalette();
    WriteSettings(fixture, {"LastHTML=Hi"});
    Program app;
    if (!app.Start(g_exe)) return;
    Shown(app, &fixture);
    const std::vector<COLORREF> before = app.Capture();
    Activate(app.window());
    app.FocusControl(IDC_TEXT);
    Keys(app.window(), "Tab");
    if (!WaitFor([&] { return app.FocusedControlId() == IDC_PALETTE_GRID; }, 3000))
        Fail(__FILE__, __LINE__, "Tab from the edit box did not reach the grid");
    app.Paint();
    EXPECT_TRUE(app.Pixel(9, 5) == (Rgb{255, 255, 255}));
    EXPECT_TRUE(app.Pixel(10, 6) == (Rgb{0, 0, 0}));
    // Away from the grid, the window is exactly as before.
    app.FocusControl(IDC_TEXT);
    app.Paint();
    EXPECT_TRUE(app.Capture() == before);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    // Space selects the cell under the cursor and Shift+Space makes another the other end;
    // Swap shows which two they are.
    Program again;
    WriteSettings(fixture, {"LastHTML=Hi"});
    if (!again.Start(g_exe)) return;
    Activate(again.window());
    again.FocusControl(IDC_TEXT);
    Keys(again.window(), "Tab");
    WaitFor([&] { return again.FocusedControlId() == IDC_PALETTE_GRID; }, 3000);
    Keys(again.window(), "Right Down space Right shift+space");
    again.Command(IDC_SWAP);
    Palette swapped = fixture;
    std::swap(swapped[33], swapped[34]);
    again.FocusControl(IDC_TEXT);
    EXPECT_PALETTE(Shown(again, &swapped), swapped);
    // Shift+F10 and the menu key open the chooser for the cursor's cell. Xvfb's keyboard has no
    // menu key that Wine knows, so that one comes as the message the key makes.
    struct Opener {
        const char* name;
        std::function<void(HWND grid)> press;
    };
    const Opener openers[] = {
        {"shift+F10", [&](HWND) { Keys(again.window(), "shift+F10"); }},
        {"menu key", [](HWND grid) { PostMessageA(grid, WM_KEYDOWN, VK_APPS, 1); }},
    };
    int cell = 34;
    for (const Opener& opener : openers) {
        std::printf("-- %s\n", opener.name);
        again.FocusControl(IDC_PALETTE_GRID);
        opener.press(GetDlgItem(again.window(), IDC_PALETTE_GRID));
        HWND chooser = again.WaitForDialog("Color");
        EXPECT_TRUE(chooser != nullptr);
        const Rgb chosen{1, 2, cell};
        if (chooser) AnswerColourDialog(chooser, chosen);
        again.FocusControl(IDC_TEXT);
        swapped[cell] = chosen;
        EXPECT_PALETTE(Shown(again, &swapped), swapped);
        // The next opener acts on the next cell.
        again.FocusControl(IDC_PALETTE_GRID);
        Keys(again.window(), "Right");
        ++cell;
    }
    // Every button, check box and slider has a tooltip.
    HWND tips = nullptr;
    EnumThreadWindows(again.thread(), FindToolTips, reinterpret_cast<LPARAM>(&tips));
    EXPECT_TRUE(tips != nullptr);
    if (tips) EXPECT_EQ_INT(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 23);
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
}

// ---- Painting ----------------------------------------------------------------------------

// The 60 pixels of a cell's 16 x 16 outline, clockwise from the top-left corner.
std::vector<std::pair<int, int>> FramePixels(int k) {
    const int x0 = 8 + 16 * (k % 32), y0 = 4 + 16 * (k / 32);
    std::vector<std::pair<int, int>> p;
    for (int x = x0; x < x0 + 15; ++x) p.push_back({x, y0});
    for (int y = y0; y < y0 + 15; ++y) p.push_back({x0 + 15, y});
    for (int x = x0 + 15; x > x0; --x) p.push_back({x, y0 + 15});
    for (int y = y0 + 15; y > y0; --y) p.push_back({x0, y});
    return p;
}

struct Screen {
    std::vector<COLORREF> pixels;
    int width;
    Rgb At(int x, int y) const {
        COLORREF c = pixels[static_cast<std::size_t>(y) * width + x];
        return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)};
    }
};

Screen Grab(Program& app, const Palette& expected) {
    Shown(app, &expected);
    RECT client;
    GetClientRect(app.window(), &client);
    return Screen{app.Capture(), client.right};
}

// Checks a cell's frame: dotted (colour and black gaps, both present) or solid black.
void ExpectFrame(const Screen& s, int k, Rgb dotColour, const char* what) {
    int dots = 0, gaps = 0, other = 0;
    for (auto [x, y] : FramePixels(k)) {
        Rgb c = s.At(x, y);
        if (c == dotColour) ++dots;
        else if (c == kBlack) ++gaps;
        else ++other;
    }
    if (other || dots == 0 || (dotColour != kBlack && gaps == 0))
        Fail(__FILE__, __LINE__, Format("cell %d frame (%s): %d dots, %d gaps, %d others", k, what, dots, gaps, other));
}

void ExpectFill(const Screen& s, int k, Rgb colour) {
    const int x0 = 9 + 16 * (k % 32), y0 = 5 + 16 * (k / 32);
    for (int y = y0; y < y0 + 14; ++y)
        for (int x = x0; x < x0 + 14; ++x)
            if (!(s.At(x, y) == colour)) {
                Fail(__FILE__, __LINE__, Format("cell %d pixel (%d, %d) is ", k, x, y) + Describe(s.At(x, y)) +
                                             ", expected " + Describe(colour));
                return;
            }
}

void Painting() {
    const Palette fixture = AsymmetricPalette();
    WriteSettings(fixture, {"BackDrop=128 127 127"});
    Program app;
    if (!app.Start(g_exe)) return;
    Screen s = Grab(app, fixture);
    for (int k : {0, 1, 31, 32, 37, 200, 254, 255}) ExpectFill(s, k, fixture[k]);
    ExpectFrame(s, 0, kWhite, "primary");
    ExpectFrame(s, 255, kGreen, "secondary");
    for (int k : {1, 32, 100, 254}) ExpectFrame(s, k, kBlack, "plain");
    // Strip: outline, then two pixels per position on three rows.
    for (int x = 7; x <= 520; ++x) {
        EXPECT_TRUE(s.At(x, 134) == kBlack);
        EXPECT_TRUE(s.At(x, 138) == kBlack);
    }
    for (int y = 135; y <= 137; ++y) {
        EXPECT_TRUE(s.At(7, y) == kBlack);
        EXPECT_TRUE(s.At(520, y) == kBlack);
        for (int j = 0; j < 256; ++j)
            if (!(s.At(8 + 2 * j, y) == fixture[j]) || !(s.At(9 + 2 * j, y) == fixture[j])) {
                Fail(__FILE__, __LINE__, Format("strip position %d row %d", j, y));
                break;
            }
    }
    EXPECT_TRUE(s.At(521, 136) == kGrey);
    EXPECT_TRUE(s.At(6, 136) == kGrey);
    EXPECT_TRUE(s.At(8, 133) == kGrey);
    // Swatch: white border for a sum of 382, the colour inside.
    const Rgb back{128, 127, 127};
    for (int i = 417; i <= 431; ++i) {
        EXPECT_TRUE(s.At(i, 143) == kWhite && s.At(i, 157) == kWhite);
        EXPECT_TRUE(s.At(417, i - 274) == kWhite && s.At(431, i - 274) == kWhite);
    }
    EXPECT_TRUE(s.At(418, 144) == back && s.At(430, 156) == back && s.At(424, 150) == back);
    EXPECT_TRUE(s.At(416, 150) == kGrey && s.At(432, 150) == kGrey);
    int ink = 0;
    for (int y = 139; y <= 161; ++y)
        for (int x = 435; x <= 504; ++x) ink += !(s.At(x, y) == kGrey);
    EXPECT_TRUE(ink > 20);

    // Selection by clicks: frame corners hit their cell.
    app.Click(8 + 16 * 5, 4);          // cell 5 becomes primary, 0 secondary
    app.Click(23, 19);                 // cell 0 is secondary: nothing
    app.Click(7, 4);                   // beside the grid: nothing
    app.Click(8 + 16 * 40, 3);         // off the grid: nothing
    s = Grab(app, fixture);
    ExpectFrame(s, 5, kWhite, "primary after click");
    ExpectFrame(s, 0, kGreen, "secondary after click");
    ExpectFrame(s, 255, kBlack, "former secondary");
    app.Click(519, 131);               // cell 255
    s = Grab(app, fixture);
    ExpectFrame(s, 255, kWhite, "primary");
    ExpectFrame(s, 5, kGreen, "secondary");
    ExpectFrame(s, 0, kBlack, "dropped");
    app.Click(520, 131);
    app.Click(8, 132);
    s = Grab(app, fixture);
    ExpectFrame(s, 255, kWhite, "unchanged primary");
    // Roll 1: the top-left cell shows entry 1, and entry 255's frame moves one cell on.
    app.Scroll(IDC_ROLL_BAR, SB_THUMBPOSITION, 1);
    Palette rolled(256);
    for (int k = 0; k < 256; ++k) rolled[k] = fixture[(k + 1) % 256];
    s = Grab(app, rolled);
    ExpectFill(s, 0, fixture[1]);
    ExpectFrame(s, 254, kWhite, "rolled primary");
    ExpectFrame(s, 4, kGreen, "rolled secondary");
    // A click on the top-left cell now selects entry 1.
    app.Click(10, 10);
    app.Scroll(IDC_ROLL_BAR, SB_THUMBPOSITION, 0);
    s = Grab(app, fixture);
    ExpectFrame(s, 1, kWhite, "entry 1");
    ExpectFrame(s, 255, kGreen, "entry 255");
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);

    // One more in the colour: a sum of 383 gives a black border.
    WriteSettings(fixture, {"BackDrop=128 128 127"});
    Program dark;
    if (!dark.Start(g_exe)) return;
    s = Grab(dark, fixture);
    EXPECT_TRUE(s.At(417, 143) == kBlack && s.At(431, 157) == kBlack);
    EXPECT_TRUE(s.At(424, 150) == (Rgb{128, 128, 127}));
    dark.Command(IDM_EXIT);
    EXPECT_EQ_INT(dark.WaitForExit(), 0);
}

// ---- Clipboard and preview ---------------------------------------------------------------

std::string Element(Rgb c, const std::string& text, bool lineFeed = false) {
    return std::string("<font") + (lineFeed ? "\n" : " ") + "color=\"#" + Hex(c) + "\">" + text + "</font>";
}

void SetText(Program& app, const std::string& text) {
    // WM_SETTEXT notifies the main window as typing does.
    SendMessageA(GetDlgItem(app.window(), IDC_TEXT), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void Clipboard() {
    const Palette p = AsymmetricPalette();
    WriteSettings(p, {"LastHTML=<b>H&amp;</b> i", "Smooth=0", "HumanReadable=1"});
    Program app;
    if (!app.Start(g_exe)) return;
    SetClipboardText("before");
    app.Command(IDC_COPY_TO_CLIPBOARD);
    // Stepped through positions 0, 1, 2: tags and the entity pass as the writer says.
    const std::string expected = "<b>" + Element(p[0], "H", true) + Element(p[1], "&amp;", true) + "</b>" +
                                 Element(p[2], " ", true) + Element(p[3], "i", true);
    EXPECT_EQ_STR(ClipboardText(), expected);
    EXPECT_EQ_STR(ClipboardUnicodeText(), expected);
    // The host's clipboard gets the same bytes.
    EXPECT_EQ_STR(HostClipboardText(), expected);

    // Options and text changed in the window take effect at the next copy.
    SendMessageA(GetDlgItem(app.window(), IDC_HUMAN_READABLE), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(app.window(), IDC_IGNORE_WHITESPACE), BM_CLICK, 0, 0);
    SendMessageA(GetDlgItem(app.window(), IDC_SMOOTH), BM_CLICK, 0, 0);
    SetText(app, "a b");
    app.Command(IDC_COPY_TO_CLIPBOARD);
    // Smooth over positions 0..255 with two units: the ends of the range.
    EXPECT_EQ_STR(ClipboardText(), Element(p[0], "a") + " " + Element(p[255], "b"));
    // The range follows the selection: cells 10 (secondary) and 12 (primary).
    app.Click(8 + 16 * 10, 10);
    app.Click(8 + 16 * 12, 10);
    SetText(app, "xyz");
    app.Command(IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ_STR(ClipboardText(), Element(p[10], "x") + Element(p[11], "y") + Element(p[12], "z"));
    // Nothing visible: the clipboard keeps what it had.
    SetClipboardText("kept");
    for (const char* text : {"", "<br>", "   "}) {
        SetText(app, text);
        app.Command(IDC_COPY_TO_CLIPBOARD);
        EXPECT_EQ_STR(ClipboardText(), "kept");
    }
    // The edit box keeps at most 2039 characters of a longer text, and copies all of them.
    SendMessageA(GetDlgItem(app.window(), IDC_IGNORE_WHITESPACE), BM_CLICK, 0, 0);
    SetText(app, std::string(2100, 'q'));
    app.Command(IDC_COPY_TO_CLIPBOARD);
    const std::string longFragment = ClipboardText();
    std::size_t elements = 0;
    for (std::size_t at = 0; (at = longFragment.find("</font>", at)) != std::string::npos; at += 7) ++elements;
    EXPECT_EQ_INT(elements, 2039);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

std::string PreviewPage(Rgb back, const std::string& fragment) {
    return "<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n<TITLE>Lumora Temporary HTML View</TITLE>\n</HEAD>\n<BODY BGCOLOR=\"#" + Hex(back) +
           "\">\n" + fragment + "</BODY>\n</HTML>\n";
}

std::vector<std::string> BrowserCalls() {
    std::vector<std::string> calls;
    std::string log = ReadFile(StateFolder() + "\\browser.log");
    for (std::size_t at = 0; at < log.size();) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        if (line.rfind("file://", 0) == 0) line = line.substr(7);
        calls.push_back(line);
        at = end + 1;
    }
    return calls;
}

// The stand-in browser's copy of the page it was given. It copies the page after it logs
// the call, so this waits (a while at most) for the copy to read as expected.
std::string BrowserPage(const std::string& expected) {
    std::string page;
    WaitFor([&] { page = ReadFile(StateFolder() + "\\browser-page.html"); return page == expected; }, 5000);
    return page;
}

void Preview() {
    const Palette p = AsymmetricPalette();
    std::string firstPage;
    for (int run = 0; run < 2; ++run) {
        // The stand-in browser logs its call before it copies the page: the copy of the run
        // before must not be taken for this one's.
        DeleteFileIfAny(StateFolder() + "\\browser.log");
        DeleteFileIfAny(StateFolder() + "\\browser-page.html");
        WriteSettings(p, {"LastHTML=A", "Smooth=0", "BackDrop=0 128 255"});
        Program app;
        if (!app.Start(g_exe)) return;
        // No visible unit: no page, no browser.
        SetText(app, "<p>");
        app.Command(IDC_PREVIEW);
        SetText(app, "A");
        SetClipboardText("untouched");
        app.Command(IDC_PREVIEW);
        std::vector<std::string> calls;
        WaitFor([&] { calls = BrowserCalls(); return calls.size() >= 1; }, 8000);
        EXPECT_EQ_INT(calls.size(), 1);
        if (calls.empty()) return;
        const std::string shown = PreviewPage(Rgb{0, 128, 255}, Element(p[0], "A"));
        EXPECT_EQ_STR(BrowserPage(shown), shown);
        EXPECT_EQ_STR(ClipboardText(), "untouched");
        // The page lies in the user's temporary folder under a name of its own.
        const std::string page = calls[0];
        const std::string name = page.substr(page.rfind('/') + 1);
        EXPECT_TRUE(name.size() > 5 && name.substr(name.size() - 5) == ".html");
        EXPECT_TRUE(FileExists(TempFolder() + name));
        if (run == 0) firstPage = name;
        else EXPECT_TRUE(name != firstPage);
        // A second preview writes the same file again and opens it again.
        SetText(app, "Bc");
        app.Command(IDC_PREVIEW);
        WaitFor([&] { calls = BrowserCalls(); return calls.size() >= 2; }, 8000);
        EXPECT_EQ_INT(calls.size(), 2);
        if (calls.size() == 2) EXPECT_EQ_STR(calls[1], calls[0]);
        EXPECT_EQ_STR(ReadFile(TempFolder() + name),
                      PreviewPage(Rgb{0, 128, 255}, Element(p[0], "B") + Element(p[1], "c")));
        app.Command(IDM_EXIT);
        EXPECT_EQ_INT(app.WaitForExit(), 0);
        EXPECT_TRUE(!FileExists(TempFolder() + name));
    }
}

// ---- Live Preview and rich copy --------------------------------------------------------

HWND WaitForPreview(Program& app, int timeoutMs = 5000) {
    HWND preview = nullptr;
    WaitFor([&] {
        auto found = app.Windows("MirvoLivePreview", "Live Preview");
        if (found.empty()) return false;
        preview = found.front();
        return true;
    }, timeoutMs);
    return preview;
}

struct Extent {
    int count = 0;
    int left = 1 << 30, right = -1;
    int top = 1 << 30, bottom = -1;
};

// Where each colour lies in a captured client area, and how many pixels have none of them.
std::map<std::string, Extent> Find(const std::vector<COLORREF>& pixels, int width,
                                   const std::vector<Rgb>& colours, Rgb back, int* strays) {
    std::map<std::string, Extent> found;
    *strays = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const Rgb c{GetRValue(pixels[i]), GetGValue(pixels[i]), GetBValue(pixels[i])};
        if (c == back) continue;
        bool known = false;
        for (const Rgb& colour : colours) {
            if (!(c == colour)) continue;
            Extent& e = found[Hex(colour)];
            const int x = int(i % std::size_t(width));
            const int y = int(i / std::size_t(width));
            ++e.count;
            e.left = std::min(e.left, x);
            e.right = std::max(e.right, x);
            e.top = std::min(e.top, y);
            e.bottom = std::max(e.bottom, y);
            known = true;
        }
        if (!known) ++*strays;
    }
    return found;
}

void LivePreview() {
    const Palette p = AsymmetricPalette();
    const Rgb back{10, 20, 30};
    WriteSettings(p, {"LastHTML=HM", "Smooth=0", "BackDrop=10 20 30"});
    Program app;
    if (!app.Start(g_exe)) return;
    EXPECT_TRUE(app.Windows("MirvoLivePreview", nullptr).empty());
    app.Command(IDM_LIVE_PREVIEW);
    HWND preview = WaitForPreview(app);
    EXPECT_TRUE(preview != nullptr);
    if (!preview) return;
    EXPECT_TRUE(GetWindow(preview, GW_OWNER) == app.window());
    const LONG style = GetWindowLongA(preview, GWL_STYLE);
    EXPECT_TRUE((style & WS_THICKFRAME) != 0);
    EXPECT_TRUE((style & WS_CHILD) == 0);
    EXPECT_TRUE(app.MenuChecked(IDM_LIVE_PREVIEW));
    // Modeless: the main window still takes commands and keeps the focus for typing.
    EXPECT_TRUE(IsWindowEnabled(app.window()) != FALSE);

    // One coloured word: H in entry 0's colour, then M in entry 1's, nothing else but the
    // background, and no pixel blended between them.
    int width = 0, height = 0;
    std::vector<COLORREF> pixels;
    int strays = 0;
    std::map<std::string, Extent> found;
    WaitFor([&] {
        pixels = app.CaptureClient(preview, &width, &height);
        found = Find(pixels, width, {p[0], p[1]}, back, &strays);
        return found[Hex(p[0])].count > 10 && found[Hex(p[1])].count > 10;
    }, 3000);
    EXPECT_TRUE(width > 100 && height > 50);
    EXPECT_TRUE(found[Hex(p[0])].count > 10);
    EXPECT_TRUE(found[Hex(p[1])].count > 10);
    EXPECT_TRUE(found[Hex(p[0])].right < found[Hex(p[1])].left);
    EXPECT_TRUE(found[Hex(p[0])].left >= 8);
    EXPECT_EQ_INT(strays, 0);
    EXPECT_TRUE(!pixels.empty() && pixels.back() == RGB(back.r, back.g, back.b));

    // A unit beyond ASCII is one glyph: é is e with an accent on top, as wide as e, not the
    // two characters its UTF-8 bytes are in the code page.
    // An empty text first, so that the words before are gone when the new one is read.
    app.SetTextW(IDC_TEXT, "");
    WaitFor([&] {
        pixels = app.CaptureClient(preview, &width, &height);
        found = Find(pixels, width, {p[0], p[1]}, back, &strays);
        return found.empty();
    }, 3000);
    EXPECT_TRUE(found.empty());
    app.SetTextW(IDC_TEXT, "e\xc3\xa9");
    WaitFor([&] {
        pixels = app.CaptureClient(preview, &width, &height);
        found = Find(pixels, width, {p[0], p[1]}, back, &strays);
        return found[Hex(p[0])].count > 10 && found[Hex(p[1])].count > found[Hex(p[0])].count;
    }, 3000);
    const Extent plain = found[Hex(p[0])], accented = found[Hex(p[1])];
    EXPECT_TRUE(plain.count > 10);
    EXPECT_TRUE(accented.count > plain.count);
    EXPECT_TRUE(plain.right < accented.left);
    EXPECT_TRUE(accented.right - accented.left <= plain.right - plain.left + 1);
    EXPECT_TRUE(accented.top < plain.top);
    EXPECT_EQ_INT(accented.bottom, plain.bottom);
    EXPECT_EQ_INT(strays, 0);

    // Typing shows at once; so does a slider dragged while Follow Sliders is off.
    SetText(app, "HMq");
    WaitFor([&] {
        pixels = app.CaptureClient(preview, &width, &height);
        found = Find(pixels, width, {p[0], p[1], p[2]}, back, &strays);
        return found[Hex(p[2])].count > 10;
    }, 3000);
    EXPECT_TRUE(found[Hex(p[2])].count > 10);
    app.Scroll(IDC_WINDOW_BAR, SB_THUMBTRACK, 128);
    const auto mapped = [](Rgb c) { return Rgb{128 * c.r / 255, 128 * c.g / 255, 128 * c.b / 255}; };
    WaitFor([&] {
        pixels = app.CaptureClient(preview, &width, &height);
        found = Find(pixels, width, {mapped(p[0])}, back, &strays);
        return found[Hex(mapped(p[0]))].count > 10;
    }, 3000);
    EXPECT_TRUE(found[Hex(mapped(p[0]))].count > 10);
    app.Scroll(IDC_WINDOW_BAR, SB_THUMBPOSITION, 255);

    // Ctrl+L from the keyboard closes it, Ctrl+L opens it again.
    Keys(app.window(), "ctrl+l");
    EXPECT_TRUE(WaitFor([&] { return app.Windows("MirvoLivePreview", nullptr).empty(); }, 3000));
    EXPECT_TRUE(!app.MenuChecked(IDM_LIVE_PREVIEW));
    Keys(app.window(), "ctrl+l");
    preview = WaitForPreview(app);
    EXPECT_TRUE(preview != nullptr);
    if (!preview) return;

    // Its place and size come back at the next start.
    SetWindowPos(preview, nullptr, 120, 400, 350, 160, SWP_NOZORDER | SWP_NOACTIVATE);
    RECT outer, client;
    GetWindowRect(preview, &outer);
    GetClientRect(preview, &client);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("LivePreview"), "1");
    EXPECT_EQ_STR(ReadSetting("LivePreviewGeometry"),
                  Format("%d %d %d %d", int(outer.left), int(outer.top), int(client.right), int(client.bottom)));
    Program again;
    if (!again.Start(g_exe)) return;
    preview = WaitForPreview(again);
    EXPECT_TRUE(preview != nullptr);
    if (!preview) return;
    RECT outerAgain, clientAgain;
    GetWindowRect(preview, &outerAgain);
    GetClientRect(preview, &clientAgain);
    EXPECT_EQ_INT(outerAgain.left, outer.left);
    EXPECT_EQ_INT(outerAgain.top, outer.top);
    EXPECT_EQ_INT(clientAgain.right, client.right);
    EXPECT_EQ_INT(clientAgain.bottom, client.bottom);
    EXPECT_TRUE(again.MenuChecked(IDM_LIVE_PREVIEW));
    // Closed with its close box, it stays closed.
    SendMessageA(preview, WM_CLOSE, 0, 0);
    EXPECT_TRUE(WaitFor([&] { return again.Windows("MirvoLivePreview", nullptr).empty(); }, 3000));
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("LivePreview"), "0");
}

// The ten digits after "Name:" in the header, or -1.
long long HeaderOffset(const std::string& block, const std::string& name) {
    const std::size_t at = block.find(name + ":");
    if (at == std::string::npos || at + name.size() + 11 > block.size()) return -1;
    const std::string digits = block.substr(at + name.size() + 1, 10);
    if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(digits);
}

void RichCopy() {
    const Palette p = AsymmetricPalette();
    // A Western code page letter, so that the HTML's UTF-8 differs from the text's bytes.
    WriteSettings(p, {"LastHTML=<b>H&amp;</b> \xE9<br>i", "Smooth=0"});
    Program app;
    if (!app.Start(g_exe)) return;
    SetClipboardText("before");
    app.Command(IDM_COPY_RICH_TEXT);
    const UINT htmlFormat = RegisterClipboardFormatA("HTML Format");
    bool present = false;
    const std::string block = ClipboardBytes(htmlFormat, &present);
    EXPECT_TRUE(present);
    // The text and its zero, and not one byte of memory after it.
    EXPECT_EQ_INT(int(ClipboardBlockSize(htmlFormat)), int(block.size() + 1));
    const std::string fragment = "<b>" + Element(p[0], "H") + Element(p[1], "&amp;") + "</b>" +
                                 Element(p[2], " ") + Element(p[3], "\xC3\xA9") + "<br>" + Element(p[4], "i");
    EXPECT_EQ_STR(block.substr(0, 13), "Version:0.9\r\n");
    const long long startHtml = HeaderOffset(block, "StartHTML");
    const long long endHtml = HeaderOffset(block, "EndHTML");
    const long long startFragment = HeaderOffset(block, "StartFragment");
    const long long endFragment = HeaderOffset(block, "EndFragment");
    EXPECT_TRUE(startHtml > 0 && startHtml < startFragment && startFragment <= endFragment &&
                endFragment < endHtml);
    if (startHtml > 0 && startHtml < startFragment && startFragment <= endFragment && endFragment < endHtml) {
        EXPECT_EQ_INT(endHtml, block.size());
        EXPECT_EQ_STR(block.substr(std::size_t(startHtml), 6), "<html>");
        EXPECT_EQ_STR(block.substr(std::size_t(startHtml), std::size_t(startFragment - startHtml)),
                      "<html><body><!--StartFragment-->");
        EXPECT_EQ_STR(block.substr(std::size_t(startFragment), std::size_t(endFragment - startFragment)), fragment);
        EXPECT_EQ_STR(block.substr(std::size_t(endFragment)), "<!--EndFragment--></body></html>");
    }
    // The plain text of the units, lines ending as Windows ends them: as Unicode text, and
    // in the code page for programs that read only that.
    EXPECT_EQ_STR(ClipboardUnicodeText(), "H& \xC3\xA9\r\ni");
    EXPECT_EQ_STR(ClipboardText(), "H& \xE9\r\ni");

    // The host's clipboard offers the HTML to other programs.
    const std::string out = StateFolder() + "\\xclip-html.out";
    DeleteFileIfAny(out);
    RunHost("xclip -o -selection clipboard -t text/html > \"$MIRVO_TEST_STATE/xclip-html.out\"");
    std::string host;
    WaitFor([&] { host = ReadFile(out); return host.find(fragment) != std::string::npos; }, 5000);
    EXPECT_TRUE(host.find(fragment) != std::string::npos);

    // Ctrl+Shift+C does the same; Copy to Clipboard still gives only the plain fragment.
    SetClipboardText("before");
    Keys(app.window(), "ctrl+shift+c");
    EXPECT_TRUE(WaitFor([&] { return ClipboardBytes(htmlFormat) == block; }, 3000));
    app.Command(IDC_COPY_TO_CLIPBOARD);
    ClipboardBytes(htmlFormat, &present);
    EXPECT_TRUE(!present);
    EXPECT_EQ_STR(ClipboardText(), "<b>" + Element(p[0], "H") + Element(p[1], "&amp;") + "</b>" +
                                       Element(p[2], " ") + Element(p[3], "\xE9") + "<br>" + Element(p[4], "i"));
    // A character the code page lacks stays whole in the HTML and the Unicode text.
    const std::string grin = "\xF0\x9F\x98\x80";
    app.SetTextW(IDC_TEXT, "a" + grin);
    app.Command(IDM_COPY_RICH_TEXT);
    const std::string grinBlock = ClipboardBytes(htmlFormat);
    EXPECT_TRUE(grinBlock.find(Element(p[0], "a") + Element(p[1], grin)) != std::string::npos);
    EXPECT_EQ_STR(ClipboardUnicodeText(), "a" + grin);
    // Nothing visible: the clipboard keeps what it had.
    SetClipboardText("kept");
    SetText(app, "<br>");
    app.Command(IDM_COPY_RICH_TEXT);
    EXPECT_EQ_STR(ClipboardText(), "kept");
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

// The output format chosen by keyboard from Options > Output Format, merging from its check
// item: the clipboard gets the format, the preview shows span elements, and both choices
// come back with their marks at the next start.
void OutputFormats() {
    Palette p = AsymmetricPalette();
    p[1] = p[0];  // two units of one colour, so that merging shows
    DeleteFileIfAny(StateFolder() + "\\browser.log");
    WriteSettings(p, {"LastHTML=[b]Hi", "Smooth=0"});
    Program app;
    if (!app.Start(g_exe)) return;
    EXPECT_TRUE(app.MenuChecked(IDM_FORMAT_FONT));
    EXPECT_TRUE(!app.MenuChecked(IDM_FORMAT_BBCODE));
    EXPECT_TRUE(!app.MenuChecked(IDM_MERGE_RUNS));
    Activate(app.window());
    Keys(app.window(), "alt+o o b");
    EXPECT_TRUE(WaitFor([&] { return app.MenuChecked(IDM_FORMAT_BBCODE); }));
    EXPECT_TRUE(!app.MenuChecked(IDM_FORMAT_FONT));
    app.Command(IDC_COPY_TO_CLIPBOARD);
    const std::string open = "[color=#" + Hex(p[0]) + "]";
    EXPECT_EQ_STR(ClipboardText(), "[b]" + open + "H[/color]" + open + "i[/color]");
    app.Command(IDM_MERGE_RUNS);
    EXPECT_TRUE(app.MenuChecked(IDM_MERGE_RUNS));
    app.Command(IDC_COPY_TO_CLIPBOARD);
    EXPECT_EQ_STR(ClipboardText(), "[b]" + open + "Hi[/color]");
    app.Command(IDC_PREVIEW);
    std::vector<std::string> calls;
    WaitFor([&] { calls = BrowserCalls(); return calls.size() >= 1; }, 8000);
    EXPECT_EQ_INT(calls.size(), 1);
    const std::string shown = PreviewPage(Rgb{0, 0, 0}, "[b]<span style=\"color:#" + Hex(p[0]) + "\">Hi</span>");
    EXPECT_EQ_STR(BrowserPage(shown), shown);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("Format"), "bbcode");
    EXPECT_EQ_STR(ReadSetting("Merge"), "1");

    Program again;
    if (!again.Start(g_exe)) return;
    EXPECT_TRUE(again.MenuChecked(IDM_FORMAT_BBCODE));
    EXPECT_TRUE(!again.MenuChecked(IDM_FORMAT_FONT));
    EXPECT_TRUE(again.MenuChecked(IDM_MERGE_RUNS));
    char caption[64];
    GetWindowTextA(again.window(), caption, sizeof caption);
    EXPECT_EQ_STR(caption, "Tintforge");
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
}

// ---- Colour chooser ----------------------------------------------------------------------

void ColourChooser() {
    const Palette p = AsymmetricPalette();
    WriteSettings(p, {"BackDrop=10 20 30"});
    Program app;
    if (!app.Start(g_exe)) return;
    Palette expected = p;
    // Right click on cell 40: it is selected, and the chooser opens for it on release.
    app.RightPress(8 + 16 * 8, 4 + 16 * 1 + 3);
    app.RightRelease(8 + 16 * 8, 4 + 16 * 1 + 3);
    HWND chooser = app.WaitForDialog("Color");
    EXPECT_TRUE(chooser != nullptr);
    if (!chooser) return;
    AnswerColourDialog(chooser, Rgb{12, 34, 56});
    WaitFor([&] { return app.Dialogs("Color").empty(); });
    expected[40] = Rgb{12, 34, 56};
    EXPECT_PALETTE(Shown(app, &expected), expected);
    Screen s = Grab(app, expected);
    ExpectFrame(s, 40, kWhite, "right-clicked cell");
    // Accepting was one step.
    app.Command(IDC_UNDO);
    EXPECT_PALETTE(Shown(app, &p), p);
    app.Command(IDM_REDO);
    EXPECT_PALETTE(Shown(app, &expected), expected);

    // Cancel changes nothing; pressed on cell 41, released on the swatch: still cell 41.
    app.RightPress(8 + 16 * 9 + 15, 4 + 16 + 15);
    app.RightRelease(425, 150);
    chooser = app.WaitForDialog("Color");
    EXPECT_TRUE(chooser != nullptr);
    if (chooser) PressButton(chooser, IDCANCEL);
    WaitFor([&] { return app.Dialogs("Color").empty(); });
    EXPECT_PALETTE(Shown(app), expected);

    // Pressed beside the grid: the release decides. The swatch area reaches (432, 158).
    struct Release {
        int x, y;
        bool opens;
    };
    for (Release r : {Release{433, 150, false}, Release{425, 159, false}, Release{432, 158, true}}) {
        app.RightPress(4, 150);
        app.RightRelease(r.x, r.y);
        DWORD_PTR ignored;
        SendMessageTimeoutA(app.window(), WM_NULL, 0, 0, SMTO_BLOCK, 5000, &ignored);
        chooser = r.opens ? app.WaitForDialog("Color") : nullptr;
        if (!r.opens) EXPECT_TRUE(app.Dialogs("Color").empty());
        else EXPECT_TRUE(chooser != nullptr);
    }
    if (chooser) AnswerColourDialog(chooser, Rgb{250, 100, 50});
    WaitFor([&] { return app.Dialogs("Color").empty(); });
    app.Paint();
    WaitFor([&] { return app.Pixel(424, 150) == (Rgb{250, 100, 50}); }, 3000);
    EXPECT_TRUE(app.Pixel(424, 150) == (Rgb{250, 100, 50}));
    EXPECT_TRUE(app.Pixel(417, 143) == kBlack);

    // With a display mapping the entry still takes exactly the chosen colour.
    app.Scroll(IDC_WINDOW_BAR, SB_THUMBPOSITION, 100);
    app.RightPress(8 + 16 * 2, 10);
    app.RightRelease(8 + 16 * 2, 10);
    chooser = app.WaitForDialog("Color");
    if (chooser) AnswerColourDialog(chooser, Rgb{200, 150, 99});
    WaitFor([&] { return app.Dialogs("Color").empty(); });
    expected[2] = Rgb{200, 150, 99};
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_PALETTE(PaletteFromSettings(), expected);
    EXPECT_EQ_STR(ReadSetting("BackDrop"), "250 100 50");
}

// ---- File dialogs and recent palettes ----------------------------------------------------

std::string PaletteBytes(const Palette& p) {
    std::string bytes;
    for (Rgb c : p) bytes += {char(c.r), char(c.g), char(c.b)};
    return bytes;
}

// The open file dialog of the program (the one with a name field), or null.
HWND FileDialog(Program& app, const char* caption) {
    for (HWND d : app.Dialogs(caption))
        if (GetDlgItem(d, 0x47c)) return d;
    return nullptr;
}

HWND WaitForFileDialog(Program& app, const char* caption) {
    HWND dialog = nullptr;
    WaitFor([&] { return (dialog = FileDialog(app, caption)) != nullptr; }, 8000);
    if (!dialog) Fail(__FILE__, __LINE__, std::string("no dialog ") + caption);
    return dialog;
}

// A message box owned by this window, or null.
HWND WaitForMessageBox(Program& app, HWND owner, int timeoutMs = 8000) {
    HWND box = nullptr;
    WaitFor([&] {
        for (HWND d : app.Dialogs(nullptr))
            if (GetWindow(d, GW_OWNER) == owner && !GetDlgItem(d, 0x47c)) box = d;
        return box != nullptr;
    }, timeoutMs);
    return box;
}

std::string MessageText(HWND box) {
    char text[1024] = "";
    GetDlgItemTextA(box, 0xffff, text, sizeof text);
    return text;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A Preview that cannot write its page or find a program for it says so, naming the page.
void PreviewFailures() {
    WriteSettings(AsymmetricPalette(), {"LastHTML=A"});
    DeleteFileIfAny(StateFolder() + "\\browser.log");
    Program app;
    if (!app.Start(g_exe)) return;
    RunHost("wine reg delete 'HKCR\\.html' /f >/dev/null 2>&1");
    app.PostCommand(IDC_PREVIEW);
    HWND box = WaitForMessageBox(app, app.window());
    EXPECT_TRUE(box != nullptr);
    std::string page;
    if (box) {
        char caption[64] = "";
        GetWindowTextA(box, caption, sizeof caption);
        EXPECT_EQ_STR(caption, "Preview");
        const std::string text = MessageText(box);
        EXPECT_TRUE(Contains(text, "The preview page could not be opened:"));
        EXPECT_TRUE(Contains(text, "No program is registered for HTML pages."));
        const std::size_t start = text.find('\n') + 1;
        page = text.substr(start, text.find('\n', start) - start);
        EXPECT_TRUE(FileExists(page));
        PressButton(box, IDOK);
        WaitFor([&] { return app.Dialogs(nullptr).empty(); }, 3000);
    }
    RunHost("wine reg add 'HKCR\\.html' /ve /d htmlfile /f >/dev/null 2>&1");
    // With the program back, the same page opens and nothing is said.
    app.Command(IDC_PREVIEW);
    EXPECT_TRUE(WaitFor([&] { return !BrowserCalls().empty(); }, 8000));
    EXPECT_TRUE(app.Dialogs(nullptr).empty());

    // A page that cannot be rewritten is named with the reason. A folder in its place stops
    // the write whoever runs the test (a read-only file would not stop root).
    if (!page.empty()) {
        DeleteFileA(page.c_str());
        EXPECT_TRUE(CreateDirectoryA(page.c_str(), nullptr) != FALSE);
        app.PostCommand(IDC_PREVIEW);
        box = WaitForMessageBox(app, app.window());
        EXPECT_TRUE(box != nullptr);
        if (box) {
            const std::string text = MessageText(box);
            const std::string head = "The preview page could not be written:\n" + page + "\n";
            EXPECT_EQ_STR(text.substr(0, head.size()), head);
            EXPECT_TRUE(text.size() > head.size());  // the reason
            PressButton(box, IDOK);
            WaitFor([&] { return app.Dialogs(nullptr).empty(); }, 3000);
        }
        RemoveDirectoryA(page.c_str());
    }
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

// Chooses a palette file in the Load or Save dialog; answers the overwrite question when one
// comes with `replace`. Returns once the dialog has gone.
void ChooseFile(Program& app, int command, const std::string& path, int replace = 0) {
    const char* caption = command == IDM_SAVE_PALETTE ? "Save Palette" : "Open Palette";
    app.PostCommand(command);
    HWND dialog = WaitForFileDialog(app, caption);
    if (!dialog) return;
    AnswerFileDialog(dialog, path);
    if (replace) {
        HWND question = WaitForMessageBox(app, dialog);
        if (!question) {
            Fail(__FILE__, __LINE__, "no question before replacing " + path);
        } else {
            PressButton(question, replace);
            WaitFor([&] { return !IsWindow(question); });
        }
        if (replace == IDNO) PressButton(dialog, IDCANCEL);
    }
    if (!WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 8000))
        Fail(__FILE__, __LINE__, "the file dialog stayed open for " + path);
}

// The version resource, as Explorer's properties read it: the numbers and the text of
// project(VERSION), and who made it; and the icon at every size.
void VersionResource() {
    const std::wstring exe = Wide(WindowsPath(g_exe));
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(exe.c_str(), &ignored);
    EXPECT_TRUE(size > 0);
    if (size == 0) return;
    std::vector<char> data(size);
    EXPECT_TRUE(GetFileVersionInfoW(exe.c_str(), 0, size, data.data()));
    void* value = nullptr;
    UINT length = 0;
    if (VerQueryValueW(data.data(), L"\\", &value, &length) && length >= sizeof(VS_FIXEDFILEINFO)) {
        const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        int major = 0, minor = 0;
        std::sscanf(MIRVO_VERSION, "%d.%d", &major, &minor);
        EXPECT_EQ_INT(HIWORD(fixed->dwFileVersionMS), major);
        EXPECT_EQ_INT(LOWORD(fixed->dwFileVersionMS), minor);
        EXPECT_EQ_INT(fixed->dwFileType, VFT_APP);
    } else {
        Fail(__FILE__, __LINE__, "no fixed version information");
    }
    auto text = [&](const wchar_t* name) {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        void* found = nullptr;
        UINT units = 0;
        if (!VerQueryValueW(data.data(), key.c_str(), &found, &units) || !found) return std::string();
        return Utf8(static_cast<const wchar_t*>(found));
    };
    EXPECT_EQ_STR(text(L"ProductVersion"), MIRVO_VERSION);
    EXPECT_EQ_STR(text(L"FileVersion"), MIRVO_VERSION);
    EXPECT_EQ_STR(text(L"CompanyName"), "the Mirvo authors");
    EXPECT_EQ_STR(text(L"OriginalFilename"), "mirvo.exe");

    // The icon comes out of the exe at each size it holds, in colour with alpha.
    HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_TRUE(module != nullptr);
    if (!module) return;
    for (int side : {16, 24, 32, 48, 256}) {
        HICON icon = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(IDI_MIRVO), IMAGE_ICON,
                                                   side, side, 0));
        ICONINFO info{};
        BITMAP colour{};
        if (!icon || !GetIconInfo(icon, &info) || !GetObjectW(info.hbmColor, sizeof colour, &colour)) {
            Fail(__FILE__, __LINE__, Format("no icon of %d pixels", side));
            continue;
        }
        EXPECT_EQ_INT(colour.bmWidth, side);
        EXPECT_EQ_INT(colour.bmHeight, side);
        EXPECT_EQ_INT(colour.bmBitsPixel, 32);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
    FreeLibrary(module);
}

// `mirvo.exe FILE` and a file dropped on the window read the palette as one step and put the
// file first in the recent list; a file that is not there is said, and changes nothing.
void CommandLineFile() {
    const Palette p = AsymmetricPalette();
    const std::string folder = StateFolder() + "\\palettes";
    CreateDirectoryA(folder.c_str(), nullptr);
    Palette named = Inverted(p);
    WriteFile(folder + "\\named.tfp", PaletteBytes(named));
    WriteSettings(p, {});
    {
        Program app;
        if (!app.Start(g_exe, "\"" + folder + "\\named.tfp\"")) return;
        EXPECT_PALETTE(Shown(app, &named), named);
        std::vector<std::string> menu = BaseFileMenu();
        menu.push_back("6809:named.tfp");
        EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));
        app.Command(IDC_UNDO);
        EXPECT_PALETTE(Shown(app, &p), p);
        // A file dropped on the window loads as one step, too, and heads the list.
        Palette dropped = p;
        for (int i = 0; i < 256; i += 2) dropped[i] = Rgb{255 - i, i, 7};
        WriteFile(folder + "\\dropped.tfp", PaletteBytes(dropped));
        app.DropFile(folder + "\\dropped.tfp");
        EXPECT_PALETTE(Shown(app, &dropped), dropped);
        menu = BaseFileMenu();
        menu.push_back("6809:dropped.tfp");
        menu.push_back("6810:named.tfp");
        EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));
        app.Command(IDC_UNDO);
        EXPECT_PALETTE(Shown(app, &p), p);
        app.Command(IDM_EXIT);
        EXPECT_EQ_INT(app.WaitForExit(), 0);
    }
    WriteSettings(p, {});
    Program app;
    if (!app.Start(g_exe, "\"" + folder + "\\missing.tfp\"")) return;
    HWND box = app.WaitForDialog("Load Palette");
    EXPECT_TRUE(box != nullptr);
    if (box) {
        if (MessageText(box).find("missing.tfp") == std::string::npos)
            Fail(__FILE__, __LINE__, "a message without the file's name: " + MessageText(box));
        // Owned by the main window and centred on it.
        EXPECT_TRUE(GetWindow(box, GW_OWNER) == app.window());
        RECT main, self;
        GetWindowRect(app.window(), &main);
        GetWindowRect(box, &self);
        EXPECT_TRUE(std::abs((main.left + main.right) - (self.left + self.right)) <= 2);
        EXPECT_TRUE(std::abs((main.top + main.bottom) - (self.top + self.bottom)) <= 2);
        PressButton(box, IDOK);
    }
    EXPECT_PALETTE(Shown(app, &p), p);
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(BaseFileMenu()));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

void FileDialogs() {
    const Palette p = AsymmetricPalette();
    const std::string folder = StateFolder() + "\\palettes";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"new.tfp", "other.tfp", "locked.tfp"}) DeleteFileIfAny(folder + "\\" + name);
    WriteSettings(p, {});
    Palette other = Inverted(p);
    for (int i = 0; i < 256; i += 3) other[i] = Rgb{i, 0, 255 - i};
    WriteFile(folder + "\\other.tfp", PaletteBytes(other));
    auto fileIs = [&](const char* name, const std::string& bytes) {
        return WaitFor([&] { return ReadFile(folder + "\\" + name) == bytes; }, 5000);
    };

    Program app;
    if (!app.Start(g_exe)) return;
    // Save under a new name: no question, the file appears, and it heads the recent list.
    ChooseFile(app, IDM_SAVE_PALETTE, folder + "\\new.tfp");
    EXPECT_TRUE(fileIs("new.tfp", PaletteBytes(p)));
    std::vector<std::string> menu = BaseFileMenu();
    menu.push_back("6809:new.tfp");
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));

    // Load: the palette comes from the file and the file becomes first.
    ChooseFile(app, IDM_LOAD_PALETTE, folder + "\\other.tfp");
    EXPECT_PALETTE(Shown(app, &other), other);
    menu = BaseFileMenu();
    menu.push_back("6809:other.tfp");
    menu.push_back("6810:new.tfp");
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));
    // The palette read was one step.
    app.Command(IDC_UNDO);
    EXPECT_PALETTE(Shown(app, &p), p);
    app.Command(IDM_REDO);
    EXPECT_PALETTE(Shown(app, &other), other);

    // Saving over an existing file asks first: No keeps the file, Yes replaces it.
    ChooseFile(app, IDM_SAVE_PALETTE, folder + "\\new.tfp", IDNO);
    EXPECT_EQ_STR(ReadFile(folder + "\\new.tfp"), PaletteBytes(p));
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));
    ChooseFile(app, IDM_SAVE_PALETTE, folder + "\\new.tfp", IDYES);
    EXPECT_TRUE(fileIs("new.tfp", PaletteBytes(other)));
    menu = BaseFileMenu();
    menu.push_back("6809:new.tfp");
    menu.push_back("6810:other.tfp");
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));

    // A save that fails says so, naming the file; the old file stays whole. The file is held
    // open, unshared, so that nothing may replace it.
    WriteFile(folder + "\\locked.tfp", "old");
    HANDLE held = CreateFileA((folder + "\\locked.tfp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_TRUE(held != INVALID_HANDLE_VALUE);
    ChooseFile(app, IDM_SAVE_PALETTE, folder + "\\locked.tfp", IDYES);
    HWND message = WaitForMessageBox(app, app.window());
    EXPECT_TRUE(message != nullptr);
    if (message) {
        const std::string text = MessageText(message);
        if (text.find("locked.tfp") == std::string::npos) Fail(__FILE__, __LINE__, "message without the name: " + text);
        PressButton(message, IDOK);
        WaitFor([&] { return !IsWindow(message); });
    }
    CloseHandle(held);
    EXPECT_EQ_STR(ReadFile(folder + "\\locked.tfp"), "old");
    menu = BaseFileMenu();
    menu.push_back("6809:locked.tfp");
    menu.push_back("6810:new.tfp");
    menu.push_back("6811:other.tfp");
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));

    // Cancel leaves everything as it was.
    app.PostCommand(IDM_SAVE_PALETTE);
    if (HWND dialog = WaitForFileDialog(app, "Save Palette")) {
        PressButton(dialog, IDCANCEL);
        WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
    }
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("MRF_Name00"), "locked.tfp");
    EXPECT_EQ_STR(ReadSetting("MRF_Path00"), folder + "\\");
    EXPECT_EQ_STR(ReadSetting("PalettePath"), folder + "\\");

    // The recent list comes back after a restart, and choosing an entry reads it again and
    // moves it first.
    Program again;
    if (!again.Start(g_exe)) return;
    EXPECT_EQ_STR(Join(again.FileMenuItems()), Join(menu));
    again.Command(IDM_RECENT_FIRST + 2);
    EXPECT_PALETTE(Shown(again, &other), other);
    menu = BaseFileMenu();
    menu.push_back("6809:other.tfp");
    menu.push_back("6810:locked.tfp");
    menu.push_back("6811:new.tfp");
    EXPECT_EQ_STR(Join(again.FileMenuItems()), Join(menu));
    // The next dialog starts in the folder of the last palette file.
    again.PostCommand(IDM_LOAD_PALETTE);
    if (HWND dialog = WaitForFileDialog(again, "Open Palette")) {
        char shown[MAX_PATH] = "";
        GetDlgItemTextA(dialog, 0x471, shown, sizeof shown);  // the folder box
        EXPECT_EQ_STR(shown, "palettes");
        PressButton(dialog, IDCANCEL);
        WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); });
    }
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
}

// ---- Information dialogs -----------------------------------------------------------------

std::string ItemText(HWND dialog, int id) {
    char text[512] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

bool EndsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

void InfoDialogs() {
    WriteSettings(AsymmetricPalette(), {});
    Program app;
    if (!app.Start(g_exe)) return;
    app.Command(IDM_ABOUT);
    app.Command(IDM_ABOUT);
    app.Command(IDM_QUICK_HELP);
    app.Command(IDM_QUICK_HELP);
    EXPECT_TRUE(WaitFor([&] { return app.Dialogs("About...").size() == 2 && app.Dialogs("Quick Help").size() == 2; }));
    // They open over the grid; aside, they leave it to be read back.
    int shift = 0;
    for (const char* caption : {"About...", "Quick Help"})
        for (HWND d : app.Dialogs(caption)) {
            SetWindowPos(d, nullptr, 560 + shift, 40 + shift, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            shift += 30;
        }
    for (HWND about : app.Dialogs("About...")) {
        EXPECT_TRUE(EndsWith(ItemText(about, IDC_ADDRESS), "/mirvo_updates.html"));
        EXPECT_EQ_STR(ItemText(about, IDC_VERSION), " Version 1.10 ");
        EXPECT_EQ_STR(ItemText(about, IDC_LICENCE), "MIT licence; notices in LICENSE.txt");
        EXPECT_EQ_STR(ItemText(about, IDC_UPDATES_LABEL), "For free updates, visit:");
        EXPECT_TRUE(GetWindowLongA(GetDlgItem(about, IDC_ADDRESS), GWL_STYLE) & ES_READONLY);
        EXPECT_TRUE(GetWindow(about, GW_OWNER) == app.window());
    }
    for (HWND help : app.Dialogs("Quick Help"))
        EXPECT_TRUE(EndsWith(ItemText(help, IDC_ADDRESS), "/mirvo_help.html"));

    // Each way of closing ends one dialog and leaves the others working.
    struct Way {
        const char* caption;
        const char* name;
        std::function<void(HWND)> close;
    };
    const Way ways[] = {
        {"About...", "OK button", [](HWND d) { PressButton(d, IDOK); }},
        {"Quick Help", "close box", [](HWND d) { PostMessageA(d, WM_CLOSE, 0, 0); }},
        {"About...", "Esc", [](HWND d) { Keys(d, "Escape"); }},
        {"Quick Help", "Enter", [](HWND d) { Keys(d, "Return"); }},
    };
    for (const Way& way : ways) {
        std::printf("-- closing %s by %s\n", way.caption, way.name);
        const std::size_t before = app.Dialogs(way.caption).size();
        way.close(app.Dialogs(way.caption).front());
        if (!WaitFor([&] { return app.Dialogs(way.caption).size() == before - 1; }))
            Fail(__FILE__, __LINE__, std::string("not closed by ") + way.name);
        // The main window goes on working meanwhile.
        const Palette inverted = Inverted(Shown(app));
        app.Command(IDC_NEGATIVE);
        EXPECT_PALETTE(Shown(app, &inverted), inverted);
    }
    // A command with id 2 (Cancel) closes too.
    app.Command(IDM_ABOUT);
    EXPECT_TRUE(WaitFor([&] { return app.Dialogs("About...").size() == 1; }));
    PressButton(app.Dialogs("About...").front(), IDCANCEL);
    EXPECT_TRUE(WaitFor([&] { return app.Dialogs("About...").empty(); }));
    // Dialogs still open go with the main window.
    app.Command(IDM_QUICK_HELP);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

// ---- Presets, perceptual spread and palette formats ---------------------------------------

// FNV-1a over the palette's bytes, as the Linux engine tests take it: the same figures on
// both builds mean the same palettes bit for bit.
std::uint32_t Fingerprint(const Palette& p) {
    std::uint32_t hash = 2166136261u;
    for (const Rgb& c : p)
        for (int channel : {c.r, c.g, c.b}) hash = (hash ^ std::uint32_t(channel)) * 16777619u;
    return hash;
}

// The items of the file dialog's type list.
std::vector<std::string> FileTypes(HWND dialog) {
    std::vector<std::string> types;
    HWND combo = GetDlgItem(dialog, 0x470);
    const int count = static_cast<int>(SendMessageA(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        // The dialog's combo box is a Unicode window: asked across processes in ANSI it
        // answers with wide text.
        wchar_t wide[256] = L"";
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(wide));
        char text[512] = "";
        WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        types.push_back(text);
    }
    return types;
}

void Presets() {
    const Palette p = AsymmetricPalette();
    WriteSettings(p, {"Primary=3", "Secondary=40"});
    Program app;
    if (!app.Start(g_exe)) return;
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(BaseFileMenu()));
    EXPECT_TRUE(!app.MenuChecked(IDM_PERCEPTUAL_SPREAD));

    struct Step {
        bool perceptual;
        int preset;
        std::uint32_t fingerprint;  // the engine tests pin the same
    };
    const Step steps[] = {
        {false, 0, 2102886055u},  // rainbow
        {true, 2, 3144705492u},   // ocean in OKLab
        {true, 1, 3434933653u},   // sunset in OKLab
    };
    Palette previous = p;
    for (const Step& step : steps) {
        if (app.MenuChecked(IDM_PERCEPTUAL_SPREAD) != step.perceptual) app.Command(IDM_PERCEPTUAL_SPREAD);
        EXPECT_TRUE(app.MenuChecked(IDM_PERCEPTUAL_SPREAD) == step.perceptual);
        app.Command(IDM_PRESET_FIRST + step.preset);
        Palette shown;
        WaitFor([&] { shown = Shown(app); return Fingerprint(shown) == step.fingerprint; }, 3000);
        EXPECT_EQ_INT(static_cast<long long>(Fingerprint(shown)), static_cast<long long>(step.fingerprint));
        // The preset was one step: Undo shows the palette before it, Redo again the preset.
        app.Command(IDC_UNDO);
        EXPECT_PALETTE(Shown(app, &previous), previous);
        app.Command(IDM_REDO);
        EXPECT_PALETTE(Shown(app, &shown), shown);
        previous = shown;
    }
    // Random is the first random fill, the one under the rainbow of a first run.
    app.Command(IDM_PRESET_FIRST + 8);
    const Palette random = Shown(app);
    EXPECT_EQ_INT(random[0].b, 2);
    EXPECT_EQ_INT(random[255].r, 176);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSetting("PerceptualSpread"), "1");
    EXPECT_EQ_STR(ReadSetting("Primary"), "3");
    EXPECT_EQ_STR(ReadSetting("Secondary"), "40");

    // After a restart the flag and the range are back.
    Program again;
    if (!again.Start(g_exe)) return;
    EXPECT_TRUE(again.MenuChecked(IDM_PERCEPTUAL_SPREAD));
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
}

void PaletteFormats() {
    const Palette p = AsymmetricPalette();
    const std::string folder = StateFolder() + "\\formats";
    CreateDirectoryA(folder.c_str(), nullptr);
    for (const char* name : {"typed.gpl", "chosen.hex", "chosen.tfp", "bad.hex", "three.gpl"}) DeleteFileIfAny(folder + "\\" + name);
    WriteSettings(p, {});
    Program app;
    if (!app.Start(g_exe)) return;

    // Every format is a type of its own in the Save dialog.
    app.PostCommand(IDM_SAVE_PALETTE);
    if (HWND dialog = WaitForFileDialog(app, "Save Palette")) {
        const std::vector<std::string> types = FileTypes(dialog);
        EXPECT_EQ_STR(Join(types),
                      "Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex) | Mirvo Palettes (*.tfp) | "
                      "Adobe Color Tables (*.act) | GIMP Palettes (*.gpl) | JASC Palettes (*.pal) | "
                      "Hex Lists (*.hex) | All Files (*.*)");
        // A name typed with an extension is written in that extension's format.
        AnswerFileDialog(dialog, folder + "\\typed.gpl");
        WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 8000);
    }
    EXPECT_TRUE(WaitFor([&] { return ReadFile(folder + "\\typed.gpl").rfind("GIMP Palette\nName: typed\n", 0) == 0; }, 5000));

    // A plain name with the hex type chosen becomes a hex list.
    app.PostCommand(IDM_SAVE_PALETTE);
    if (HWND dialog = WaitForFileDialog(app, "Save Palette")) {
        HWND combo = GetDlgItem(dialog, 0x470);
        SendMessageA(combo, CB_SETCURSEL, 5, 0);
        // The dialog takes the type over when the list reports the choice as made.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(0x470, CBN_SELENDOK), reinterpret_cast<LPARAM>(combo));
        AnswerFileDialog(dialog, folder + "\\chosen");
        WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, 8000);
    }
    std::string hex;
    WaitFor([&] { return (hex = ReadFile(folder + "\\chosen.hex")).size() == 256 * 7; }, 5000);
    EXPECT_EQ_STR(hex.substr(0, 14), Hex(p[0]) + "\n" + Hex(p[1]) + "\n");

    // A malformed file from elsewhere: a message with its name, line and reason, and the
    // palette stays.
    WriteFile(folder + "\\bad.hex", "0011ff\nnot a colour\n");
    ChooseFile(app, IDM_LOAD_PALETTE, folder + "\\bad.hex");
    HWND message = WaitForMessageBox(app, app.window());
    EXPECT_TRUE(message != nullptr);
    if (message) {
        const std::string text = MessageText(message);
        if (text.find("bad.hex") == std::string::npos || text.find("Line 2: expected six hex digits") == std::string::npos)
            Fail(__FILE__, __LINE__, "message without the file or the line: " + text);
        PressButton(message, IDOK);
        WaitFor([&] { return !IsWindow(message); });
    }
    EXPECT_PALETTE(Shown(app, &p), p);

    // A palette of a few colours becomes stops.
    WriteFile(folder + "\\three.gpl", "GIMP Palette\n255 0 0\n0 0 255\n0 255 0\n");
    ChooseFile(app, IDM_LOAD_PALETTE, folder + "\\three.gpl");
    const Palette stops = Shown(app);
    EXPECT_EQ_STR(Hex(stops[0]) + " " + Hex(stops[128]) + " " + Hex(stops[255]), "ff0000 0000ff 00ff00");
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}


// ---- Text beyond ASCII -------------------------------------------------------------------

const std::string kAccent = "\xc3\xa9";                                  // é
const std::string kEmoji = "\xf0\x9f\x98\x80";                           // U+1F600
const std::string kThumbMedium = "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd";     // thumbs up, skin tone
const std::string kFlag = "\xf0\x9f\x87\xab\xf0\x9f\x87\xb7";            // two regional letters

std::string Repeat(const std::string& piece, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += piece;
    return s;
}

// Puts the keyboard focus in the edit box with its whole text selected, then pastes with the
// keyboard, as the user does.
void PasteIntoEditBox(Program& app, const std::string& utf8, bool selectAll = true) {
    SetClipboardUnicodeText(utf8);
    app.FocusControl(IDC_TEXT);
    if (selectAll) SendMessageW(GetDlgItem(app.window(), IDC_TEXT), EM_SETSEL, 0, -1);
    const std::wstring before = app.ControlTextW(IDC_TEXT);
    Keys(app.window(), "ctrl+v");
    WaitFor([&] { return app.ControlTextW(IDC_TEXT) != before; }, 3000);
}

void UnicodeText() {
    const Palette p = AsymmetricPalette();
    const std::string text = "a" + kAccent + kEmoji + "b";
    WriteSettings(p, {"LastHTML=" + text, "Smooth=0", "BackDrop=0 128 255"});
    Program app;
    if (!app.Start(g_exe)) return;
    // The box shows every character, and the engine takes each as one unit.
    EXPECT_EQ_STR(Utf8(app.ControlTextW(IDC_TEXT)), text);
    app.Command(IDC_COPY_TO_CLIPBOARD);
    const std::string fragment =
        Element(p[0], "a") + Element(p[1], kAccent) + Element(p[2], kEmoji) + Element(p[3], "b");
    EXPECT_EQ_STR(ClipboardUnicodeText(), fragment);
    // The same text in the code page for older programs; what it lacks becomes '?'.
    EXPECT_EQ_STR(ClipboardText(), Ansi(fragment));
    EXPECT_TRUE(ClipboardText().find('?') != std::string::npos);
    EXPECT_EQ_STR(HostClipboardText(), fragment);

    // The preview page is UTF-8 and says so.
    app.SetTextW(IDC_TEXT, kAccent);
    app.Command(IDC_PREVIEW);
    const std::string expectedPage = PreviewPage(Rgb{0, 128, 255}, Element(p[0], kAccent));
    std::string page;
    WaitFor([&] { page = ReadFile(StateFolder() + "\\browser-page.html"); return page == expectedPage; }, 8000);
    EXPECT_EQ_STR(page, expectedPage);

    // A paste keeps every character and puts each line break in as one blank.
    PasteIntoEditBox(app, "x" + kAccent + "\n" + kThumbMedium + "\r\n" + kFlag + "\ry");
    const std::string flat = "x" + kAccent + " " + kThumbMedium + " " + kFlag + " y";
    EXPECT_EQ_STR(Utf8(app.ControlTextW(IDC_TEXT)), flat);
    // The paste goes in at the cursor, and the text after it stays.
    app.SetTextW(IDC_TEXT, "[]");
    SendMessageW(GetDlgItem(app.window(), IDC_TEXT), EM_SETSEL, 1, 1);
    PasteIntoEditBox(app, "1\r\n2", false);
    EXPECT_EQ_STR(Utf8(app.ControlTextW(IDC_TEXT)), "[1 2]");
    PasteIntoEditBox(app, flat);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    // Saved as UTF-8, line breaks and all as the box showed them.
    EXPECT_EQ_STR(ReadSettingBytes("LastHTML"), flat);

    // An older program's file in the code page keeps its letters, and is saved back as UTF-8.
    const std::string legacyText = "caf\xe9 \x80", legacyFolder = "Z:\\tmp\\caf\xe9\\";
    WriteSettings(p, {"LastHTML=" + legacyText, "PalettePath=" + legacyFolder});
    Program old;
    if (!old.Start(g_exe)) return;
    EXPECT_EQ_STR(Utf8(old.ControlTextW(IDC_TEXT)), AnsiToUtf8(legacyText));
    old.Command(IDM_EXIT);
    EXPECT_EQ_INT(old.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSettingBytes("LastHTML"), AnsiToUtf8(legacyText));
    EXPECT_EQ_STR(ReadSettingBytes("PalettePath"), AnsiToUtf8(legacyFolder));
}

// The limit is 2039 characters (code points) as on the Linux desktop, kept by the box itself,
// so that it never shows text that will not be used.
void TextLimit() {
    WriteSettings(AsymmetricPalette(), {"IgnoreSpaces=0"});
    Program app;
    if (!app.Start(g_exe)) return;
    struct Row {
        const char* name;
        std::string text;
        bool paste;
        std::string kept;
    };
    const Row rows[] = {
        {"2100 emoji set", Repeat(kEmoji, 2100), false, Repeat(kEmoji, 2039)},
        {"2500 accents set", Repeat(kAccent, 2500), false, Repeat(kAccent, 2039)},
        {"5000 letters set", std::string(5000, 's'), false, std::string(2039, 's')},
        {"5000 letters pasted", std::string(5000, 'p'), true, std::string(2039, 'p')},
        {"2100 emoji pasted", Repeat(kEmoji, 2100), true, Repeat(kEmoji, 2039)},
        // The cut never splits a character: one place left takes the letter, not the emoji.
        {"one place left", std::string(2038, 'a') + kEmoji + kEmoji, false, std::string(2038, 'a') + kEmoji},
    };
    for (const Row& row : rows) {
        std::printf("-- %s\n", row.name);
        app.SetTextW(IDC_TEXT, "");
        if (row.paste) PasteIntoEditBox(app, row.text);
        else app.SetTextW(IDC_TEXT, row.text);
        const std::wstring shown = app.ControlTextW(IDC_TEXT);
        EXPECT_EQ_INT(CodePoints(shown), 2039);
        EXPECT_TRUE(Utf8(shown) == row.kept);
        app.Command(IDC_COPY_TO_CLIPBOARD);
        const std::string fragment = ClipboardUnicodeText();
        std::size_t elements = 0;
        for (std::size_t at = 0; (at = fragment.find("</font>", at)) != std::string::npos; at += 7) ++elements;
        EXPECT_EQ_INT(elements, 2039);
    }
    // A full box takes no more keys.
    app.SetTextW(IDC_TEXT, std::string(2039, 'f'));
    app.FocusControl(IDC_TEXT);
    SendMessageW(GetDlgItem(app.window(), IDC_TEXT), EM_SETSEL, 5, 5);
    Keys(app.window(), "x y");
    Keys(app.window(), "BackSpace");
    WaitFor([&] { return CodePoints(app.ControlTextW(IDC_TEXT)) == 2038; }, 3000);
    EXPECT_EQ_STR(Utf8(app.ControlTextW(IDC_TEXT)), std::string(2038, 'f'));
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSettingBytes("LastHTML"), std::string(2038, 'f'));
}

// Palette files in folders with names beyond ASCII load and save through the wide calls, and
// the recent list and PalettePath keep those names as UTF-8.
void UnicodeFileNames() {
    const Palette p = AsymmetricPalette();
    const std::string folder = StateFolder() + "\\paletten-" + kAccent + "-\xe6\x97\xa5";  // é, 日
    const std::string name = "f" + kAccent + "rbe.tfp";
    CreateDirectoryW(Wide(folder).c_str(), nullptr);
    DeleteFileW(Wide(folder + "\\" + name).c_str());
    WriteSettings(p, {});
    Program app;
    if (!app.Start(g_exe)) return;
    ChooseFile(app, IDM_SAVE_PALETTE, folder + "\\" + name);
    std::string saved;
    WaitFor([&] {
        saved.clear();
        if (FILE* f = _wfopen(Wide(folder + "\\" + name).c_str(), L"rb")) {
            char chunk[1024];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) saved.append(chunk, n);
            std::fclose(f);
        }
        return saved == PaletteBytes(p);
    }, 5000);
    EXPECT_TRUE(saved == PaletteBytes(p));
    std::vector<std::string> menu = BaseFileMenu();
    menu.push_back("6809:" + name);
    EXPECT_EQ_STR(Join(app.FileMenuItems()), Join(menu));
    app.Command(IDC_NEGATIVE);
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    EXPECT_EQ_STR(ReadSettingBytes("PalettePath"), folder + "\\");
    EXPECT_EQ_STR(ReadSettingBytes("MRF_Name00"), name);
    EXPECT_EQ_STR(ReadSettingBytes("MRF_Path00"), folder + "\\");

    // After a restart the recent entry reads the file back.
    Program again;
    if (!again.Start(g_exe)) return;
    EXPECT_EQ_STR(Join(again.FileMenuItems()), Join(menu));
    EXPECT_PALETTE(Shown(again), Inverted(p));
    again.Command(IDM_RECENT_FIRST);
    EXPECT_PALETTE(Shown(again, &p), p);
    again.Command(IDM_EXIT);
    EXPECT_EQ_INT(again.WaitForExit(), 0);
}

// ---- Enter -------------------------------------------------------------------------------

// Enter runs no command: it does nothing in the edit box, on a check box or a scroll bar, and
// presses a focused push button as Space does. Each row then sends a key whose effect shows,
// which proves both that Enter has been handled by then and that the control still takes
// its keys.
void EnterKey() {
    const Palette p = AsymmetricPalette();
    WriteSettings(p, {"LastHTML=Enter"});
    Program app;
    if (!app.Start(g_exe)) return;
    const Palette base = Shown(app);
    struct Row {
        int focus;
        const char* name;
        const char* nextKey;
        std::function<bool(Program&)> nextKeyShown;
        bool pressesButton;
    };
    const Row rows[] = {
        {IDC_TEXT, "edit box", "z", [](Program& a) { return a.ControlText(IDC_TEXT) == "Enterz"; }, false},
        {IDC_IGNORE_WHITESPACE, "Ignore Whitespace", "space", [](Program& a) { return a.Checked(IDC_IGNORE_WHITESPACE); }, false},
        {IDC_HUMAN_READABLE, "Human Readable", "space", [](Program& a) { return a.Checked(IDC_HUMAN_READABLE); }, false},
        {IDC_SMOOTH, "Smooth", "space", [](Program& a) { return !a.Checked(IDC_SMOOTH); }, false},
        {IDC_NEGATIVE, "Negative button", "Tab", [](Program& a) { return a.FocusedControlId() == IDC_FALSE; }, true},
        {IDC_LEVEL_BAR, "L bar", "Right", [](Program& a) { return a.ScrollPos(IDC_LEVEL_BAR) == 1; }, false},
    };
    // The cursor at the end of the text, where the next key goes.
    SendMessageW(GetDlgItem(app.window(), IDC_TEXT), EM_SETSEL, 5, 5);
    Palette expected = base;
    for (const Row& row : rows) {
        std::printf("-- Enter on %s\n", row.name);
        app.FocusControl(row.focus);
        Keys(app.window(), "Return " + std::string(row.nextKey));
        if (!WaitFor([&] { return row.nextKeyShown(app); }, 3000))
            Fail(__FILE__, __LINE__, std::string("the key after Enter did not reach ") + row.name);
        if (row.pressesButton) expected = Inverted(expected);
        if (row.focus == IDC_LEVEL_BAR) {
            // Level 1 maps every channel c to 1 + c * 254 / 255.
            for (auto& c : expected) c = Rgb{1 + c.r * 254 / 255, 1 + c.g * 254 / 255, 1 + c.b * 254 / 255};
        }
        EXPECT_PALETTE(Shown(app, &expected), expected);
    }
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
    // Spread would have changed the stored palette; Negative did, once.
    EXPECT_PALETTE(PaletteFromSettings(), Inverted(p));
    EXPECT_EQ_STR(ReadSetting("LastHTML"), "Enterz");
}

// ---- Repaints ----------------------------------------------------------------------------

// The BackColor label is painted over its own background: thirty repaints, caused by clicking
// two cells in turn, leave exactly the pixels of the first paint.
void LabelRepaints() {
    const Palette fixture = AsymmetricPalette();
    WriteSettings(fixture, {});
    Program app;
    if (!app.Start(g_exe)) return;
    auto label = [&] {
        const Screen s = Grab(app, fixture);
        std::vector<Rgb> pixels;
        for (int y = 139; y <= 161; ++y)
            for (int x = 435; x <= 504; ++x) pixels.push_back(s.At(x, y));
        return pixels;
    };
    const std::vector<Rgb> first = label();
    int ink = 0;
    for (Rgb c : first) ink += !(c == kGrey);
    EXPECT_TRUE(ink > 20);
    for (int i = 0; i < 30; ++i) {
        app.Click(8 + 16 * (i % 2 ? 3 : 7), 10);
        const std::vector<Rgb> now = label();
        if (now != first) {
            int changed = 0;
            for (std::size_t k = 0; k < now.size(); ++k) changed += !(now[k] == first[k]);
            Fail(__FILE__, __LINE__, Format("repaint %d changed %d pixels of the label", i + 1, changed));
            break;
        }
    }
    app.Command(IDM_EXIT);
    EXPECT_EQ_INT(app.WaitForExit(), 0);
}

// A settings file made read-only is not replaced, as Windows itself would refuse it: closing
// asks whether to try again or to quit without saving, naming the file. Retry once the
// attribute is gone saves; Cancel quits and leaves the file as it was, still read-only.
void FailedSaveAtExit() {
    struct Answer {
        const char* name;
        int button;
        bool saved;
    };
    const Answer answers[] = {{"Retry", IDRETRY, true}, {"Cancel", IDCANCEL, false}};
    const Palette fixture = AsymmetricPalette();
    for (const Answer& answer : answers) {
        std::printf("-- answering %s\n", answer.name);
        WriteSettings(fixture, {"LastHTML=Hi"});
        const std::string before = ReadFile(SettingsPath());
        SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_READONLY);
        Program app;
        if (!app.Start(g_exe)) return;
        app.Command(IDC_NEGATIVE);
        app.PostCommand(IDM_EXIT);
        HWND box = app.WaitForDialog("Settings Not Saved");
        EXPECT_TRUE(box != nullptr);
        if (box) {
            const std::string text = MessageText(box);
            if (text.find("tintforg.ini") == std::string::npos)
                Fail(__FILE__, __LINE__, "a question without the file's name: " + text);
            // The button that gives up says what it does, and shows its text whole.
            HWND quit = GetDlgItem(box, IDCANCEL);
            wchar_t label[64] = L"";
            GetWindowTextW(quit, label, 64);
            EXPECT_EQ_STR(Utf8(label), "&Quit Without Saving");
            RECT button;
            GetClientRect(quit, &button);
            EXPECT_TRUE(button.right > 100);
            if (answer.saved) SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_NORMAL);
            PressButton(box, answer.button);
        }
        EXPECT_EQ_INT(app.WaitForExit(10000), 0);
        if (answer.saved) {
            EXPECT_PALETTE(PaletteFromSettings(), Inverted(fixture));
        } else {
            EXPECT_EQ_STR(ReadFile(SettingsPath()), before);
            EXPECT_TRUE(GetFileAttributesA(SettingsPath().c_str()) & FILE_ATTRIBUTE_READONLY);
        }
        SetFileAttributesA(SettingsPath().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// A close from outside (WM_CLOSE, as a session's end or a task manager sends it) while a box
// shows: the box of a settings file too large to read, before the main window exists, and
// the box of a recent palette that cannot be read, owned by the main window. Nothing
// crashes, the program ends with 0, and it saves once when it had the file read.
void ClosingDuringBoxes() {
    const Palette fixture = AsymmetricPalette();

    std::printf("-- the settings file too large\n");
    std::string huge = "[Mirvo]\r\nWindow=12\r\n";
    huge.resize((std::size_t(16) << 20) + 1, ' ');
    WriteFile(SettingsPath(), huge);
    {
        Program app;
        if (!app.Launch(g_exe)) return;
        HWND box = app.WaitForDialog("Settings");
        EXPECT_TRUE(box != nullptr);
        if (box) PostMessageA(box, WM_CLOSE, 0, 0);
        if (app.AttachWindow()) PostMessageA(app.window(), WM_CLOSE, 0, 0);
        EXPECT_EQ_INT(app.WaitForExit(10000), 0);
        EXPECT_TRUE(ReadFile(SettingsPath()) == huge);
    }

    const std::string folder = StateFolder();
    WriteFile(folder + "\\bad.gpl", "GIMP Palette\n1 2 3\n4 5\n");
    DeleteFileIfAny(folder + "\\missing.tfp");
    for (const char* name : {"bad.gpl", "missing.tfp"}) {
        std::printf("-- a recent palette that cannot be read: %s\n", name);
        WriteSettings(fixture, {std::string("MRF_Name00=") + name, "MRF_Path00=" + folder + "\\"});
        Program app;
        if (!app.Start(g_exe)) return;
        app.PostCommand(IDM_RECENT_FIRST);
        HWND box = app.WaitForDialog("Load Palette");
        EXPECT_TRUE(box != nullptr);
        SettingsWatch watch;
        PostMessageA(app.window(), WM_CLOSE, 0, 0);
        EXPECT_EQ_INT(app.WaitForExit(10000), 0);
        EXPECT_EQ_INT(watch.Saves(400), 1);
        EXPECT_PALETTE(PaletteFromSettings(), fixture);
        EXPECT_EQ_STR(ReadSetting("MRF_Name00"), name);
    }
    DeleteFileIfAny(folder + "\\bad.gpl");
}

const std::map<std::string, void (*)()> kScenarios = {
    {"startup_without_settings", StartupWithoutSettings},
    {"startup_from_settings", StartupFromSettings},
    {"closing_ways", ClosingWays},
    {"failed_save_at_exit", FailedSaveAtExit},
    {"closing_during_boxes", ClosingDuringBoxes},
    {"palette_commands", PaletteCommands},
    {"palette_filters", PaletteFilters},
    {"other_commands", OtherCommands},
    {"sliders", Sliders},
    {"tab_order", TabOrder},
    {"shortcut_keys", ShortcutKeys},
    {"status_line_and_hex_field", StatusLineAndHexField},
    {"command_line_file", CommandLineFile},
    {"version_resource", VersionResource},
    {"grid_keys", GridKeys},
    {"painting", Painting},
    {"clipboard", Clipboard},
    {"preview", Preview},
    {"live_preview", LivePreview},
    {"preview_failures", PreviewFailures},
    {"rich_copy", RichCopy},
    {"output_formats", OutputFormats},
    {"colour_chooser", ColourChooser},
    {"file_dialogs", FileDialogs},
    {"info_dialogs", InfoDialogs},
    {"line_rules", LineRules},
    {"presets", Presets},
    {"palette_formats", PaletteFormats},
    {"unicode_text", UnicodeText},
    {"text_limit", TextLimit},
    {"unicode_file_names", UnicodeFileNames},
    {"enter_key", EnterKey},
    {"label_repaints", LabelRepaints},
};

}  // namespace

// For tests that work the window from the host: where the running program's client area
// starts inside its window, which is the X window that Wine draws it in.
int PrintClientOrigin() {
    HWND window = nullptr;
    WaitFor([&] { return (window = FindWindowA("Mirvo", nullptr)) != nullptr; }, 10000);
    if (!window) {
        std::printf("no main window\n");
        return 1;
    }
    RECT outer;
    GetWindowRect(window, &outer);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    std::printf("%ld %ld\n", origin.x - outer.left, origin.y - outer.top);
    return 0;
}

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--client-origin") == 0) return PrintClientOrigin();
    if (argc != 3 || !kScenarios.count(argv[2])) {
        std::printf("usage: mirvo-wine-driver MIRVO.exe SCENARIO\nscenarios:");
        for (const auto& [name, run] : kScenarios) std::printf(" %s", name.c_str());
        std::printf("\n");
        return 2;
    }
    g_exe = argv[1];
    std::printf("== %s\n", argv[2]);
    kScenarios.at(argv[2])();
    DeleteFileIfAny(SettingsPath());
    std::printf("%s: %d failure(s)\n", argv[2], FailureCount());
    return FailureCount() == 0 ? 0 : 1;
}
