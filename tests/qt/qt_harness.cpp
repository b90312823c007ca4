// The window fixture and the test program's start: a QApplication on the offscreen platform.
#include "qt_harness.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include "shell.h"
#include "persist/settings.h"

::testing::AssertionResult SameColour(Rgb expected, Rgb actual) {
    // The match is exact in each channel, with no tolerance, so a colour that is off by one fails.
    if (expected.red == actual.red && expected.green == actual.green &&
        expected.blue == actual.blue) {
        return ::testing::AssertionSuccess();
    }
    // The casts make the channels print as numbers; an 8-bit value would be streamed as a
    // character.
    return ::testing::AssertionFailure()
           << "expected (" << int(expected.red) << ", " << int(expected.green) << ", "
           << int(expected.blue) << ") but found (" << int(actual.red) << ", "
           << int(actual.green) << ", " << int(actual.blue) << ")";
}

namespace qt_harness {

std::vector<QPointer<QTimer>>& PendingAnswers() {
    // Built on first use and shared by every call, so what AnswerNextModal adds is what
    // CancelPendingAnswers finds.
    static std::vector<QPointer<QTimer>> pending;
    return pending;
}

void CancelPendingAnswers() {
    // A timer that has already answered or given up deletes itself, which turns its QPointer null,
    // and deleting null does nothing. Deleting one that still waits also drops its connection, so
    // its answer cannot run later.
    for (QPointer<QTimer>& timer : PendingAnswers()) delete timer.data();
    PendingAnswers().clear();
}

void TypeFileName(QFileDialog* dialog, const QString& name) {
    // Qt's own file dialog gives its name field this object name. A dialog without such a field
    // ends in the failure below, not in a null dereference.
    if (auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        field->setText(name);
    } else {
        ADD_FAILURE() << "the file dialog has no name field";
    }
}

bool AcceptOrCancel(QDialog* dialog) {
    // Clears any earlier result first: accept() changes it only when the dialog really closes, so
    // Accepted below can come from this call alone.
    dialog->setResult(QDialog::Rejected);
    dialog->accept();  // virtual: QFileDialog's checks run
    if (dialog->result() == QDialog::Accepted) return true;
    // A refused dialog is still open here, and its event loop would keep the caller of exec()
    // waiting.
    dialog->reject();
    return false;
}

void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        // A character outside the basic plane takes two UTF-16 units and has to travel in one
        // event. For "a" followed by U+1F600 the size is 3: i goes 0, 1, 3 and two key presses are
        // sent. A high surrogate at the very end goes alone, which keeps mid() in range.
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        i += units;
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, character);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

void WindowTest::SetUp() {
    ASSERT_TRUE(root_.isValid()) << root_.errorString().toStdString();
    // Read before the overwriting below, for TearDown to put back. An unset variable is saved as
    // an empty string.
    savedConfigHome_ = qEnvironmentVariable("XDG_CONFIG_HOME").toStdString();
    savedTempDir_ = qEnvironmentVariable("TMPDIR").toStdString();
    configDir_ = root_.filePath(QStringLiteral("config")).toStdString();
    tempDir_ = root_.filePath(QStringLiteral("tmp")).toStdString();
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(configDir_)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(tempDir_)));
    setenv("XDG_CONFIG_HOME", configDir_.c_str(), 1);
    setenv("TMPDIR", tempDir_.c_str(), 1);
    // The desktop's answer to which program opens HTML pages comes from a stand-in, so that
    // the host's own associations (or their absence) never decide a test.
    savedPath_ = qEnvironmentVariable("PATH").toStdString();
    const std::string bin = root_.filePath(QStringLiteral("bin")).toStdString();
    // The folder has to exist before SetHtmlProgram writes its script into it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(bin)));
    SetHtmlProgram("mirvo-test-browser.desktop");
    setenv("PATH", (bin + ":" + savedPath_).c_str(), 1);
    // Qt calls the slot by its name, so "record" must match the slot in UrlRecorder. Qt keeps a
    // pointer to urls_, a member of this fixture, which is why TearDown unregisters it.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &urls_, "record");
    QGuiApplication::clipboard()->clear();
}

