// Command and slider dispatch: which operation a command id runs, with its snapshot and
// repaint rules, and how the three sliders move their values.
#include <cstring>

#include "commands.h"
#include "redraw.h"
#include "info_dialogs.h"
#include "live_preview.h"
#include "deliver.h"
#include "history_menu.h"
#include "output/output_format.h"
#include "palette/palette.h"
#include "palette/presets.h"
#include "palette/range_ops.h"
#include "palette/palette_operations.h"
#include "palette_commands.h"
#include "recent_menu.h"
#include "status_line.h"
#include "platform.h"
#include "resource_ids.h"
#include "text_encoding.h"

namespace {

// A command that runs one shell function and always acts.
template <void (*Operation)(AppState&)>
bool RunOperation(AppState& app, int) {
    Operation(app);
    return true;
}

bool ReadEditBox(AppState& app, int) {
    // The edit box holds at most kTextMaxChars characters, which always fit the buffer; the
    // cut keeps the writer's input bounded whatever a front end hands back.
    const std::size_t length = platform::GetControlText(IDC_TEXT, app.text, sizeof app.text);
    app.text[text::Utf8PrefixLength(std::string_view(app.text, length), kTextMaxChars,
                                    length)] = '\0';
    return true;
}

template <int OutputOptions::*Flag, int ControlId>
bool ReadCheckBox(AppState& app, int) {
    app.output.*Flag = platform::IsButtonChecked(ControlId) ? 1 : 0;
    return true;
}

// Copy to Clipboard and Preview: the fragment of the edit box's text goes to the clipboard
// (previewMode 0) or into the preview page (previewMode 1), which the app remembers.
bool DeliverAs(AppState& app, int previewMode) {
    app.previewMode = previewMode;
    ComputeDisplayPalette(app.edit.palette, app.display);
    if (platform::TextBlock* block = BuildGradientHtml(app)) DeliverFragment(app, block);
    return true;
}
bool CopyToClipboard(AppState& app, int) { return DeliverAs(app, 0); }
bool OpenPreview(AppState& app, int) { return DeliverAs(app, 1); }
bool Exit(AppState&, int) {
    platform::CloseMainWindow();
    return true;
}

bool ToggleFollowSliders(AppState& app, int) {
    app.followSliders = app.followSliders != 0 ? 0 : 1;
    platform::SetMenuItemChecked(IDM_FOLLOW_SLIDERS, app.followSliders != 0);
    return true;
}

bool TogglePerceptualSpread(AppState& app, int) {
    // Until the menu names every blend, the check item turns the OKLab blend on and off, and
    // off from any other.
    app.edit.blend = app.edit.blend == Blend::Rgb ? Blend::Oklab : Blend::Rgb;
    platform::SetMenuItemChecked(IDM_PERCEPTUAL_SPREAD, app.edit.blend != Blend::Rgb);
    return true;
}

bool ChoosePreset(AppState& app, int commandId) {
    const int index = commandId - IDM_PRESET_FIRST;
    if (index < 0 || index >= kPresetCount) return false;
    ApplyPreset(app.edit.palette, kPresets[index], app.edit.blend);
    return true;
}

bool ChooseFormat(AppState& app, int commandId) {
    app.output.outputFormat = commandId - IDM_FORMAT_FIRST;
    ShowOutputOptions(app);
    return true;
}

bool ToggleMerge(AppState& app, int) {
    app.output.mergeRuns = app.output.mergeRuns != 0 ? 0 : 1;
    ShowOutputOptions(app);
    return true;
}

bool Recent(AppState& app, int commandId) {
    OpenRecent(app, commandId);
    return true;
}

using Snapshot = SnapshotRule;
using Redraw = RedrawRule;

// The row of a button that runs the palette operation of that name. A wrong name does not
// compile.
consteval CommandRow PaletteButton(int id, std::string_view name,
                                   RedrawRule redraw = Redraw::Always) {
    const PaletteOperationRow* operation = FindPaletteOperation(name);
    if (!operation) throw "no palette operation of that name";
    return {id, id, operation->snapshot, nullptr, redraw, operation};
}

}  // namespace

