// The real main window over a whole session: menus by keyboard, the information dialogs, the
// palette file dialogs, clipboard and preview output, and what survives a restart.
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QUrl>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "recent_menu.h"
#include "shell.h"
#include "platform.h"
#include "qt_harness.h"
#include "resource_ids.h"

namespace {

using qt_harness::AnswerNextModal;
using qt_harness::WindowTest;

// This pattern is the test's own: red falls, green rises and blue climbs by 11 modulo 256. Entry 0
// is (255, 0, 0) and entry 1 is (254, 1, 11), which are the ff0000 and fe010b expected in saved
// files further down.
Rgb Fixture(int i) { return Rgb{std::uint8_t(255 - i), std::uint8_t(i), std::uint8_t((i * 11) & 255)}; }

// The dialogs are not modal, so they are looked up among the top-level windows. Hidden ones are
// passed over, because a closed dialog can live on until its deferred deletion has run. The order
// of the result is not fixed.
std::vector<QDialog*> OpenInfoDialogs(const QString& title) {
    std::vector<QDialog*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (dialog && dialog->isVisible() && dialog->windowTitle() == title) found.push_back(dialog);
    }
    return found;
}

void DeleteLaterNow() {
    // Qt holds deleteLater requests back until control returns to an event loop, and processEvents
    // alone does not carry them out here. They are therefore sent by name first, and then whatever
    // they set off is processed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class SessionTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Start();
        // The colours are written straight into the state after the window is up, so they leave no
        // undo step. A test that starts the window again gets whatever palette that start brings,
        // not this one.
        for (int i = 0; i < 256; ++i) app_->edit.palette[i] = Fixture(i);
    }
    // Opens a menu with Alt and its mnemonic, then picks an item by its mnemonic.
    void MenuKeys(Qt::Key menu, Qt::Key item) {
        // The offscreen platform does not give the focus back to the window after a popup.
        QApplication::setActiveWindow(window_.data());
        // A failed ASSERT leaves just this helper, not the test that called it; the test goes on,
        // but is marked as failed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data()));
        QTest::keyClick(window_.data(), menu, Qt::AltModifier);
        // The second key has to go to the open menu itself. The popup is null when the mnemonic
        // matched no menu, which is reported instead of sending a key to nothing.
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr) << "no menu opened";
        QTest::keyClick(popup, item);
        QCoreApplication::processEvents();
    }
    QLineEdit* Edit() { return qobject_cast<QLineEdit*>(Control(IDC_TEXT)); }
    // The box is emptied first, so the text replaces what was there. Inside the class this name
    // hides the harness function, hence the full qualification in the call.
    void TypeText(const QString& text) {
        Edit()->clear();
        qt_harness::TypeText(Edit(), text);
    }
    std::string PaletteFile(const char* name) {
        return root_.filePath(QString::fromUtf8(name)).toStdString();
    }
    // A palette file here is 768 raw bytes, three for each of 256 entries. With one fill byte each
    // entry becomes the same grey: a fill of 7 gives (7, 7, 7) everywhere.
    void WritePaletteFile(const std::string& path, std::uint8_t fill) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(768, char(fill)));
    }
    // Answers a Save or Load dialog with a name in a folder, and any question that follows
    // about replacing the file with Yes.
    void AnswerFileDialog(const QString& folder, const QString& name, int filterIndex = 0,
                          QString* title = nullptr, QStringList* types = nullptr,
                          QString* startFolder = nullptr, QString* startType = nullptr) {
        // The lambda runs after this function has returned, when the test opens the dialog, so it
        // captures by value. The pointers are copied too: the variables they point to must live
        // until the dialog has been answered.
        AnswerNextModal<QFileDialog>([=](QFileDialog* dialog) {
            if (title) *title = dialog->windowTitle();
            if (startFolder) *startFolder = dialog->directory().absolutePath();
            if (startType) *startType = dialog->selectedNameFilter();
            if (types) {
                // The type list is found by the object name that Qt's own file dialog gives it.
                // When no such box exists, the list of types stays empty.
                if (auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))) {
                    for (int i = 0; i < combo->count(); ++i) *types << combo->itemText(i);
                }
            }
            // The index counts from 1, as the program's own filter index does, so it is lowered by
            // one for the list. Zero keeps the type that the dialog came up with.
            if (filterIndex > 0) dialog->selectNameFilter(dialog->nameFilters().at(filterIndex - 1));
            // The folder is changed after the starting folder and type have been noted above; the
            // other way round they would report the test's own choice.
            dialog->setDirectory(folder);
            qt_harness::TypeFileName(dialog, name);
            // The question about replacing a file opens while the dialog is being accepted, so its
            // answer has to be waiting beforehand. The guarded pointer turns null if the timer
            // goes away by itself, which makes the delete below harmless.
            QPointer<QTimer> question = AnswerNextModal<QMessageBox>([](QMessageBox* box) {
                box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
            });
            EXPECT_TRUE(qt_harness::AcceptOrCancel(dialog)) << name.toStdString();
            delete question.data();  // no question came: the name was taken as it is
        });
    }
};

// ---- Menus and information dialogs ---------------------------------------------------------

TEST_F(SessionTest, AltOThenFTogglesFollowSlidersAndItsCheckMark) {
    QAction* follow = window_->menuCommand(IDM_FOLLOW_SLIDERS);
    // The same keys are sent twice, so the test sees the item going on and off, and checks the
    // flag and the check mark each time.
    MenuKeys(Qt::Key_O, Qt::Key_F);
    EXPECT_EQ(app_->followSliders, 1);
    EXPECT_TRUE(follow->isChecked());
    MenuKeys(Qt::Key_O, Qt::Key_F);
    EXPECT_EQ(app_->followSliders, 0);
    EXPECT_FALSE(follow->isChecked());
}

