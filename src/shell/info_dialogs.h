// Quick Help and About: their templates as data and the logic of their dialog procedure.
#pragma once

#include "app_state.h"
#include "platform.h"

// The maker's web site; the dialogs show page addresses on it, and never open them.
extern const char kMakerSiteAddress[];

enum class DialogControlKind { DefaultButton, CentredLabel, LeftLabel, AddressBox };

struct DialogControlRow {
    DialogControlKind kind;
    int id;
    const char* text;  // as shown on screen (a template's "&&" is one '&' here)
    int x, y, width, height;  // dialog units
};

struct DialogTemplate {
    const char* name;     // "IDD_DIALOG1" (About) or "IDD_DIALOG2" (Quick Help)
    const char* caption;
    int width, height;    // dialog units
    const char* fontName;
    int fontPoints;
    const DialogControlRow* controls;
    int controlCount;
};
extern const DialogTemplate kAboutTemplate;
extern const DialogTemplate kQuickHelpTemplate;
const DialogTemplate* FindDialogTemplate(const char* name);

void ShowQuickHelp(AppState& app);
void ShowAbout(AppState& app);

enum class InfoDialogMessage { InitDialog, Close, Command };
// Returns true when the message was handled. commandId is used with Command only.
bool InfoDialogProc(AppState& app, platform::DialogRef dialog, InfoDialogMessage message,
                    int commandId);
