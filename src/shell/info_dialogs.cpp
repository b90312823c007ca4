// The Quick Help and About dialogs: their templates and their shared dialog procedure.
#include "info_dialogs.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "resource_ids.h"

// Two constant templates lay out the dialogs, and one procedure fills in the texts they leave
// open. ShowQuickHelp or ShowAbout stores a mode in the app state and then creates the dialog by
// its template's name. InitDialog reads that mode to choose which controls get text, and closing
// sets it back to 0. Both dialogs share that one mode field, so it must be set before the dialog
// is created.
const char kMakerSiteAddress[] = "https://mirvo.example.org";

namespace {

using K = DialogControlKind;

// Page paths start with a slash because SetAddress appends them directly to the site address,
// which ends without one.
constexpr const char kHelpPagePath[] = "/mirvo_help.html";
constexpr const char kUpdatesPagePath[] = "/mirvo_updates.html";
constexpr const char kUpdatesLabel[] = "For free updates, visit:";
// The build gives the version, from the project's one declaration of it, and where this
// system's copy of the program keeps the licence notices.
constexpr const char kVersionText[] = " Version " MIRVO_VERSION " ";
// Adjacent literals are joined at compile time, so both macros must expand to string literals.
constexpr const char kLicenceText[] = MIRVO_LICENCE "; notices in " MIRVO_NOTICES;

// The last four numbers are left, top, width and height: 7 + 172 leaves a margin of 7 in the
// template's width of 186. Rows with empty text are filled at InitDialog through their id.
constexpr DialogControlRow kQuickHelpControls[] = {
    {K::DefaultButton, 1, "Close", 68, 130, 50, 14},
    {K::LeftLabel, -1, "To set palette colors: right-click on a color.", 7, 7, 172, 10},
    {K::LeftLabel, -1, "To select a palette color, left click on it.", 7, 20, 172, 9},
    {K::LeftLabel, -1,
     "To make a range, select two different colors, then use Mirror or Spread to create the "
     "range.",
     7, 33, 172, 18},
    {K::LeftLabel, -1,
     "Type your text into the edit box at the bottom, select two colors to define the portion "
     "of the gradient you want to use,  and then press Copy to Clipboard. The result may be "
     "pasted into any text editor.",
     7, 54, 172, 35},
    {K::LeftLabel, -1, "Mirvo understands HTML tags and &char; entities.", 7, 91, 172, 8},
    {K::CentredLabel, -1, "For much more extensive help, visit:", 7, 103, 172, 8},
    {K::AddressBox, IDC_ADDRESS, "", 7, 114, 172, 13},
};

// The licence's line has room for two lines of text: a folder's path may not fit in one.
constexpr DialogControlRow kAboutControls[] = {
    {K::DefaultButton, 1, "OK", 67, 93, 50, 14},
    {K::CentredLabel, -1, "Mirvo - Tintforge", 7, 7, 172, 9},
    {K::CentredLabel, -1, "Gradient-coloured text for hand-written HTML", 7, 16, 172,
     8},
    {K::CentredLabel, IDC_UPDATES_LABEL, "", 7, 61, 172, 8},
    {K::AddressBox, IDC_ADDRESS, "", 7, 71, 172, 12},
    {K::CentredLabel, IDC_VERSION, "Version 0.00", 7, 29, 172, 10},
    {K::CentredLabel, IDC_LICENCE, "", 7, 41, 172, 16},
};

// Modes are nonzero because 0 stands for no dialog.
constexpr int kQuickHelpMode = 1;
constexpr int kAboutMode = 2;

void SetAddress(platform::DialogRef dialog, const char* pagePath) {
    // The sizeof already counts the terminating zero, so a path of up to 64 characters fits;
    // snprintf would cut a longer one.
    char address[sizeof kMakerSiteAddress + 64];
    std::snprintf(address, sizeof address, "%s%s", kMakerSiteAddress, pagePath);
    platform::SetDialogItemText(dialog, IDC_ADDRESS, address);
}

}  // namespace

// The name is the key FindDialogTemplate compares, so it must differ between templates. The row
// count follows the array when a control is added.
const DialogTemplate kAboutTemplate = {
    "IDD_DIALOG1", "About...", 186, 114, "MS Sans Serif", 8,
    kAboutControls, int(sizeof kAboutControls / sizeof kAboutControls[0]),
};

const DialogTemplate kQuickHelpTemplate = {
    "IDD_DIALOG2", "Quick Help", 186, 151, "MS Sans Serif", 8,
    kQuickHelpControls, int(sizeof kQuickHelpControls / sizeof kQuickHelpControls[0]),
};

// Matches the exact name, case included; null is turned away first because strcmp needs a real
// string.
const DialogTemplate* FindDialogTemplate(const char* name) {
    if (!name) return nullptr;
    for (const DialogTemplate* form : {&kAboutTemplate, &kQuickHelpTemplate})
        if (std::strcmp(form->name, name) == 0) return form;
    return nullptr;
}

void ShowQuickHelp(AppState& app) {
    // The mode is read while the dialog initialises, inside the creating call.
    app.infoDialogMode = kQuickHelpMode;
    platform::CreateInfoDialog(kQuickHelpTemplate.name);
}

void ShowAbout(AppState& app) {
    app.infoDialogMode = kAboutMode;
    platform::CreateInfoDialog(kAboutTemplate.name);
}

bool InfoDialogProc(AppState& app, platform::DialogRef dialog, InfoDialogMessage message,
                    int commandId) {
    switch (message) {
        case InfoDialogMessage::InitDialog:
            // With any other mode the template's own texts stay, and the message still counts as
            // handled.
            if (app.infoDialogMode == kQuickHelpMode) {
                SetAddress(dialog, kHelpPagePath);
            } else if (app.infoDialogMode == kAboutMode) {
                platform::SetDialogItemText(dialog, IDC_UPDATES_LABEL, kUpdatesLabel);
                SetAddress(dialog, kUpdatesPagePath);
                platform::SetDialogItemText(dialog, IDC_VERSION, kVersionText);
                platform::SetDialogItemText(dialog, IDC_LICENCE, kLicenceText);
            }
            return true;
        case InfoDialogMessage::Command:
            // 1 is the button in both templates; 2 is the standard cancel id, which Windows
            // dialogs send for Escape, so no row needs it. Both go on to close the dialog.
            if (commandId != 1 && commandId != 2) return false;
            [[fallthrough]];
        case InfoDialogMessage::Close:
            platform::EndInfoDialog(dialog);
            app.infoDialogMode = 0;
            return true;
    }
    return false;
}