// Options > Output Format by keys: the radio item takes the mark from the one before, and
// Copy to Clipboard then copies that format, a letter and its accent in one element.
TEST_F(SessionTest, OutputFormatSubmenuChoosesTheFormatTheClipboardGets) {
    QAction* font = window_->menuCommand(IDM_FORMAT_FONT);
    QAction* bbcode = window_->menuCommand(IDM_FORMAT_BBCODE);
    ASSERT_NE(font, nullptr);
    ASSERT_NE(bbcode, nullptr);
    EXPECT_TRUE(font->isChecked());
    // The action group is what makes the formats exclude one another, so the old mark goes without
    // being cleared by hand.
    EXPECT_NE(font->actionGroup(), nullptr);
    // The second O opens a submenu instead of running a command, so the active popup is asked for
    // again before the next key.
    MenuKeys(Qt::Key_O, Qt::Key_O);
    QWidget* submenu = QApplication::activePopupWidget();
    ASSERT_NE(submenu, nullptr) << "no submenu opened";
    QTest::keyClick(submenu, Qt::Key_B);
    QCoreApplication::processEvents();
    EXPECT_EQ(app_->output.outputFormat, 2);
    EXPECT_TRUE(bbcode->isChecked());
    EXPECT_FALSE(font->isChecked());

    // The last two bytes are a combining accent that belongs to the e before it. Colouring by code
    // point would put the accent in an element of its own and tear it off its letter.
    TypeText(QString::fromUtf8("[b]e\xcc\x81"));
    QTest::mouseClick(Control(IDC_COPY_TO_CLIPBOARD), Qt::LeftButton);
    const std::string copied = QGuiApplication::clipboard()->text().toStdString();
    // Searching backwards from position 0 succeeds just at the start, so this is a prefix test.
    // The [b] tag passes through uncoloured, and the first colour element begins at the letter.
    EXPECT_EQ(copied.rfind("[b][color=#", 0), 0u) << copied;
    EXPECT_NE(copied.find("]e\xcc\x81[/color]"), std::string::npos) << copied;
}

TEST_F(SessionTest, AltOThenMTogglesMergeSameColoursAndItsCheckMark) {
    QAction* merge = window_->menuCommand(IDM_MERGE_RUNS);
    ASSERT_NE(merge, nullptr);
    EXPECT_FALSE(merge->isChecked());
    MenuKeys(Qt::Key_O, Qt::Key_M);
    EXPECT_EQ(app_->output.mergeRuns, 1);
    EXPECT_TRUE(merge->isChecked());
    MenuKeys(Qt::Key_O, Qt::Key_M);
    EXPECT_EQ(app_->output.mergeRuns, 0);
    EXPECT_FALSE(merge->isChecked());
}

TEST_F(SessionTest, AboutShowsVersionAndUpdatesAddressAndEndsWithEsc) {
    MenuKeys(Qt::Key_H, Qt::Key_A);
    std::vector<QDialog*> about = OpenInfoDialogs(QStringLiteral("About..."));
    ASSERT_EQ(about.size(), 1u);
    QDialog* dialog = about.front();
    // The dialog belongs to the main window but does not block it, so it is found by its title and
    // not answered like a modal one.
    EXPECT_EQ(dialog->parentWidget(), window_.data());
    EXPECT_FALSE(dialog->isModal());
    auto* address = dialog->findChild<QLineEdit*>();
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->isReadOnly());
    EXPECT_TRUE(address->text().endsWith(QStringLiteral("/mirvo_updates.html")));
    QStringList labels;
    // The labels are gathered first and compared whole, including the blanks around the version
    // text.
    for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral(" Version 1.10 ")));
    EXPECT_TRUE(labels.contains(QStringLiteral("MIT licence; notices in " MIRVO_NOTICES)));
    EXPECT_TRUE(labels.contains(QStringLiteral("For free updates, visit:")));
    // Every control lies inside the dialog.
    for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(dialog->rect().contains(child->geometry())) << child->metaObject()->className();
    }
    QTest::keyClick(dialog, Qt::Key_Escape);
    DeleteLaterNow();
    EXPECT_TRUE(OpenInfoDialogs(QStringLiteral("About...")).empty());
    // The mode in the state must be back at 0 once the dialog has ended.
    EXPECT_EQ(app_->infoDialogMode, 0);
}

TEST_F(SessionTest, TwoAboutDialogsEndOneAtATimeWhileTheWindowWorks) {
    // Triggering the command twice must give two separate dialogs, not bring the first one
    // forward.
    window_->menuCommand(IDM_ABOUT)->trigger();
    window_->menuCommand(IDM_ABOUT)->trigger();
    std::vector<QDialog*> about = OpenInfoDialogs(QStringLiteral("About..."));
    ASSERT_EQ(about.size(), 2u);
    auto* ok = about[0]->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    // Which of the two is first in the list does not matter: ending one must leave exactly the
    // other.
    QTest::mouseClick(ok, Qt::LeftButton);
    DeleteLaterNow();
    EXPECT_EQ(OpenInfoDialogs(QStringLiteral("About...")).size(), 1u);
    // With one dialog still open the Swap button has to work, which shows that the main window is
    // not blocked.
    QTest::mouseClick(Control(IDC_SWAP), Qt::LeftButton);
    EXPECT_TRUE(SameColour(Fixture(255), app_->edit.palette[0]));
    // The close box ends the other one the same way.
    OpenInfoDialogs(QStringLiteral("About...")).front()->close();
    DeleteLaterNow();
    EXPECT_TRUE(OpenInfoDialogs(QStringLiteral("About...")).empty());
}

