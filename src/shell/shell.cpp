// The main window's layout as data, and start-up and shut-down of the portable shell.
#include "shell.h"

#include <cstdio>
#include <cstring>

#include "commands.h"
#include "deliver.h"
#include "palette/palette.h"
#include "palette/presets.h"
#include "palette/range_ops.h"
#include "persist/profile_store.h"
#include "saved_settings.h"
#include "platform.h"
#include "resource_ids.h"
#include "status_line.h"

// Creation order is Tab order, so the rows stay in the order the user tabs through them.
const ControlRow kControls[kControlCount] = {
    {ControlKind::CheckBox, "Ignore Whitespace", IDC_IGNORE_WHITESPACE, 10, 139, 150, 24},
    {ControlKind::CheckBox, "Human Readable", IDC_HUMAN_READABLE, 165, 139, 150, 24},
    {ControlKind::CheckBox, "Smooth", IDC_SMOOTH, 315, 139, 70, 24},
    {ControlKind::PushButton, "Spread", IDC_SPREAD, 8, 164, 53, 20},
    {ControlKind::PushButton, "Mirror", IDC_MIRROR, 65, 164, 47, 20},
    {ControlKind::PushButton, "Swap", IDC_SWAP, 116, 164, 45, 20},
    {ControlKind::PushButton, "Undo", IDC_UNDO, 165, 164, 42, 20},
    {ControlKind::PushButton, "Filter", IDC_FILTER, 211, 164, 42, 20},
    {ControlKind::PushButton, "Hi", IDC_HI, 257, 164, 25, 20},
    {ControlKind::PushButton, "Lo", IDC_LO, 286, 164, 25, 20},
    {ControlKind::PushButton, "Max", IDC_MAX, 315, 164, 36, 20},
    {ControlKind::PushButton, "Rnd", IDC_RND, 355, 164, 35, 20},
    {ControlKind::PushButton, "Copy to Clipboard", IDC_COPY_TO_CLIPBOARD, 394, 164, 125, 20},
    {ControlKind::PushButton, "Preview", IDC_PREVIEW, 8, 189, 60, 20},
    {ControlKind::PushButton, "CopyOver", IDC_COPYOVER, 72, 189, 75, 20},
    {ControlKind::Label, "W", 0, 151, 189, 20, 20},
    {ControlKind::ScrollBar, nullptr, IDC_WINDOW_BAR, 175, 189, 158, 20},
    {ControlKind::Label, "L", 0, 337, 189, 20, 20},
    {ControlKind::ScrollBar, nullptr, IDC_LEVEL_BAR, 361, 189, 158, 20},
    {ControlKind::PushButton, "Negative", IDC_NEGATIVE, 8, 214, 65, 20},
    {ControlKind::PushButton, "False", IDC_FALSE, 77, 214, 45, 20},
    {ControlKind::PushButton, "Solarize", IDC_SOLARIZE, 126, 214, 65, 20},
    {ControlKind::PushButton, "Pseudo", IDC_PSEUDO, 195, 214, 55, 20},
    {ControlKind::PushButton, "Antique", IDC_ANTIQUE, 254, 214, 55, 20},
    {ControlKind::Label, "R", 0, 313, 214, 20, 20},
    {ControlKind::ScrollBar, nullptr, IDC_ROLL_BAR, 337, 214, 182, 20},
    {ControlKind::EditBox, nullptr, IDC_TEXT, 8, 239, 512, 20},
};

