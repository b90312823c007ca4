// The Quick Help and About dialogs: their templates and the shared dialog procedure.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "info_dialogs.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

using K = DialogControlKind;

// The template tests loop over this table, so a dialog added here is held to all their rules.
// TextsSetAtInitialisation must then learn how to open it, because it treats whatever is not the
// About template as Quick Help.
const DialogTemplate* const kTemplates[] = {&kAboutTemplate, &kQuickHelpTemplate};

// Because the right and bottom edges are exclusive, boxes that merely touch do not overlap: a box
// at x 7 with width 50 has right 57, and its neighbour may start at 57.
struct Box {
    int left, top, right, bottom;  // dialog units, right and bottom exclusive
};

Box BoxOf(const DialogControlRow& control) {
    return {control.x, control.y, control.x + control.width, control.y + control.height};
}

// The item texts the dialog procedure sets while the dialog initialises.
std::map<int, std::string> TextsSetAtInitialisation(const DialogTemplate& form);

// An id of -1 may repeat, but only on the two label kinds. The set is made anew for each form, so
// the two dialogs may use the same id, as they do with IDC_ADDRESS.
TEST(Templates, IdsAreUniqueAndOnlyStaticLabelsGoWithoutOne) {
    for (const DialogTemplate* form : kTemplates) {
        std::set<int> ids;
        for (int i = 0; i < form->controlCount; ++i) {
            const DialogControlRow& control = form->controls[i];
            if (control.id == -1) {
                EXPECT_TRUE(control.kind == K::CentredLabel || control.kind == K::LeftLabel)
                    << form->name << " " << i;
                continue;
            }
            // The second member of what insert returns is false when the id was already in the
            // set, which is how a duplicate shows up.
            EXPECT_TRUE(ids.insert(control.id).second) << form->name << " id " << control.id;
        }
    }
}

// Within the margin of 7 dialog units that the dialogs keep on every side, and apart.
TEST(Templates, ControlsStayInsideTheMarginAndClearOfEachOther) {
    constexpr int kMargin = 7;
    for (const DialogTemplate* form : kTemplates) {
        for (int i = 0; i < form->controlCount; ++i) {
            const Box box = BoxOf(form->controls[i]);
            // The right and bottom limits compare with <= because those edges are exclusive: in a
            // form 200 units wide, a control may have right 193 but not 194.
            EXPECT_TRUE(box.left >= kMargin && box.top >= kMargin &&
                        box.right <= form->width - kMargin &&
                        box.bottom <= form->height - kMargin)
                << form->name << " " << i;
            // Starting at i + 1 compares a pair once and keeps a control from being compared with
            // itself.
            for (int j = i + 1; j < form->controlCount; ++j) {
                const Box other = BoxOf(form->controls[j]);
                // Two boxes overlap only when their ranges cross on both axes. The strict
                // comparisons let controls share an edge.
                EXPECT_FALSE(box.left < other.right && other.left < box.right &&
                             box.top < other.bottom && other.top < box.bottom)
                    << form->name << " " << i << " and " << j;
            }
        }
    }
}

// One default button, which ends the dialog: Enter and its click reach the procedure as its id.
TEST(Templates, TheOneButtonIsTheDefaultAndEndsTheDialog) {
    for (const DialogTemplate* form : kTemplates) {
        int buttons = 0;
        for (int i = 0; i < form->controlCount; ++i) {
            const DialogControlRow& control = form->controls[i];
            if (control.kind != K::DefaultButton) continue;
            ++buttons;
            EXPECT_NE(std::string(control.text), "") << form->name;
            fake::Reset();
            auto app = MakeApp<AppState>();
            app->infoDialogMode = 1;
            platform::DialogRef ref = reinterpret_cast<platform::DialogRef>(0x50);
            EXPECT_TRUE(InfoDialogProc(*app, ref, InfoDialogMessage::Command, control.id))
                << form->name;
            EXPECT_EQ(app->infoDialogMode, 0) << form->name;
        }
        EXPECT_EQ(buttons, 1) << form->name;
    }
}