TEST_F(SessionTest, QuickHelpShowsTheHelpAddressAndEndsWithEnter) {
    MenuKeys(Qt::Key_H, Qt::Key_Q);
    std::vector<QDialog*> help = OpenInfoDialogs(QStringLiteral("Quick Help"));
    ASSERT_EQ(help.size(), 1u);
    auto* address = help.front()->findChild<QLineEdit*>();
    ASSERT_NE(address, nullptr);
    EXPECT_TRUE(address->text().endsWith(QStringLiteral("/mirvo_help.html")));
    QStringList labels;
    for (QLabel* label : help.front()->findChildren<QLabel*>()) labels << label->text();
    EXPECT_TRUE(labels.contains(QStringLiteral("Mirvo understands HTML tags and &char; entities.")));
    // The longest texts wrap within their boxes, none cut off at the bottom.
    for (QLabel* label : help.front()->findChildren<QLabel*>()) {
        // The height a label needs at its present width is compared with the height it has; a
        // larger need would cut off the last line.
        EXPECT_LE(label->heightForWidth(label->width()), label->height())
            << label->text().toStdString();
    }
    // Enter is sent to the dialog, not to a button, so it has to reach the default button to end
    // it.
    QTest::keyClick(help.front(), Qt::Key_Return);
    DeleteLaterNow();
    EXPECT_TRUE(OpenInfoDialogs(QStringLiteral("Quick Help")).empty());
}

// Every text of both dialogs is shown whole: one-line texts fit across, wrapped ones down.
TEST_F(SessionTest, EveryInfoDialogTextFitsItsBox) {
    // Both dialogs are open together, so each title must find exactly one of them.
    window_->menuCommand(IDM_ABOUT)->trigger();
    window_->menuCommand(IDM_QUICK_HELP)->trigger();
    for (const QString& title : {QStringLiteral("About..."), QStringLiteral("Quick Help")}) {
        std::vector<QDialog*> dialogs = OpenInfoDialogs(title);
        ASSERT_EQ(dialogs.size(), 1u) << title.toStdString();
        for (QLabel* label : dialogs.front()->findChildren<QLabel*>()) {
            const std::string text = label->text().toStdString();
            // Wrapped labels can grow downwards, so their needed height is measured. A label in
            // one line must fit in width as well as in height.
            if (label->wordWrap()) {
                EXPECT_LE(label->heightForWidth(label->width()), label->height()) << text;
            } else {
                EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                    << text;
                EXPECT_LE(label->fontMetrics().height(), label->height()) << text;
            }
        }
        for (QPushButton* button : dialogs.front()->findChildren<QPushButton*>()) {
            // The ampersand marks the mnemonic and is not drawn as a character, so it must not
            // count towards the width.
            const QString text = button->text().remove(u'&');
            EXPECT_LE(button->fontMetrics().horizontalAdvance(text), button->width())
                << text.toStdString();
        }
        dialogs.front()->close();
    }
    DeleteLaterNow();
}

TEST_F(SessionTest, ErrorMessageIsACriticalBoxOwnedByTheWindow) {
    QString title, text;
    QWidget* parent = nullptr;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // The box's properties are copied out while it is open, because the box may be gone when the
    // call that showed it returns.
    AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        parent = box->parentWidget();
        icon = box->icon();
        box->accept();
    });
    platform::ShowErrorMessage("Save Palette", "No space left on device");
    EXPECT_EQ(title, QStringLiteral("Save Palette"));
    EXPECT_EQ(text, QStringLiteral("No space left on device"));
    EXPECT_EQ(parent, window_.data());
    EXPECT_EQ(icon, QMessageBox::Critical);
}

// ---- Clipboard and preview -----------------------------------------------------------------

TEST_F(SessionTest, CopyToClipboardPutsTheFragmentAsText) {
    // A known text is put on the clipboard first, so the checks below cannot be met by something
    // left there earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    TypeText(QString::fromUtf8("A\xc3\xa9"));
    QTest::mouseClick(Control(IDC_COPY_TO_CLIPBOARD), Qt::LeftButton);
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("<font color=\"#"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral(">A</font>"))) << copied.toStdString();
    // The two-byte character stays whole in its own element.
    EXPECT_TRUE(copied.contains(QString::fromUtf8(">\xc3\xa9</font>"))) << copied.toStdString();
    // Copying must not open a page as the preview does.
    EXPECT_TRUE(urls_.opened.empty());
}