// The recent palette entries are appended after the File menu's closing separator at run
// time, so the separator stays even while the list is empty. Each shortcut is written as both
// front ends show it, which is also the text Qt's key sequences read.
const MenuRow kMenu[] = {
    {MenuItemKind::Popup, "&File", 0, nullptr},
    {MenuItemKind::Command, "&Load Palette", IDM_LOAD_PALETTE, "Ctrl+O"},
    {MenuItemKind::Command, "&Save Palette", IDM_SAVE_PALETTE, "Ctrl+S"},
    // In the order of the preset table, whose names these are.
    {MenuItemKind::Popup, "&Presets", 0, nullptr},
    {MenuItemKind::Command, "&Rainbow", IDM_PRESET_FIRST + 0, nullptr},
    {MenuItemKind::Command, "&Sunset", IDM_PRESET_FIRST + 1, nullptr},
    {MenuItemKind::Command, "&Ocean", IDM_PRESET_FIRST + 2, nullptr},
    {MenuItemKind::Command, "F&ire", IDM_PRESET_FIRST + 3, nullptr},
    {MenuItemKind::Command, "F&orest", IDM_PRESET_FIRST + 4, nullptr},
    {MenuItemKind::Command, "&Pastel", IDM_PRESET_FIRST + 5, nullptr},
    {MenuItemKind::Command, "&Neon", IDM_PRESET_FIRST + 6, nullptr},
    {MenuItemKind::Command, "&Greyscale", IDM_PRESET_FIRST + 7, nullptr},
    {MenuItemKind::Command, "Ran&dom", IDM_PRESET_FIRST + 8, nullptr},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
    {MenuItemKind::Separator, nullptr, 0, nullptr},
    {MenuItemKind::Command, "E&xit", IDM_EXIT, "Ctrl+Q"},
    {MenuItemKind::Separator, nullptr, 0, nullptr},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
    // Undo is the Undo button's command; the menu gives Undo and Redo the keys that every
    // editor uses, and the main action a key that no edit box takes for itself.
    {MenuItemKind::Popup, "&Edit", 0, nullptr},
    {MenuItemKind::Command, "&Undo", IDC_UNDO, "Ctrl+Z"},
    {MenuItemKind::Command, "&Redo", IDM_REDO, "Ctrl+Y", "Ctrl+Shift+Z"},
    {MenuItemKind::Separator, nullptr, 0, nullptr},
    {MenuItemKind::Command, "&Copy to Clipboard", IDC_COPY_TO_CLIPBOARD, "Ctrl+Enter"},
    {MenuItemKind::Command, "Copy as &Rich Text", IDM_COPY_RICH_TEXT, "Ctrl+Shift+C"},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
    {MenuItemKind::Popup, "&Options", 0, nullptr},
    {MenuItemKind::Check, "&Follow Sliders", IDM_FOLLOW_SLIDERS, nullptr},
    {MenuItemKind::Check, "&Perceptual Spread", IDM_PERCEPTUAL_SPREAD, nullptr},
    // In the engine's order of formats: the item of format f is IDM_FORMAT_FIRST + f.
    {MenuItemKind::Popup, "&Output Format", 0, nullptr},
    {MenuItemKind::Radio, "&Font (HTML)", IDM_FORMAT_FONT, nullptr},
    {MenuItemKind::Radio, "&Span (HTML5)", IDM_FORMAT_SPAN, nullptr},
    {MenuItemKind::Radio, "&BBCode", IDM_FORMAT_BBCODE, nullptr},
    {MenuItemKind::Radio, "&MiniMessage", IDM_FORMAT_MINIMESSAGE, nullptr},
    {MenuItemKind::Radio, "&Ampersand Codes", IDM_FORMAT_AMPERSAND, nullptr},
    {MenuItemKind::Radio, "ANSI &True Colour", IDM_FORMAT_ANSI, nullptr},
    {MenuItemKind::Radio, "ANSI &256 Colours", IDM_FORMAT_ANSI256, nullptr},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
    {MenuItemKind::Check, "&Merge Same Colours", IDM_MERGE_RUNS, nullptr},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
    {MenuItemKind::Popup, "&View", 0, nullptr},
    {MenuItemKind::Check, "&Live Preview", IDM_LIVE_PREVIEW, "Ctrl+L"},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
    {MenuItemKind::Popup, "&Help", 0, nullptr},
    {MenuItemKind::Command, "&Quick Help", IDM_QUICK_HELP, "F1"},
    {MenuItemKind::Separator, nullptr, 0, nullptr},
    {MenuItemKind::Command, "&About", IDM_ABOUT, nullptr},
    {MenuItemKind::EndPopup, nullptr, 0, nullptr},
};
// Counted here because the header declares the array without a size, so sizeof works only where
// the rows are. A row added to the table is counted by itself.
const int kMenuLength = int(sizeof kMenu / sizeof kMenu[0]);