// Every label and address box shows something: its own text, or the text the procedure puts
// there while the dialog initialises. A label is at least the font's one line (8 units) tall.
TEST(Templates, EveryTextControlIsFilledAndALineTall) {
    for (const DialogTemplate* form : kTemplates) {
        // The dialog is opened once per form, and the texts it received are then looked up by
        // control id for that form's controls.
        const std::map<int, std::string> filled = TextsSetAtInitialisation(*form);
        for (int i = 0; i < form->controlCount; ++i) {
            const DialogControlRow& control = form->controls[i];
            if (control.kind == K::DefaultButton) continue;
            // A null text and an empty one both count as no text, and the pointer is tested before
            // its first character is read.
            const bool hasText = control.text && control.text[0] != '\0';
            const auto set = filled.find(control.id);
            // The comparison with end() has to come before set->second, because a control that got
            // no text from the procedure has no entry to read.
            EXPECT_TRUE(hasText || (set != filled.end() && !set->second.empty()))
                << form->name << " " << i;
            EXPECT_GE(control.height, 8) << form->name << " " << i;
        }
    }
}

TEST(Templates, FoundByName) {
    EXPECT_EQ(FindDialogTemplate("IDD_DIALOG1"), &kAboutTemplate);
    EXPECT_EQ(FindDialogTemplate("IDD_DIALOG2"), &kQuickHelpTemplate);
    EXPECT_EQ(FindDialogTemplate("IDD_DIALOG3"), nullptr);
    EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);
}

struct Opened {
    std::unique_ptr<AppState> app = MakeApp<AppState>();
    Opened() {
        fake::Fake().onDialogInit = [this](platform::DialogRef dialog) {
            EXPECT_TRUE(InfoDialogProc(*app, dialog, InfoDialogMessage::InitDialog, 0));
        };
    }
};

// Opens the form through the Show function that belongs to it, chosen by the template's address,
// and returns the texts that the fake recorded. The reset comes first so that record 0 is the
// dialog opened here and not one from the previous form.
std::map<int, std::string> TextsSetAtInitialisation(const DialogTemplate& form) {
    fake::Reset();
    Opened o;
    if (&form == &kAboutTemplate) ShowAbout(*o.app);
    else ShowQuickHelp(*o.app);
    // This is EXPECT and not ASSERT because a fatal assertion can only be used in a function that
    // returns void. The test therefore goes on after a failure, and the check for an empty list
    // below keeps record 0 from being read when there is none.
    EXPECT_EQ(fake::Fake().dialogs.size(), 1u);
    return fake::Fake().dialogs.empty() ? std::map<int, std::string>{}
                                        : fake::Fake().dialogs[0].itemTexts;
}

TEST(InfoDialogs, QuickHelpShowsTheHelpPageAddress) {
    Opened o;
    ShowQuickHelp(*o.app);
    EXPECT_EQ(o.app->infoDialogMode, 1);
    ASSERT_EQ(fake::Fake().dialogs.size(), 1u);
    const fake::DialogRecord& dialog = fake::Fake().dialogs[0];
    EXPECT_EQ(dialog.templateName, "IDD_DIALOG2");
    // Comparing the whole map also proves that no other item received a text.
    EXPECT_EQ(dialog.itemTexts,
              (std::map<int, std::string>{
                  {IDC_ADDRESS, std::string(kMakerSiteAddress) + "/mirvo_help.html"}}));
}

TEST(InfoDialogs, AboutShowsUpdatesLabelAddressVersionAndLicence) {
    Opened o;
    ShowAbout(*o.app);
    EXPECT_EQ(o.app->infoDialogMode, 2);
    ASSERT_EQ(fake::Fake().dialogs.size(), 1u);
    const fake::DialogRecord& dialog = fake::Fake().dialogs[0];
    EXPECT_EQ(dialog.templateName, "IDD_DIALOG1");
    EXPECT_EQ(dialog.itemTexts,
              (std::map<int, std::string>{
                  {IDC_UPDATES_LABEL, "For free updates, visit:"},
                  {IDC_ADDRESS, std::string(kMakerSiteAddress) + "/mirvo_updates.html"},
                  {IDC_VERSION, " Version 1.10 "},
                  {IDC_LICENCE, "MIT licence; notices in " MIRVO_NOTICES}}));
}