TEST_F(SessionTest, TextWithoutVisibleCharactersLeavesTheClipboardAlone) {
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    // The text has tags but no character to colour, so there is nothing to copy and the earlier
    // clipboard text has to stay.
    TypeText(QStringLiteral("<b></b>"));
    QTest::mouseClick(Control(IDC_COPY_TO_CLIPBOARD), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
}

TEST_F(SessionTest, PreviewOpensOnePageFileThatGoesAtExit) {
    app_->output.backColor = Rgb{0, 128, 255};
    TypeText(QStringLiteral("Hi"));
    QTest::mouseClick(Control(IDC_PREVIEW), Qt::LeftButton);
    // The button is pressed twice, so a preview that made a new file each time would show as two
    // different addresses.
    QTest::mouseClick(Control(IDC_PREVIEW), Qt::LeftButton);
    ASSERT_EQ(urls_.opened.size(), 2u);
    EXPECT_EQ(urls_.opened[0], urls_.opened[1]);
    ASSERT_TRUE(urls_.opened[0].isLocalFile());
    const std::string page = urls_.opened[0].toLocalFile().toStdString();
    // The page must lie below the test's temporary folder; the slash keeps a folder whose name
    // merely begins the same from matching.
    EXPECT_EQ(page.rfind(tempDir_ + "/", 0), 0u) << page;
    const std::string contents = ReadFile(page);
    EXPECT_EQ(contents.rfind("<HTML>\n<HEAD>\n<META charset=\"utf-8\">\n<TITLE>", 0), 0u);
    // The back colour (0, 128, 255) becomes two hex digits a channel: 00, 80 and ff.
    EXPECT_NE(contents.find("<BODY BGCOLOR=\"#0080ff\">\n"), std::string::npos);
    EXPECT_NE(contents.find(">H</font>"), std::string::npos);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
    CloseWindow();
    // The page belongs to the session, so closing the window has to remove it.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(page)));
}

TEST_F(SessionTest, APreviewWithoutAProgramForHtmlSaysSoAndNamesThePage) {
    // An empty name stands for a desktop on which no program opens HTML pages.
    SetHtmlProgram("");
    TypeText(QStringLiteral("Hi"));
    QString text;
    QString title;
    bool answered = false;
    AnswerNextModal<QMessageBox>(
        [&](QMessageBox* box) {
            text = box->text();
            title = box->windowTitle();
            box->accept();
        },
        &answered);
    QTest::mouseClick(Control(IDC_PREVIEW), Qt::LeftButton);
    // The flag is checked first, since without a message box the two strings would be empty and
    // the later failures would say little.
    ASSERT_TRUE(answered) << "no message box";
    EXPECT_EQ(title, QStringLiteral("Preview"));
    EXPECT_TRUE(text.contains(QString::fromStdString(app_->previewPath))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("No program is registered for HTML pages.")))
        << text.toStdString();
    EXPECT_TRUE(urls_.opened.empty());
}

// ---- Closing and restarting ----------------------------------------------------------------

TEST_F(SessionTest, AltFThenXClosesTheWindowAndSavesTheSettings) {
    // With no settings file before the close, the one read afterwards must have been written by
    // it.
    ASSERT_FALSE(QFile::exists(QString::fromStdString(SettingsPath())));
    MenuKeys(Qt::Key_F, Qt::Key_X);
    // The window goes by deferred deletion, so the guarded pointer turns null after these events
    // have been run.
    DeleteLaterNow();
    EXPECT_TRUE(window_.isNull());
    EXPECT_EQ(mirvo_qt::CurrentMainWindow(), nullptr);
    const std::string settings = ReadFile(SettingsPath());
    EXPECT_NE(settings.find("[Mirvo]"), std::string::npos);
}

// Each shortcut of the menu table, pressed with the focus outside the edit box, opens what its
// item opens.
TEST_F(SessionTest, ShortcutKeysOpenTheirDialogs) {
    struct Case {
        QKeyCombination keys;
        QString title;
    };
    const Case cases[] = {
        {Qt::CTRL | Qt::Key_O, QStringLiteral("Open Palette")},
        {Qt::CTRL | Qt::Key_S, QStringLiteral("Save Palette")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The offscreen platform does not give the focus back to the window after a dialog.
        QApplication::setActiveWindow(window_.data());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data()));
        // The focus is put on a button, so the shortcut has to work for the window as a whole and
        // not through the edit box.
        Control(IDC_SPREAD)->setFocus();
        QString title;
        AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            // Rejecting the dialog leaves palette and files alone, so both rounds begin from the
            // same state.
            dialog->reject();
        });
        QTest::keyClick(Control(IDC_SPREAD), c.keys.key(), c.keys.keyboardModifiers());
        EXPECT_EQ(title, c.title);
        // If a shortcut opened nothing, its answer would still be waiting and could take the
        // dialog of the next round. Cancelling it keeps the two apart.
        qt_harness::CancelPendingAnswers();
    }
}

TEST_F(SessionTest, DesktopKeysOpenQuickHelpAndQuit) {
    QTest::keyClick(window_.data(), Qt::Key_F1);
    ASSERT_EQ(OpenInfoDialogs(QStringLiteral("Quick Help")).size(), 1u);
    // Quick Help has come up as a window of its own, so the main window is made active again
    // before the next shortcut is sent to it.
    QApplication::setActiveWindow(window_.data());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data()));
    QTest::keyClick(window_.data(), Qt::Key_Q, Qt::ControlModifier);
    DeleteLaterNow();
    EXPECT_TRUE(window_.isNull());
    // The help dialog was still open; it must go together with the window.
    EXPECT_TRUE(OpenInfoDialogs(QStringLiteral("Quick Help")).empty());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(SettingsPath())));
}

// A save that fails at exit asks; the question names the file and the reason, and offers to
// try again or to quit without saving.
TEST_F(SessionTest, AFailedSaveAtExitAsksToTryAgainOrQuitWithoutSaving) {
    struct Case {
        const char* answer;
        bool saved;
    };
    const Case cases[] = {{"retry", true}, {"quit", false}};
    for (const Case& c : cases) {
        // The first round ends with the window closed, so the second needs a new one.
        if (!window_) Start();
        const QString path = QString::fromStdString(SettingsPath());
        // The retry round leaves a real settings file behind. It has to go before a folder can be
        // made at the same path, and that folder is what makes the save fail with the reason
        // checked below.
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path)) << "a folder where the file should be";
        QString title, text;
        QStringList buttons;
        QWidget* parent = nullptr;
        AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
            title = box->windowTitle();
            text = box->text();
            parent = box->parentWidget();
            for (QAbstractButton* button : box->buttons()) buttons << button->text();
            if (std::strcmp(c.answer, "retry") == 0) {
                // The obstacle is removed while the question is still open, so the second attempt
                // finds a free path and succeeds.
                QDir(path).removeRecursively();
                box->button(QMessageBox::Retry)->click();
            } else {
                // The button for quitting is found by its role, not by its text; the text is
                // checked separately below.
                for (QAbstractButton* button : box->buttons())
                    if (box->buttonRole(button) == QMessageBox::DestructiveRole) button->click();
            }
        });
        CloseWindow();
        EXPECT_TRUE(window_.isNull()) << c.answer;
        EXPECT_EQ(title, QStringLiteral("Settings Not Saved"));
        EXPECT_TRUE(text.contains(path)) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Is a directory"))) << text.toStdString();
        EXPECT_TRUE(buttons.contains(QStringLiteral("&Quit Without Saving")))
            << buttons.join(',').toStdString();
        EXPECT_EQ(buttons.size(), 2);
        EXPECT_NE(parent, nullptr) << "owned by the window that is closing";
        // After a retry the path is a file with the settings; after quitting it is still the
        // folder, so nothing was written there.
        EXPECT_EQ(QFileInfo(path).isFile(), c.saved) << c.answer;
        EXPECT_EQ(QFileInfo(path).isDir(), !c.saved) << c.answer;
        QDir(path).removeRecursively();
    }
}

