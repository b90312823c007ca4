// The file dialog service on its own: file types, default extension, the two rules that
// decide what may be chosen, and the path, name and type that come back.
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

#include "platform.h"
#include "qt_harness.h"

namespace {

using qt_harness::AnswerNextModal;
using qt_harness::WindowTest;

// A request numbers these from 1, so 1 is the palettes row and 2 the row for all files.
constexpr platform::FileTypeRow kTypes[] = {{"Palettes (*.tfp)", "*.tfp"},
                                            {"All Files (*.*)", "*.*"}};

// Which of the request's two rules a case sets.
enum class Rule { None, MustExist, ConfirmReplace };

// None means that no replace question may appear; the other two expect one and say which button is
// pressed.
enum class Question { None, AnswerYes, AnswerNo };

struct DialogCase {
    const char* label;
    bool save;
    Rule rule;
    const char* typed;    // what the user types into the name field
    bool fileExists;      // whether typed (with extension) names an existing file
    Question question;    // the replace question expected, and how it is answered
    bool refused;         // the dialog keeps asking (with or without a warning)
    bool accepted;
    const char* chosen;   // the name part that comes back
};

// WindowTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class FileDialogTest : public WindowTest, public ::testing::WithParamInterface<DialogCase> {
protected:
    void SetUp() override {
        // The base goes first: it redirects the config and temporary folders that the program
        // started by Start() is to use.
        WindowTest::SetUp();
        Start();
    }
};

TEST_P(FileDialogTest, ChoosesAsTheRulesSay) {
    const DialogCase& c = GetParam();
    const QString folder = root_.filePath(QStringLiteral("files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (c.fileExists) {
        // Made under the chosen name, not the typed one: for "OpenAddsExtension" the user types
        // "a" while the file on disk is a.tfp. The file closes at the end of this block, before
        // the dialog lists the folder.
        QFile file(folder + u'/' + QString::fromUtf8(c.chosen));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Ends in a slash so that it serves both as the initial folder and as the prefix of the
    // expected path.
    const std::string folderBytes = QFile::encodeName(folder).toStdString() + "/";

    bool asked = false, refused = false;
    QString startFolder;
    // Armed before ShowFileDialog, which does not return until the dialog is done; the timer fires
    // inside the dialog's own event loop. The captured locals outlive that call.
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        startFolder = dialog->directory().absolutePath();
        qt_harness::TypeFileName(dialog, QString::fromUtf8(c.typed));
        // Armed before the dialog is accepted, because a message box opens from within accept()
        // and blocks there until it is answered.
        QPointer<QTimer> question = AnswerNextModal<QMessageBox>([&](QMessageBox* box) {
            if (box->icon() == QMessageBox::Question || box->button(QMessageBox::Yes)) {
                asked = true;
                // A question that the case did not expect is answered Yes, so the test goes on and
                // fails at the check of asked instead of hanging.
                box->button(c.question == Question::AnswerNo ? QMessageBox::No : QMessageBox::Yes)
                    ->click();
            } else {
                box->accept();  // a "file not found" warning
            }
        });
        // A refused name leaves the dialog open: the user then cancels it.
        refused = !qt_harness::AcceptOrCancel(dialog);
        // The pointer is null if the timer has already deleted itself, and deleting null does
        // nothing. A timer still polling could otherwise answer a later message box.
        delete question.data();  // no question or warning came
    });

    char path[512] = "";
    platform::FileDialogRequest request{};
    request.save = c.save;
    request.title = "Pick";
    request.fileTypes = kTypes;
    request.fileTypeCount = 2;
    // Goes in as 0, which is no row of kTypes; an accepted dialog must report 1, the first row.
    request.fileType = 0;
    request.path = path;
    request.pathCapacity = sizeof path;
    request.initialDir = folderBytes.c_str();
    // At most one of the two rules is set per case, and Rule::None leaves both off, so an existing
    // file is then taken without a question.
    request.fileMustExist = c.rule == Rule::MustExist;
    request.confirmReplace = c.rule == Rule::ConfirmReplace;
    // Given without a dot; it turns a typed "new" into new.tfp.
    request.defaultExtension = "tfp";
    EXPECT_EQ(platform::ShowFileDialog(request), c.accepted);
    EXPECT_EQ(asked, c.question != Question::None);
    EXPECT_EQ(refused, c.refused);
    // Filled in by the answer, so it stays empty and fails here if no file dialog opened.
    EXPECT_EQ(startFolder, folder);
    if (c.accepted) {
        EXPECT_EQ(std::string(path), folderBytes + c.chosen);
        // nameStart is the offset of the name within path: in "/x/files/a.tfp" it would be 9.
        EXPECT_EQ(std::string(path + request.nameStart), c.chosen);
        EXPECT_EQ(request.fileType, 1);
    }
}