namespace {

// A null name makes ControlName fall back on the caption in kControls. The scroll bars and the
// edit box have no caption there, and the grid, swatch, hex field and status line have no row
// there, so each of these needs a name of its own here.
const ControlHelp kControlHelp[] = {
    {IDC_IGNORE_WHITESPACE, nullptr, "Leaves blanks out of the gradient, so that it runs over the visible characters only."},
    {IDC_HUMAN_READABLE, nullptr, "Writes the HTML in a form that is easier to read and edit by hand."},
    {IDC_SMOOTH, nullptr, "Blends the colours between palette entries instead of taking the nearest one."},
    {IDC_SPREAD, nullptr, "Fills the cells between the two selected cells with a ramp from one colour to the other."},
    {IDC_MIRROR, nullptr, "Makes the range between the two selected cells run out and back, symmetric about its middle."},
    {IDC_SWAP, nullptr, "Exchanges the colours of the two selected cells."},
    {IDC_UNDO, nullptr, "Brings back the palette as it was before the last change; Redo takes the change again."},
    {IDC_FILTER, nullptr, "Softens the whole palette by blending each colour with its neighbours."},
    {IDC_HI, nullptr, "Squeezes the palette into its lightest third, as pale tints."},
    {IDC_LO, nullptr, "Squeezes the palette into its darkest third, as deep shades."},
    {IDC_MAX, nullptr, "Stretches the palette's colours over the whole range from black to white."},
    {IDC_RND, nullptr, "Replaces the palette with new random colours."},
    {IDC_COPY_TO_CLIPBOARD, nullptr, "Copies the text as gradient-coloured HTML to the clipboard."},
    {IDC_PREVIEW, nullptr, "Opens the coloured text as a page in the web browser."},
    {IDC_COPYOVER, nullptr, "Copies the colour of the cell selected before onto the cell selected last."},
    {IDC_WINDOW_BAR, "Window", "Sets how much of the colour range the grid and the output use: the contrast."},
    {IDC_LEVEL_BAR, "Level", "Sets the darkest colour that the grid and the output use: the floor."},
    {IDC_NEGATIVE, nullptr, "Inverts every colour of the palette."},
    {IDC_FALSE, nullptr, "Rotates the red, green and blue of every colour."},
    {IDC_SOLARIZE, nullptr, "Maps every colour by its brightness, from red through to blue."},
    {IDC_PSEUDO, nullptr, "Maps every colour by its brightness, from blue through to red."},
    {IDC_ANTIQUE, nullptr, "Gives the whole palette a warm, faded tint, as of an old photograph."},
    {IDC_ROLL_BAR, "Roll", "Turns the grid: every colour moves along by the number of cells set here."},
    {IDC_TEXT, "Text", "The text to colour; HTML tags and entities are kept as they are."},
    {IDC_PALETTE_GRID, "Palette", "256 colours. The arrow keys move over the cells, Space or Enter selects one, Shift+Space sets the other end of the range and the menu key changes its colour."},
    {IDC_SWATCH, "BackColor", "The background colour of the preview page; right-click it to change it."},
    {IDC_HEX_COLOUR, "Colour", "The colour of the last selected cell as #rrggbb; type a colour (#rrggbb, #rgb or a name such as teal) and press Enter to set it."},
    {IDC_STATUS_LINE, "Status", "The cell under the pointer, the ends of the range, and the size of the output."},
};

}  // namespace

// The pointer leads into a constant table and stays valid for the whole run. The first row with
// the id wins, so an id should appear only once.
const ControlHelp* FindControlHelp(int controlId) {
    for (const ControlHelp& row : kControlHelp) {
        if (row.id == controlId) return &row;
    }
    return nullptr;
}

// Looks in the help table first and then among the captions. IDC_WINDOW_BAR gives "Window" from
// its help row; IDC_UNDO has a null name there, so the caption "Undo" is used.
const char* ControlName(int controlId) {
    const ControlHelp* help = FindControlHelp(controlId);
    if (help && help->name) return help->name;
    for (const ControlRow& control : kControls) {
        // The text is tested too, because scroll bars and the edit box carry nullptr. The three
        // labels share id 0, so an id of 0 ends at the first of them, "W".
        if (control.id == controlId && control.text) return control.text;
    }
    // An unknown id gives an empty string, never nullptr, so the result can go straight into a %s.
    return "";
}

// With the level bar at 12 the text begins "Level: 12. Sets the darkest colour"; for a button it
// is the description alone. An id without a help row gives an empty text and the length 0.
std::size_t ControlToolTip(const AppState& app, int controlId, char* buffer, std::size_t capacity) {
    // Without room for even the terminator, nothing is written at all.
    if (!buffer || capacity == 0) return 0;
    const ControlHelp* help = FindControlHelp(controlId);
    const char* description = help ? help->description : "";
    // These three are the controls whose value is part of the tip, so the text must be asked for
    // again after a slider moves. Another slider has to be added here as well as to the tables.
    const bool bar = controlId == IDC_WINDOW_BAR || controlId == IDC_LEVEL_BAR || controlId == IDC_ROLL_BAR;
    const int written = bar ? std::snprintf(buffer, capacity, "%s: %d. %s", ControlName(controlId),
                                            ScrollBarValue(app, controlId), description)
                            : std::snprintf(buffer, capacity, "%s", description);
    if (written < 0) return 0;
    // snprintf returns the length the whole text would have had. A text of 70 characters in a
    // buffer of 20 is cut, and the result is then 19, the characters really stored before the
    // terminator.
    return std::size_t(written) < capacity ? std::size_t(written) : capacity - 1;
}

namespace {

// A first run (no settings file) starts with the rainbow over the random fill, as mirvo-cli
// does, so that the first Copy is a gradient. Rnd still draws the fills that follow it.
void StartFirstRun(AppState& app) {
    // The result of FindPreset is dereferenced at once, so the preset table must keep an entry
    // that is found under this name.
    ApplyPreset(app.edit.palette, *FindPreset("rainbow"), app.edit.blend);
}

}  // namespace