// A text that is not UTF-8 was saved by an older program in code page 1252: the box shows
// its letters, and it is saved back as UTF-8, edited or not.
TEST_F(SessionTest, TextThatIsNotUtf8IsReadInTheOlderProgramsCodePage) {
    struct Case {
        const char* typed;  // appended to the text before closing; nullptr: nothing typed
        const char* saved;
    };
    const Case cases[] = {
        {nullptr, "LastHTML=a\xc3\xbf" "b\xc3\x83\r\n"},
        {"c", "LastHTML=a\xc3\xbf" "b\xc3\x83" "c\r\n"},
    };
    for (const Case& c : cases) {
        // Closing writes the settings, so the window must be closed before the test puts its own
        // file in place, or that file would be overwritten.
        CloseWindow();
        // In code page 1252 the byte ff is U+00FF and c3 is U+00C3, which in UTF-8 are c3 bf and
        // c3 83. The literal is split before the b, because a hex escape would otherwise take that
        // letter in as another digit.
        WriteSettings("[Mirvo]\r\nLastHTML=a\xff" "b\xc3\r\n");
        Start();
        EXPECT_STREQ(app_->text, "a\xc3\xbf" "b\xc3\x83") << "read in code page 1252";
        EXPECT_EQ(Edit()->text(), QString::fromUtf8("a\xc3\xbf" "b\xc3\x83"));
        if (c.typed) {
            Edit()->end(false);
            qt_harness::TypeText(Edit(), QString::fromUtf8(c.typed));
        }
        // In the first round nothing was typed, so this close shows that the text is converted
        // even when the box was never edited.
        CloseWindow();
        const std::string settings = ReadFile(SettingsPath());
        EXPECT_NE(settings.find(c.saved), std::string::npos) << settings.substr(0, 60);
    }
}

// Ctrl+Z is the palette's Undo everywhere but in the edit box, which keeps it for its typing.
TEST_F(SessionTest, CtrlZUndoesThePaletteOutsideTheEditBoxAndTheTypingInIt) {
    const Palette before = app_->edit.palette;
    app_->selection.primary = 10;
    app_->selection.secondary = 200;
    // The command is run directly on the state, which gives the palette one step that Ctrl+Z can
    // take back.
    OnCommand(*app_, IDC_RND);
    Control(IDC_SPREAD)->setFocus();
    QTest::keyClick(Control(IDC_SPREAD), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(0, std::memcmp(&before, &app_->edit.palette, sizeof before));

    // Setting the text clears the line edit's own undo history, so the typed mark is the one thing
    // there is to undo in the box.
    Edit()->setText(QStringLiteral("Hi"));
    Edit()->setFocus();
    qt_harness::TypeText(Edit(), QStringLiteral("!"));
    // The palette gets a fresh step as well. If the key reached the palette command from inside
    // the box, this step would be undone and the comparison at the end would fail.
    OnCommand(*app_, IDC_RND);
    const Palette randomised = app_->edit.palette;
    QTest::keyClick(Edit(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Edit()->text(), QStringLiteral("Hi"));
    EXPECT_EQ(std::string(app_->text), "Hi");
    EXPECT_EQ(0, std::memcmp(&randomised, &app_->edit.palette, sizeof randomised));
}

TEST_F(SessionTest, ShutDownRunsOnceHoweverOftenTheWindowIsClosed) {
    window_->close();
    // Removing the file proves that the first close saved it, and clears the way: if the later
    // closes ran the shut-down again, the file would be back.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(SettingsPath())));
    window_->close();
    platform::CloseMainWindow();
    DeleteLaterNow();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsPath())));
}

