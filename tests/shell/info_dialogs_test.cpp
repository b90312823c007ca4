// The Quick Help and About dialogs: their templates and the shared dialog procedure.
#include <gtest/gtest.h>

#include <string>

#include "info_dialogs.h"
#include "resource_ids.h"
#include "support/app_fixtures.h"
#include "support/fake_platform.h"

namespace {

using K = DialogControlKind;

void ExpectControls(const DialogTemplate& form, const std::vector<DialogControlRow>& want) {
    ASSERT_EQ(form.controlCount, int(want.size())) << form.name;
    for (int i = 0; i < form.controlCount; ++i) {
        const DialogControlRow& got = form.controls[i];
        EXPECT_EQ(got.kind, want[i].kind) << form.name << " " << i;
        EXPECT_EQ(got.id, want[i].id) << form.name << " " << i;
        if (want[i].text) {
            EXPECT_STREQ(got.text, want[i].text) << form.name << " " << i;
        }
        EXPECT_EQ(got.x, want[i].x) << form.name << " " << i;
        EXPECT_EQ(got.y, want[i].y) << form.name << " " << i;
        EXPECT_EQ(got.width, want[i].width) << form.name << " " << i;
        EXPECT_EQ(got.height, want[i].height) << form.name << " " << i;
    }
}

TEST(Templates, QuickHelp) {
    const DialogTemplate& t = kQuickHelpTemplate;
    EXPECT_STREQ(t.name, "IDD_DIALOG2");
    EXPECT_STREQ(t.caption, "Quick Help");
    EXPECT_EQ(t.width, 186);
    EXPECT_EQ(t.height, 151);
    EXPECT_STREQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontPoints, 8);
    ExpectControls(t, {
        {K::DefaultButton, 1, "Close", 68, 130, 50, 14},
        {K::LeftLabel, -1, "To set palette colors: right-click on a color.", 7, 7, 172, 10},
        {K::LeftLabel, -1, "To select a palette color, left click on it.", 7, 20, 172, 9},
        {K::LeftLabel, -1,
         "To make a range, select two different colors, then use Mirror or Spread to create "
         "the range.", 7, 33, 172, 18},
        {K::LeftLabel, -1,
         "Type your text into the edit box at the bottom, select two colors to define the "
         "portion of the gradient you want to use,  and then press Copy to Clipboard. The "
         "result may be pasted into any text editor.", 7, 54, 172, 35},
        {K::LeftLabel, -1, "Mirvo understands HTML tags and &char; entities.", 7, 91, 172, 8},
        {K::CentredLabel, -1, "For much more extensive help, visit:", 7, 103, 172, 8},
        {K::AddressBox, IDC_ADDRESS, nullptr, 7, 114, 172, 13},
    });
}

TEST(Templates, About) {
    const DialogTemplate& t = kAboutTemplate;
    EXPECT_STREQ(t.name, "IDD_DIALOG1");
    EXPECT_STREQ(t.caption, "About...");
    EXPECT_EQ(t.width, 186);
    EXPECT_EQ(t.height, 102);
    EXPECT_STREQ(t.fontName, "MS Sans Serif");
    EXPECT_EQ(t.fontPoints, 8);
    ExpectControls(t, {
        {K::DefaultButton, 1, "OK", 67, 81, 50, 14},
        {K::CentredLabel, -1, "Mirvo - Tintforge", 7, 7, 172, 9},
        {K::CentredLabel, -1, nullptr, 7, 16, 172, 8},
        {K::CentredLabel, IDC_UPDATES_LABEL, nullptr, 7, 55, 172, 8},
        {K::AddressBox, IDC_ADDRESS, nullptr, 7, 67, 172, 12},
        {K::CentredLabel, IDC_VERSION, "Version 0.00", 7, 29, 172, 10},
    });
    EXPECT_GT(std::strlen(t.controls[2].text), 0u) << "the description line";
}

TEST(Templates, FoundByName) {
    EXPECT_EQ(FindDialogTemplate("IDD_DIALOG1"), &kAboutTemplate);
    EXPECT_EQ(FindDialogTemplate("IDD_DIALOG2"), &kQuickHelpTemplate);
    EXPECT_EQ(FindDialogTemplate("IDD_DIALOG3"), nullptr);
    EXPECT_EQ(FindDialogTemplate(nullptr), nullptr);
}

struct Opened {
    std::unique_ptr<AppState> app = MakeApp();
    Opened() {
        fake::Fake().onDialogInit = [this](platform::DialogRef dialog) {
            EXPECT_TRUE(InfoDialogProc(*app, dialog, InfoDialogMessage::InitDialog, 0));
        };
    }
};

TEST(InfoDialogs, QuickHelpShowsTheHelpPageAddress) {
    Opened o;
    ShowQuickHelp(*o.app);
    EXPECT_EQ(o.app->infoDialogMode, 1);
    ASSERT_EQ(fake::Fake().dialogs.size(), 1u);
    const fake::DialogRecord& dialog = fake::Fake().dialogs[0];
    EXPECT_EQ(dialog.templateName, "IDD_DIALOG2");
    EXPECT_EQ(dialog.itemTexts,
              (std::map<int, std::string>{
                  {IDC_ADDRESS, std::string(kMakerSiteAddress) + "/mirvo_help.html"}}));
}

TEST(InfoDialogs, AboutShowsUpdatesLabelAddressAndVersion) {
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
                  {IDC_VERSION, " Version 1.10 "}}));
}

TEST(InfoDialogs, TheSiteAddressIsAWebAddressWithoutATrailingSlash) {
    const std::string site = kMakerSiteAddress;
    EXPECT_EQ(site.rfind("https://", 0), 0u);
    EXPECT_NE(site.back(), '/');
}

TEST(InfoDialogs, InitialisationWithoutAModeSetsNothing) {
    auto app = MakeApp();
    platform::DialogRef ref = reinterpret_cast<platform::DialogRef>(0x40);
    EXPECT_TRUE(InfoDialogProc(*app, ref, InfoDialogMessage::InitDialog, 0));
    EXPECT_TRUE(fake::Fake().dialogs.empty());
}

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
        platform::DialogRef ref = fake::Fake().dialogs.at(0).ref;
        EXPECT_EQ(InfoDialogProc(*o.app, ref, c.message, c.commandId), c.ends) << c.name;
        EXPECT_EQ(fake::Fake().dialogs[0].ended, c.ends) << c.name;
        EXPECT_EQ(o.app->infoDialogMode, c.ends ? 0 : 2) << c.name;
    }
}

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

TEST(InfoDialogs, ADialogThatCannotBeCreatedKeepsTheModeAndShowsNothing) {
    Opened o;
    fake::Fake().failDialogCreate = true;
    ShowQuickHelp(*o.app);
    EXPECT_EQ(fake::Fake().dialogRequests, std::vector<std::string>{"IDD_DIALOG2"});
    EXPECT_TRUE(fake::Fake().dialogs.empty());
    EXPECT_EQ(o.app->infoDialogMode, 1);
}

}  // namespace