// The defaults are put in place first and the settings are read over them, so each early way out
// leaves a usable state. It touches no control, since the window does not exist yet; OnCreate
// later carries the state into the controls.
void InitAppState(AppState& app) {
    FillRollTable(app.display);
    // The fill comes before both the settings and the first-run preset, as either is laid over it.
    // After them it would replace the palette they gave.
    RandomFill(app.edit);
    // The history starts empty: whatever the settings give is where the run starts from.
    ClearHistory(app.edit.history);
    // This run has made no preview page so far, so the path names none.
    app.previewPath[0] = '\0';
    RemoveStalePreviewPages();
    char path[1024];
    // When the platform can name no settings file there is nothing to load, and the run starts
    // like a first one, without a message. OnDestroy asks for the path again and skips the save if
    // there is still none.
    if (!platform::SettingsFilePath(path, sizeof path)) {
        StartFirstRun(app);
        return;
    }
    const SettingsLoad loaded = LoadSettings(app, path);
    // Only a missing file counts as a first run. After any other result the rainbow is not
    // applied, and the palette stays as the fill and LoadSettings left it.
    if (loaded == SettingsLoad::kMissing) StartFirstRun(app);
    // Said once, here; the file is then left as it is at exit, so nothing in it is lost.
    if (loaded == SettingsLoad::kTooLarge) {
        // Sized for the longest path plus the fixed words and the number, so the sentence is not
        // cut before its end.
        char message[sizeof path + 256];
        // The shift by 20 turns bytes into whole MiB: 3145728 bytes, for example, would be shown
        // as 3.
        std::snprintf(message, sizeof message,
                      "The settings file %s is larger than %zu MiB, too large to be settings. "
                      "It was not read: the defaults are used, and the file is left as it is.",
                      path, ProfileStore::kLargestFile >> 20);
        platform::ShowErrorMessage("Settings", message);
    }
}

// Carries the state that InitAppState prepared into the controls and the menu. The order of calls
// is therefore InitAppState, creation of the controls and the menu, then this; an item set before
// it exists would miss its mark.
void OnCreate(AppState& app) {
    // These three options count as on only when they are exactly 1, whereas Follow Sliders below
    // is on for any value but 0.
    platform::SetButtonChecked(IDC_IGNORE_WHITESPACE, app.output.ignoreSpaces == 1);
    platform::SetButtonChecked(IDC_HUMAN_READABLE, app.output.humanReadable == 1);
    platform::SetButtonChecked(IDC_SMOOTH, app.output.smooth == 1);
    platform::SetControlText(IDC_TEXT, app.text);
    // Comes after the text is set, so that the selection covers the loaded text and the first key
    // typed replaces it.
    platform::SelectAllAndFocus(IDC_TEXT);
    platform::SetMenuItemChecked(IDM_FOLLOW_SLIDERS, app.followSliders != 0);
    // The menu has one check for the blend, so every blend other than Rgb shows as perceptual.
    platform::SetMenuItemChecked(IDM_PERCEPTUAL_SPREAD, app.edit.blend != Blend::Rgb);
    ShowOutputOptions(app);
    ShowHistoryState(app);
    // Computes the sizes from the text and options now in place, and fills the hex field for the
    // first time.
    RefreshStatus(app);
}

// Saves first and then removes the preview page. The loop ends in two ways only: a save that
// succeeds, or the user's choice to quit without one.
void OnDestroy(AppState& app) {
    char path[1024];
    // Without a path the save is skipped without a question, but the preview page below is still
    // deleted.
    if (platform::SettingsFilePath(path, sizeof path)) {
        // The user's work is in these settings: a save that fails is never dropped in
        // silence, and the old file stays whole whatever the answer.
        char reason[256] = "";
        // Each pass is a complete new attempt, so a cause that the user has removed in the
        // meantime, such as a full disk, no longer stands in the way.
        while (!SaveSettings(app, path, reason, sizeof reason)) {
            // Room for the longest path, the longest reason and the fixed words around them.
            char message[sizeof path + sizeof reason + 128];
            // The reason may come back empty, and a general sentence then takes its place, so the
            // message does not show a blank line where the cause should be.
            std::snprintf(message, sizeof message,
                          "The settings could not be saved to %s.\n%s\n\n"
                          "Try again, or quit without saving them?",
                          path, reason[0] ? reason : "The file could not be written.");
            // True means try again and goes round the loop; false leaves it with the settings of
            // this run unsaved.
            if (!platform::AskRetryOrQuit("Settings Not Saved", message)) break;
        }
    }
    // Stands outside the block above, so the page goes even when the user quits without saving or
    // there is no settings path.
    DeletePreviewPage(app);
}