TEST_F(SessionTest, StateAndRecentPalettesComeBackAfterARestart) {
    const std::string palette = PaletteFile("warm.tfp");
    // The file exists beforehand with other bytes, so the save has to go through the question
    // about replacing it.
    WritePaletteFile(palette, 7);
    TypeText(QStringLiteral("Hello <b>there</b>"));
    // The value is set in the state alone, without the bar; after the restart the bar must show it
    // too.
    app_->display.window = 200;
    window_->menuCommand(IDM_FOLLOW_SLIDERS)->trigger();
    window_->menuCommand(IDM_FORMAT_ANSI)->trigger();
    window_->menuCommand(IDM_MERGE_RUNS)->trigger();
    AnswerFileDialog(root_.path(), QStringLiteral("warm.tfp"));
    window_->menuCommand(IDM_SAVE_PALETTE)->trigger();
    // Saved over the file, and listed first in the File menu.
    const std::string saved = ReadFile(palette);
    ASSERT_EQ(saved.size(), 768u);
    // Byte 0 is the red of entry 0 and byte 4 the green of entry 1, as each entry takes three
    // bytes. The cast is needed because a plain char may be signed, which would turn 255 into -1.
    EXPECT_EQ(std::uint8_t(saved[0]), Fixture(0).red);
    EXPECT_EQ(std::uint8_t(saved[4]), Fixture(1).green);
    QAction* recent = window_->menuCommand(IDM_RECENT_FIRST);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), QStringLiteral("warm.tfp"));
    EXPECT_EQ(window_->fileMenu()->actions().last(), recent);
    CloseWindow();

    Start();
    EXPECT_EQ(app_->display.window, 200);
    EXPECT_EQ(qobject_cast<QScrollBar*>(Control(IDC_WINDOW_BAR))->value(), 200);
    EXPECT_EQ(Edit()->text(), QStringLiteral("Hello <b>there</b>"));
    // A fresh start marks the whole restored text and puts the focus in the box, so typing
    // replaces it straight away.
    EXPECT_EQ(Edit()->selectedText(), Edit()->text());
    EXPECT_EQ(QApplication::focusWidget(), Edit());
    EXPECT_TRUE(window_->menuCommand(IDM_FOLLOW_SLIDERS)->isChecked());
    EXPECT_TRUE(window_->menuCommand(IDM_FORMAT_ANSI)->isChecked());
    EXPECT_FALSE(window_->menuCommand(IDM_FORMAT_FONT)->isChecked());
    EXPECT_TRUE(window_->menuCommand(IDM_MERGE_RUNS)->isChecked());
    EXPECT_EQ(app_->output.outputFormat, 5);
    EXPECT_EQ(app_->output.mergeRuns, 1);
    // The action from before the close belonged to the old window, so it has to be looked up
    // again.
    recent = window_->menuCommand(IDM_RECENT_FIRST);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->text(), QStringLiteral("warm.tfp"));
    // Opening the recent entry reads the file again.
    WritePaletteFile(palette, 9);
    recent->trigger();
    DeleteLaterNow();
    EXPECT_TRUE(SameColour(Rgb{9, 9, 9}, app_->edit.palette[100]));
    ASSERT_NE(window_->menuCommand(IDM_RECENT_FIRST), nullptr);
    // Opening an entry that is already listed must move or keep it, not list it twice.
    EXPECT_EQ(window_->menuCommand(IDM_RECENT_FIRST + 1), nullptr);
}

// `mirvo FILE`: the window starts with that palette and the file first in the recent menu,
// before the entries that the settings brought.
TEST_F(SessionTest, APaletteFileOnTheCommandLineIsLoadedAndRemembered) {
    const std::string older = PaletteFile("older.tfp");
    const std::string named = PaletteFile("named.tfp");
    WritePaletteFile(older, 1);
    WritePaletteFile(named, 77);
    // The older entry is put in the list directly, with the folder ending in a slash, and closing
    // the window carries it into the settings for the next start.
    AddRecent(*app_, "older.tfp", (root_.path() + u'/').toUtf8().constData());
    CloseWindow();
    Start(QString::fromStdString(named));
    EXPECT_TRUE(SameColour(Rgb{77, 77, 77}, app_->edit.palette[200]));
    QAction* first = window_->menuCommand(IDM_RECENT_FIRST);
    QAction* second = window_->menuCommand(IDM_RECENT_FIRST + 1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("named.tfp"));
    EXPECT_EQ(second->text(), QStringLiteral("older.tfp"));
    // Undo goes back to the palette the window started with.
    window_->menuCommand(IDC_UNDO)->trigger();
    EXPECT_FALSE(SameColour(Rgb{77, 77, 77}, app_->edit.palette[200]));
}

// Buttons and presets of every kind, then the keys back and forth over all of them: each
// step shows exactly the palette of its place, and the menu greys what has nothing to take.
TEST_F(SessionTest, UndoAndRedoKeysWalkTheHistoryAndTheMenuGreysItsEnds) {
    QAction* undo = window_->menuCommand(IDC_UNDO);
    QAction* redo = window_->menuCommand(IDM_REDO);
    ASSERT_NE(undo, nullptr);
    ASSERT_NE(redo, nullptr);
    EXPECT_FALSE(undo->isEnabled());  // nothing to undo after start-up
    EXPECT_FALSE(redo->isEnabled());
    // Two entries far apart are selected, so that commands working on a selection have a range to
    // change.
    app_->selection.primary = 10;
    app_->selection.secondary = 200;
    // seen[k] is the palette after k steps. Five buttons and one preset make seven palettes, from
    // index 0 for the start to index 6 for the present one.
    std::vector<Palette> seen{app_->edit.palette};
    for (int id : {IDC_NEGATIVE, IDC_SWAP, IDC_FALSE, IDC_SPREAD, IDC_ANTIQUE}) {
        QTest::mouseClick(Control(id), Qt::LeftButton);
        seen.push_back(app_->edit.palette);
    }
    window_->menuCommand(IDM_PRESET_FIRST + 3)->trigger();
    seen.push_back(app_->edit.palette);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    QWidget* focus = Control(IDC_SPREAD);
    focus->setFocus();
    // The present palette is the last one, so the first Undo must show the one before it, index 5,
    // and the sixth must show the start.
    for (int k = int(seen.size()) - 2; k >= 0; --k) {
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(0, std::memcmp(&seen[k], &app_->edit.palette, sizeof(Palette))) << k;
    }
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    for (std::size_t k = 1; k < seen.size(); ++k) {
        // Both keys of Redo, in turn.
        if (k % 2) QTest::keyClick(focus, Qt::Key_Y, Qt::ControlModifier);
        else QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(0, std::memcmp(&seen[k], &app_->edit.palette, sizeof(Palette))) << k;
    }
    EXPECT_FALSE(redo->isEnabled());
    // The Undo button is Edit > Undo.
    QTest::mouseClick(Control(IDC_UNDO), Qt::LeftButton);
    // After the redo keys the last palette is in force again, so one press of the button must give
    // the one before it.
    EXPECT_EQ(0, std::memcmp(&seen[seen.size() - 2], &app_->edit.palette, sizeof(Palette)));
}