// A refusal shows up as a dialog that stays open. In SaveOverRefused the No button returns to the
// file dialog, AcceptOrCancel then cancels it, and the request gives false: asked and refused are
// both true and accepted is false.
INSTANTIATE_TEST_SUITE_P(
    Rules, FileDialogTest,
    ::testing::Values(
        DialogCase{"OpenExisting", false, Rule::MustExist, "a.tfp", true, Question::None,
                   false, true, "a.tfp"},
        DialogCase{"OpenAddsExtension", false, Rule::MustExist, "a", true, Question::None,
                   false, true, "a.tfp"},
        DialogCase{"OpenMissing", false, Rule::MustExist, "gone.tfp", false, Question::None,
                   true, false, "gone.tfp"},
        DialogCase{"SaveNew", true, Rule::ConfirmReplace, "new", false, Question::None, false,
                   true, "new.tfp"},
        DialogCase{"SaveOverAsked", true, Rule::ConfirmReplace, "old.tfp", true,
                   Question::AnswerYes, false, true, "old.tfp"},
        DialogCase{"SaveOverRefused", true, Rule::ConfirmReplace, "old.tfp", true,
                   Question::AnswerNo, true, false, "old.tfp"},
        DialogCase{"SaveExistingOnly", true, Rule::MustExist, "old", true, Question::None,
                   false, true, "old.tfp"},
        DialogCase{"SaveNewWhereOnlyExistingMay", true, Rule::MustExist, "new.tfp", false,
                   Question::None, true, false, "new.tfp"},
        DialogCase{"SaveWithoutPrompt", true, Rule::None, "old.tfp", true, Question::None,
                   false, true, "old.tfp"}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.label); });

// The tests below take no parameter, so they need a fixture without the parameter interface of
// FileDialogTest.
class FileDialogLimits : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        Start();
    }
};

TEST_F(FileDialogLimits, APathLongerThanTheBufferIsAFailure) {
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        // The name alone has 22 characters, more than the 16 bytes of the buffer, whatever the
        // folder. The dialog itself accepts it; the failure has to come from ShowFileDialog
        // afterwards.
        qt_harness::TypeFileName(dialog, QStringLiteral("a-rather-long-name.tfp"));
        EXPECT_TRUE(qt_harness::AcceptOrCancel(dialog));
    });
    char path[16] = "";
    platform::FileDialogRequest request{};
    request.save = true;
    request.title = "Pick";
    request.fileTypes = kTypes;
    request.fileTypeCount = 2;
    request.path = path;
    request.pathCapacity = sizeof path;
    request.initialDir = tempDir_.c_str();
    EXPECT_FALSE(platform::ShowFileDialog(request));
}

TEST_F(FileDialogLimits, ChosenTypeComesBackForANameWithoutExtension) {
    // The file must exist because the request sets fileMustExist.
    QFile plain(root_.filePath(QStringLiteral("noextension")));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    AnswerNextModal<QFileDialog>([&](QFileDialog* dialog) {
        qt_harness::TypeFileName(dialog, QStringLiteral("noextension"));
        EXPECT_TRUE(qt_harness::AcceptOrCancel(dialog));
    });
    char path[512] = "";
    const std::string folder = root_.path().toStdString();
    platform::FileDialogRequest request{};
    request.title = "Pick";
    request.fileTypes = kTypes;
    request.fileTypeCount = 2;
    // Starts on the second row, since "*.tfp" would not match this name. With no default extension
    // in the request the name has to come back as typed.
    request.fileType = 2;
    request.path = path;
    request.pathCapacity = sizeof path;
    // No trailing slash here, unlike in the parameterised test; the returned path must still have
    // exactly one between folder and name.
    request.initialDir = folder.c_str();
    request.fileMustExist = true;
    ASSERT_TRUE(platform::ShowFileDialog(request));
    EXPECT_EQ(request.fileType, 2);
    EXPECT_EQ(std::string(path), folder + "/noextension");
}

}  // namespace