const CommandRow kCommands[] = {
    PaletteButton(IDC_SPREAD, "spread"),
    {IDC_TEXT, IDC_TEXT, Snapshot::None, ReadEditBox, Redraw::Preview},
    PaletteButton(IDC_SWAP, "swap"),
    // Undo and Redo repaint only when there was a step to take.
    PaletteButton(IDC_UNDO, "undo", Redraw::WhenActed),
    PaletteButton(IDM_REDO, "redo", Redraw::WhenActed),
    {IDC_IGNORE_WHITESPACE, IDC_IGNORE_WHITESPACE, Snapshot::None,
     ReadCheckBox<&OutputOptions::ignoreSpaces, IDC_IGNORE_WHITESPACE>, Redraw::Preview},
    {IDC_HUMAN_READABLE, IDC_HUMAN_READABLE, Snapshot::None,
     ReadCheckBox<&OutputOptions::humanReadable, IDC_HUMAN_READABLE>, Redraw::Never},
    // Mirror takes its snapshot only when it acts.
    PaletteButton(IDC_MIRROR, "mirror", Redraw::WhenActed),
    {IDC_COPY_TO_CLIPBOARD, IDC_COPY_TO_CLIPBOARD, Snapshot::None, CopyToClipboard, Redraw::Never},
    {IDC_SMOOTH, IDC_SMOOTH, Snapshot::None,
     ReadCheckBox<&OutputOptions::smooth, IDC_SMOOTH>, Redraw::Preview},
    PaletteButton(IDC_FILTER, "filter"),
    PaletteButton(IDC_RND, "rnd"),
    PaletteButton(IDC_LO, "lo"),
    PaletteButton(IDC_HI, "hi"),
    PaletteButton(IDC_MAX, "max"),
    {IDC_PREVIEW, IDC_PREVIEW, Snapshot::None, OpenPreview, Redraw::Never},
    PaletteButton(IDC_COPYOVER, "copyover"),
    PaletteButton(IDC_NEGATIVE, "negative"),
    PaletteButton(IDC_FALSE, "false"),
    PaletteButton(IDC_SOLARIZE, "solarize"),
    PaletteButton(IDC_PSEUDO, "pseudo"),
    PaletteButton(IDC_ANTIQUE, "antique"),
    {IDM_EXIT, IDM_EXIT, Snapshot::None, Exit, Redraw::Never},
    // Only a palette that was read is a step: a cancelled or failed Load leaves the history
    // as it was.
    {IDM_LOAD_PALETTE, IDM_LOAD_PALETTE, Snapshot::Operation,
     RunOperation<LoadPaletteCommand>, Redraw::Always},
    {IDM_SAVE_PALETTE, IDM_SAVE_PALETTE, Snapshot::None,
     RunOperation<SavePaletteCommand>, Redraw::Never},
    {IDM_ABOUT, IDM_ABOUT, Snapshot::None, RunOperation<ShowAbout>, Redraw::Never},
    {IDM_QUICK_HELP, IDM_QUICK_HELP, Snapshot::None, RunOperation<ShowQuickHelp>, Redraw::Never},
    {IDM_FOLLOW_SLIDERS, IDM_FOLLOW_SLIDERS, Snapshot::None, ToggleFollowSliders, Redraw::Never},
    {IDM_PERCEPTUAL_SPREAD, IDM_PERCEPTUAL_SPREAD, Snapshot::None,
     TogglePerceptualSpread, Redraw::Never},
    // Like Load Palette: a snapshot, the new palette, a repaint.
    {IDM_PRESET_FIRST, IDM_PRESET_LAST, Snapshot::Dispatcher, ChoosePreset, Redraw::Always},
    {IDM_COPY_RICH_TEXT, IDM_COPY_RICH_TEXT, Snapshot::None,
     RunOperation<CopyRichText>, Redraw::Never},
    {IDM_LIVE_PREVIEW, IDM_LIVE_PREVIEW, Snapshot::None,
     RunOperation<ToggleLivePreview>, Redraw::Never},
    {IDM_FORMAT_FIRST, IDM_FORMAT_LAST, Snapshot::None, ChooseFormat, Redraw::Never},
    {IDM_MERGE_RUNS, IDM_MERGE_RUNS, Snapshot::None, ToggleMerge, Redraw::Never},
    // Enter in the hex field; the field records its step and repaints when the colour is new.
    {IDC_HEX_COLOUR, IDC_HEX_COLOUR, Snapshot::Operation, RunOperation<ApplyHexField>,
     Redraw::Never},
    // OpenRecent records its step and repaints itself.
    {IDM_RECENT_FIRST, IDM_RECENT_LAST, Snapshot::Operation, Recent, Redraw::Never},
};
const int kCommandCount = int(sizeof kCommands / sizeof kCommands[0]);

void ShowOutputOptions(const AppState& app) {
    // The template format has no item; the font item stands for it, as the settings do.
    const int format = app.output.outputFormat >= 0 && app.output.outputFormat < kFormatCount
                           ? app.output.outputFormat
                           : 0;
    platform::SetMenuRadioChecked(IDM_FORMAT_FIRST, IDM_FORMAT_LAST, IDM_FORMAT_FIRST + format);
    platform::SetMenuItemChecked(IDM_MERGE_RUNS, app.output.mergeRuns != 0);
}