TEST(InfoDialogs, TheSiteAddressIsAWebAddressWithoutATrailingSlash) {
    const std::string site = kMakerSiteAddress;
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(site.rfind("https://", 0), 0u);
    // The page paths put after this address begin with a slash, so one at its end would give a
    // double slash.
    EXPECT_NE(site.back(), '/');
}

TEST(InfoDialogs, InitialisationWithoutAModeSetsNothing) {
    auto app = MakeApp<AppState>();
    platform::DialogRef ref = reinterpret_cast<platform::DialogRef>(0x40);
    EXPECT_TRUE(InfoDialogProc(*app, ref, InfoDialogMessage::InitDialog, 0));
    EXPECT_TRUE(fake::Fake().dialogs.empty());
}

// The one flag ends gives three expectations: the procedure's return value, the ended mark in the
// dialog's record, and whether the mode drops to 0 or stays at 2.
struct EndCase {
    const char* name;
    InfoDialogMessage message;
    int commandId;
    bool ends;
};

TEST(InfoDialogs, CloseAndCommandsOneAndTwoEndTheDialogOthersAreNotHandled) {
    const EndCase cases[] = {
        {"close box", InfoDialogMessage::Close, 0, true},
        {"Close or OK button", InfoDialogMessage::Command, 1, true},
        {"command 2", InfoDialogMessage::Command, 2, true},
        {"command 3", InfoDialogMessage::Command, 3, false},
        {"the address box", InfoDialogMessage::Command, IDC_ADDRESS, false},
    };
    for (const EndCase& c : cases) {
        fake::Reset();
        Opened o;
        ShowAbout(*o.app);
        // at() throws if no dialog was created, so the plain index two lines further down is
        // reached only when record 0 exists.
        platform::DialogRef ref = fake::Fake().dialogs.at(0).ref;
        EXPECT_EQ(InfoDialogProc(*o.app, ref, c.message, c.commandId), c.ends) << c.name;
        EXPECT_EQ(fake::Fake().dialogs[0].ended, c.ends) << c.name;
        EXPECT_EQ(o.app->infoDialogMode, c.ends ? 0 : 2) << c.name;
    }
}

// The two dialogs share the app's one mode, but the procedure ends the one whose handle it is
// given. The second keeps the texts it got at its own initialisation, although closing the first
// has set the mode back to 0.
TEST(InfoDialogs, TwoAboutDialogsCloseIndependently) {
    Opened o;
    ShowAbout(*o.app);
    ShowAbout(*o.app);
    ASSERT_EQ(fake::Fake().dialogs.size(), 2u);
    EXPECT_NE(fake::Fake().dialogs[0].ref, fake::Fake().dialogs[1].ref);
    InfoDialogProc(*o.app, fake::Fake().dialogs[0].ref, InfoDialogMessage::Command, 1);
    EXPECT_TRUE(fake::Fake().dialogs[0].ended);
    EXPECT_FALSE(fake::Fake().dialogs[1].ended);
    EXPECT_EQ(fake::Fake().dialogs[1].itemTexts.at(IDC_VERSION), " Version 1.10 ");
}

// The request is logged although no dialog record follows from it. The mode stays at 1 because a
// failed creation does not take back what ShowQuickHelp has set.
TEST(InfoDialogs, ADialogThatCannotBeCreatedKeepsTheModeAndShowsNothing) {
    Opened o;
    fake::Fake().failDialogCreate = true;
    ShowQuickHelp(*o.app);
    EXPECT_EQ(fake::Fake().dialogRequests, std::vector<std::string>{"IDD_DIALOG2"});
    EXPECT_TRUE(fake::Fake().dialogs.empty());
    EXPECT_EQ(o.app->infoDialogMode, 1);
}

}  // namespace