// Ctrl+Enter copies the fragment from the edit box and from anywhere else in the window.
TEST_F(SessionTest, CtrlEnterIsCopyToClipboard) {
    Edit()->setText(QStringLiteral("Hi"));
    // The cast is there because the elements of a braced list in a loop must share one type, and
    // the edit box comes as a QLineEdit pointer.
    for (QWidget* focus : {static_cast<QWidget*>(Edit()), Control(IDC_SPREAD)}) {
        // The clipboard is emptied in each round, so the second cannot pass on what the first had
        // copied.
        QGuiApplication::clipboard()->clear();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_NE(QGuiApplication::clipboard()->text().indexOf(QStringLiteral(">H</font>")), -1)
            << QGuiApplication::clipboard()->text().toStdString();
    }
}

// A palette file dropped on the window loads as one step and heads the recent list; text
// dropped on the edit box goes in as one line.
TEST_F(SessionTest, ADroppedPaletteFileLoadsAndDroppedTextBecomesOneLine) {
    const std::string path = root_.filePath(QStringLiteral("dropped.tfp")).toStdString();
    WritePaletteFile(path, 99);
    const Palette before = app_->edit.palette;
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
    const QPoint at = window_->clientArea()->geometry().center();
    // The events are built by hand and sent in the order of a real drag: a drop is sent after the
    // enter event has been accepted.
    QDragEnterEvent enter(at, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_, &drop);
    EXPECT_TRUE(SameColour(Rgb{99, 99, 99}, app_->edit.palette[200]));
    ASSERT_NE(window_->menuCommand(IDM_RECENT_FIRST), nullptr);
    EXPECT_EQ(window_->menuCommand(IDM_RECENT_FIRST)->text(), QStringLiteral("dropped.tfp"));
    // A single Undo must bring the old palette back, so the drop may record no more than one step.
    window_->menuCommand(IDC_UNDO)->trigger();
    EXPECT_EQ(0, std::memcmp(&before, &app_->edit.palette, sizeof before));

    // Text alone is no palette: the window takes no such drop.
    QMimeData words;
    words.setText(QStringLiteral("two\nlines"));
    QDragEnterEvent wordsOnWindow(at, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    // The event starts out refused, so it can end up accepted only if the window asks for it.
    wordsOnWindow.setAccepted(false);
    QApplication::sendEvent(window_, &wordsOnWindow);
    EXPECT_FALSE(wordsOnWindow.isAccepted());
    Edit()->clear();
    const QPoint inEdit = Edit()->rect().center();
    QDragEnterEvent wordsOnEdit(inEdit, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit(), &wordsOnEdit);
    // The box gets the move between enter and drop as well, as in a real drag, so its own handling
    // runs in the usual order.
    QDragMoveEvent move(inEdit, Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit(), &move);
    QDropEvent dropWords(QPointF(inEdit), Qt::CopyAction, &words, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Edit(), &dropWords);
    // The line break in the dropped text turns into one blank, by the same rule as in a paste.
    EXPECT_EQ(Edit()->text(), QStringLiteral("two lines"));
    EXPECT_EQ(std::string(app_->text), "two lines");
}

TEST_F(SessionTest, FileDialogsOfferBothTypesAndRememberTypeAndFolder) {
    const QString folder = root_.filePath(QStringLiteral("palettes"));
    ASSERT_TRUE(QDir().mkpath(folder));
    WritePaletteFile((folder + QStringLiteral("/cool.tfp")).toStdString(), 40);
    QString title, startType;
    QStringList types;
    // Index 7 is the last entry of the type list, All Files. It differs from the type first
    // offered, so the second dialog can show that the choice was remembered.
    AnswerFileDialog(folder, QStringLiteral("cool.tfp"), 7, &title, &types, nullptr, &startType);
    window_->menuCommand(IDM_LOAD_PALETTE)->trigger();
    EXPECT_EQ(title, QStringLiteral("Open Palette"));
    EXPECT_EQ(types, (QStringList{"Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex)", "Mirvo Palettes (*.tfp)",
                                  "Adobe Color Tables (*.act)", "GIMP Palettes (*.gpl)",
                                  "JASC Palettes (*.pal)", "Hex Lists (*.hex)", "All Files (*.*)"}));
    EXPECT_TRUE(startType.startsWith(QStringLiteral("Palettes (*.tfp;*.act;*.gpl;*.pal;*.hex)")));
    EXPECT_TRUE(SameColour(Rgb{40, 40, 40}, app_->edit.palette[3]));
    // The folder is kept with a slash at its end, so a file name can be put straight behind it.
    EXPECT_EQ(std::string(app_->paletteDir), folder.toStdString() + "/");
    EXPECT_EQ(app_->filterIndex, 7);

    QString startFolder;
    // The second dialog is the Save one: folder and type chosen while loading must carry over to
    // it. It is rejected, so nothing is written.
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        title = dialog->windowTitle();
        startFolder = dialog->directory().absolutePath();
        startType = dialog->selectedNameFilter();
        dialog->reject();
    });
    window_->menuCommand(IDM_SAVE_PALETTE)->trigger();
    EXPECT_EQ(title, QStringLiteral("Save Palette"));
    EXPECT_EQ(startFolder, folder);
    EXPECT_TRUE(startType.startsWith(QStringLiteral("All Files (*.*)")));
}