ScrollRange ScrollBarRange(int barId) {
    // The R bar reaches 256 so that its thumb can rest at the right end, which shows the
    // same grid as 0.
    if (barId == IDC_ROLL_BAR) return ScrollRange{0, 256};
    return ScrollRange{0, 255};
}

int ScrollBarValue(const AppState& app, int barId) {
    switch (barId) {
    case IDC_WINDOW_BAR: return app.display.window;
    case IDC_LEVEL_BAR: return app.display.level;
    case IDC_ROLL_BAR: return app.display.roll;
    default: return 0;
    }
}

const CommandRow* FindCommand(int commandId) {
    for (const CommandRow& command : kCommands)
        if (commandId >= command.first && commandId <= command.last) return &command;
    return nullptr;
}

bool OnCommand(AppState& app, int commandId) {
    const CommandRow* command = FindCommand(commandId);
    if (!command) return false;
    if (command->snapshot == SnapshotRule::Dispatcher) SnapshotUndo(app.edit);
    bool acted = command->operation
                     ? command->operation->apply(app.edit, app.selection, app.display)
                     : command->action(app, commandId);
    if (command->redraw == RedrawRule::Always ||
        (command->redraw == RedrawRule::WhenActed && acted))
        RedrawAll();
    else if (command->redraw == RedrawRule::Preview)
        platform::InvalidateLivePreview();
    ShowHistoryState(app);
    RefreshStatus(app);
    return true;
}

namespace {

struct ScrollBarRow {
    int id;
    int DisplayMapping::*value;
};
// Searched in this order; every move sets all three positions in this order too.
constexpr ScrollBarRow kScrollBars[] = {
    {IDC_WINDOW_BAR, &DisplayMapping::window},
    {IDC_LEVEL_BAR, &DisplayMapping::level},
    {IDC_ROLL_BAR, &DisplayMapping::roll},
};

enum class ScrollMove { Step, Thumb, None };
enum class ScrollRepaint { Always, WhenFollowing };
struct ScrollActionRow {
    ScrollAction action;
    ScrollMove move;
    int step;
    ScrollRepaint repaint;
};
constexpr ScrollActionRow kScrollActions[] = {
    {ScrollAction::LineLeft, ScrollMove::Step, -1, ScrollRepaint::Always},
    {ScrollAction::LineRight, ScrollMove::Step, +1, ScrollRepaint::Always},
    {ScrollAction::PageLeft, ScrollMove::Step, -16, ScrollRepaint::Always},
    {ScrollAction::PageRight, ScrollMove::Step, +16, ScrollRepaint::Always},
    {ScrollAction::ThumbPosition, ScrollMove::Thumb, 0, ScrollRepaint::Always},
    {ScrollAction::ThumbTrack, ScrollMove::Thumb, 0, ScrollRepaint::WhenFollowing},
};
// ToLeft, ToRight and End: no move, but a repaint, which is what shows the grid after a
// drag with Follow Sliders off.
constexpr ScrollActionRow kOtherScrollAction{ScrollAction::End, ScrollMove::None, 0,
                                             ScrollRepaint::Always};

}  // namespace

void OnHScroll(AppState& app, int barId, ScrollAction action, int thumbPosition) {
    const ScrollBarRow* bar = nullptr;
    for (const ScrollBarRow& candidate : kScrollBars)
        if (candidate.id == barId) bar = &candidate;
    if (!bar) return;

    const ScrollActionRow* rule = &kOtherScrollAction;
    for (const ScrollActionRow& candidate : kScrollActions)
        if (candidate.action == action) rule = &candidate;

    int& value = app.display.*(bar->value);
    if (rule->move == ScrollMove::Step) {
        // Arrows and page areas stop at 255 on every bar, the R bar included.
        value += rule->step;
        if (value < 0) value = 0;
        if (value > 255) value = 255;
    } else if (rule->move == ScrollMove::Thumb) {
        // The thumb cannot leave its bar's range; holding to it keeps the roll a valid
        // index into the roll table whatever a front end passes.
        ScrollRange range = ScrollBarRange(barId);
        value = thumbPosition < range.minimum ? range.minimum
                : thumbPosition > range.maximum ? range.maximum : thumbPosition;
    }

    for (const ScrollBarRow& each : kScrollBars)
        platform::SetScrollPosition(each.id, app.display.*(each.value));

    if (rule->repaint == ScrollRepaint::Always || app.followSliders != 0) RedrawAll();
    // The preview follows the thumb while it is dragged, whatever Follow Sliders says.
    else platform::InvalidateLivePreview();
    // Merged runs and the shorter codes of some colours make the output's size follow the
    // sliders too.
    RefreshStatus(app);
}