void WindowTest::TearDown() {
    // Comes first, because closing windows below runs events and a waiting answer could fire among
    // them.
    CancelPendingAnswers();
    // Nothing that a failed test left open may meet the next one.
    while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    // The main window is left out here because CloseWindow also has to run its deferred deletion.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != window_.data() && widget->isVisible()) widget->close();
    }
    if (window_) CloseWindow();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The next test's folders are made where this one's were made, not inside this one's.
    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", &savedConfigHome_},
                                      std::pair{"TMPDIR", &savedTempDir_},
                                      std::pair{"PATH", &savedPath_}}) {
        // Unset and empty were saved alike, so both come back as unset.
        if (value->empty()) {
            unsetenv(name);
        } else {
            setenv(name, value->c_str(), 1);
        }
    }
}

void WindowTest::SetHtmlProgram(const std::string& desktopFile) {
    const QString path = root_.filePath(QStringLiteral("bin/xdg-mime"));
    {
        // The inner block closes the stream, so the script is complete before its mode is set.
        // Truncating lets a test call this again to change the answer.
        std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
        out << "#!/bin/sh\n";
        if (!desktopFile.empty()) out << "echo " << desktopFile << "\n";
    }
    // Without the execute bit a search of PATH would pass the script over.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

std::string WindowTest::SettingsPath() const {
    return configDir_ + "/mirvo/" + kSettingsFileName;
}

void WindowTest::WriteSettings(const std::string& contents) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(configDir_ + "/mirvo")));
    // Binary mode keeps the bytes as given, line ends included.
    std::ofstream out(SettingsPath(), std::ios::binary);
    out << contents;
}

std::string WindowTest::ReadFile(const std::string& path) const {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A file that cannot be opened adds nothing here, so it reads as "" just like an empty one.
    text << in.rdbuf();
    return text.str();
}

void WindowTest::Start(const QString& paletteFile) {
    // This frees the record of an earlier start, which that start's window works on, so a test
    // that starts twice calls CloseWindow in between.
    app_ = std::make_unique<AppState>();
    app_->output.utf8Text = 1;
    InitAppState(*app_);
    app_->output.utf8Text = 1;
    window_ = mirvo_qt::StartMainWindow(*app_, paletteFile);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.data()));
    window_->activateWindow();
    QApplication::setActiveWindow(window_.data());
    // Keyboard focus belongs to the active window, so key and focus tests would fail at random
    // without this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data()));
}

void WindowTest::StartWithFixturePalette() {
    Start();
    // Written straight into the state after the start, so no edit of the user's is involved. Entry
    // 7, for example, becomes (7, 248, 3), as 7 * 37 = 259 wraps to 3.
    for (int i = 0; i < 256; ++i) app_->edit.palette[i] = Fixture(i);
    app_->display.window = 255;
    app_->display.level = 0;
    // With no roll, display position and palette entry are the same number, which the tests rely
    // on.
    app_->display.roll = 0;
    app_->selection.primary = 0;
    app_->selection.secondary = 255;
}

void WindowTest::CloseWindow() {
    if (window_) window_->close();
    // The window deletes itself later; run that now so that the next start finds no window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

QImage WindowTest::Grab() {
    // Renders the client area and its children afresh, so state changed just before shows; the
    // status line lies outside it. The fixed format gives the pixels one layout whatever the
    // platform's is.
    return window_->clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

Rgb WindowTest::PixelAt(const QImage& image, int x, int y) const {
    const QRgb p = image.pixel(x, y);
    return Rgb{std::uint8_t(qRed(p)), std::uint8_t(qGreen(p)), std::uint8_t(qBlue(p))};
}

QWidget* WindowTest::Control(int id) const { return window_ ? window_->control(id) : nullptr; }

}  // namespace qt_harness

int main(int argc, char** argv) {
    // The offscreen platform unless the caller chose one (the smoke run under Xvfb does).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests read pixels and sizes of the design font: the fonts are pinned to the faces
    // that the set-up installs, whatever else the machine has.
    qputenv("FONTCONFIG_FILE", MIRVO_TEST_FONTCONFIG);
    ::testing::InitGoogleTest(&argc, argv);
    // Built after the variables above are set, since it loads the platform plugin, and after
    // GoogleTest has taken its own flags out of argv.
    QApplication application(argc, argv);
    // Tests close their window again and again; the last one closing must not ask the application
    // to quit while later tests still run event loops.
    QApplication::setQuitOnLastWindowClosed(false);
    mirvo_qt::InstallAccessibility();
    return RUN_ALL_TESTS();
}