TEST_F(SessionTest, LoadRefusesANameThatDoesNotExist) {
    bool refused = false;
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        dialog->setDirectory(root_.path());
        qt_harness::TypeFileName(dialog, QStringLiteral("missing.tfp"));
        // Qt may explain with a warning box; either way the dialog must stay open.
        QPointer<QTimer> warning =
            AnswerNextModal<QMessageBox>([](QMessageBox* box) { box->accept(); });
        // The helper's result says whether the dialog closed on accepting. A name without a file
        // must keep it open, so false counts as refused here.
        refused = !qt_harness::AcceptOrCancel(dialog);
        delete warning.data();
    });
    const Palette before = app_->edit.palette;
    window_->menuCommand(IDM_LOAD_PALETTE)->trigger();
    EXPECT_TRUE(refused);
    EXPECT_EQ(0, std::memcmp(&before, &app_->edit.palette, sizeof before));
    // A refused name must not find its way into the recent list either.
    EXPECT_EQ(app_->recent.count, 0);
}

// ---- Palette formats and presets -----------------------------------------------------------

TEST_F(SessionTest, SaveTakesTheChosenTypesFormatAndExtensionForAPlainName) {
    struct Case {
        // The index counts from 1 in the order of the dialog's type list: 2 is the program's own
        // format, 4 GIMP, 5 JASC and 6 hex. With 1, the entry for several types at once, a plain
        // name gets the extension tfp.
        int filterIndex;
        const char* typed;
        const char* saved;  // the file that appears
        // The colours follow from this file's Fixture: entry 0 is 255 0 0 or ff0000, entry 1 is
        // 254 1 11 or fe010b.
        const char* start;  // how it begins
    };
    // Each name begins unlike the files saved before it, so that the name field's completion,
    // which may still be catching up with the folder, has no other file to offer.
    const Case cases[] = {
        {4, "gimp", "gimp.gpl", "GIMP Palette\nName: gimp\n"},
        {5, "jasc", "jasc.pal", "JASC-PAL\r\n0100\r\n256\r\n255 0 0\r\n"},
        {6, "list", "list.hex", "ff0000\nfe010b\n"},
        {2, "mirvo", "mirvo.tfp", "\xff\x00\x00\xfe\x01"},
        // A typed extension decides over the chosen type.
        {2, "typed.hex", "typed.hex", "ff0000\nfe010b\n"},
        {1, "first", "first.tfp", "\xff\x00\x00\xfe\x01"},
    };
    for (const Case& c : cases) {
        AnswerFileDialog(root_.path(), QString::fromUtf8(c.typed), c.filterIndex);
        window_->menuCommand(IDM_SAVE_PALETTE)->trigger();
        const std::string bytes = ReadFile(PaletteFile(c.saved));
        EXPECT_EQ(bytes.substr(0, std::strlen(c.start)), std::string(c.start)) << c.saved;
    }
}

TEST_F(SessionTest, AMalformedPaletteFromElsewhereIsNamedWithItsLineInAMessage) {
    const std::string path = PaletteFile("broken.gpl");
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("GIMP Palette\n1 2 3\n1 2 3 4\n4 5 x\n");
    // The file is closed before it is loaded, because buffered bytes might not be on the disk yet.
    file.close();
    QString text, title;
    AnswerFileDialog(root_.path(), QStringLiteral("broken.gpl"), 1);
    // The message follows the file dialog.
    AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
        title = box->windowTitle();
        text = box->text();
        box->accept();
    });
    const Palette before = app_->edit.palette;
    window_->menuCommand(IDM_LOAD_PALETTE)->trigger();
    EXPECT_EQ(title, QStringLiteral("Load Palette"));
    EXPECT_TRUE(text.contains(QString::fromStdString(path))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Line 4: expected red, green and blue"))) << text.toStdString();
    // The two good lines before the bad one must not have reached the palette: a load takes effect
    // whole or not at all.
    EXPECT_EQ(0, std::memcmp(&before, &app_->edit.palette, sizeof before));
}

TEST_F(SessionTest, APresetReplacesThePaletteWithUndoAndPerceptualSpreadIsACheckItem) {
    const Palette before = app_->edit.palette;
    MenuKeys(Qt::Key_O, Qt::Key_P);
    EXPECT_EQ(app_->edit.blend, Blend::Oklab);
    EXPECT_TRUE(window_->menuCommand(IDM_PERCEPTUAL_SPREAD)->isChecked());
    window_->menuCommand(IDM_PRESET_FIRST + 7)->trigger();  // greyscale
    // In OKLab the grey ramp is even in lightness, so its middle is darker than 128.
    EXPECT_TRUE(SameColour(Rgb{0, 0, 0}, app_->edit.palette[0]));
    EXPECT_TRUE(SameColour(Rgb{255, 255, 255}, app_->edit.palette[255]));
    EXPECT_LT(app_->edit.palette[128].red, 110);
    window_->menuCommand(IDC_UNDO)->trigger();
    // One Undo gives back the start palette, so the switch of the blend took no place in the
    // history.
    EXPECT_EQ(0, std::memcmp(&before, &app_->edit.palette, sizeof before));
    // The preset is put back first, so the same command then runs again over its own OKLab result
    // with the other blend.
    window_->menuCommand(IDM_REDO)->trigger();
    MenuKeys(Qt::Key_O, Qt::Key_P);
    EXPECT_EQ(app_->edit.blend, Blend::Rgb);
    EXPECT_FALSE(window_->menuCommand(IDM_PERCEPTUAL_SPREAD)->isChecked());
    window_->menuCommand(IDM_PRESET_FIRST + 7)->trigger();
    // In plain RGB the ramp from 0 to 255 climbs by one for each entry, so entry 128 is exactly
    // 128, against less than 110 in OKLab.
    EXPECT_TRUE(SameColour(Rgb{128, 128, 128}, app_->edit.palette[128]));
}

}  // namespace
