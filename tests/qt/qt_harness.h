// The fixture that runs the real Qt main window on the offscreen platform: its own config and
// temporary folders, a recorder for opened URLs, and helpers to answer modal dialogs.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

#include "app_state.h"
#include "front_end.h"

namespace qt_harness {

// Receives the URLs that the program asks the desktop to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    std::vector<QUrl> opened;
public Q_SLOTS:
    void record(const QUrl& url) { opened.push_back(url); }
};

// The answers still waiting for their dialog; a test's end cancels them, so that none of
// them meets a dialog of the next test.
std::vector<QPointer<QTimer>>& PendingAnswers();
void CancelPendingAnswers();

// Runs `answer` on the next modal dialog of type T once it is open, from the event loop of
// the dialog itself; gives up after a few seconds so that a missing dialog fails the test
// instead of hanging it. The returned timer may be deleted to withdraw an answer that turned
// out not to be needed.
template <typename T>
QPointer<QTimer> AnswerNextModal(std::function<void(T*)> answer, bool* answered = nullptr) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer, answered] {
        QWidget* modal = QApplication::activeModalWidget();
        if (T* dialog = qobject_cast<T*>(modal)) {
            timer->stop();
            timer->deleteLater();
            if (answered) *answered = true;
            // A file dialog lists its folder in a thread and then updates its name field
            // and selection; an answer given before that settles can be undone by it.
            if constexpr (std::is_base_of_v<QFileDialog, T>) QTest::qWait(200);
            answer(dialog);
            return;
        }
        if (++*tries > 300) {
            timer->stop();
            timer->deleteLater();
            if (modal) {
                ADD_FAILURE() << "an unexpected modal dialog: "
                              << modal->metaObject()->className();
                if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            }
        }
    });
    timer->start(10);
    PendingAnswers().push_back(timer);
    return timer;
}

// Types a name into a file dialog's name field, as the user does. (selectFile leaves the
// field alone while it has the focus.)
void TypeFileName(QFileDialog* dialog, const QString& name);

// Presses the dialog's accept as its Open or Save button does. Returns false, and cancels the
// dialog, when the dialog refused the name and stayed open.
bool AcceptOrCancel(QDialog* dialog);

// Types text as key presses that carry it, one character at a time; unlike QTest::keyClicks
// this takes characters outside ASCII.
void TypeText(QWidget* widget, const QString& text);

// Unequal channels, different at every entry, so that a swapped channel, a shifted index or
// a mirrored grid all show.
inline Rgb Fixture(int i) {
    return Rgb{std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t((i * 37) & 255)};
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What the stand-in xdg-mime names as the program for HTML pages; "" for none.
    void SetHtmlProgram(const std::string& desktopFile);
    // Writes the settings file that the next start reads.
    void WriteSettings(const std::string& contents);
    std::string SettingsPath() const;
    std::string ReadFile(const std::string& path) const;

    // Start-up as the program does it, with a fresh state record and, when given, the palette
    // file of the command line.
    void Start(const QString& paletteFile = QString());
    // Start() with the fixture palette below and the default display and selection.
    void StartWithFixturePalette();
    // Closes the window as the close box does and lets its deletion run.
    void CloseWindow();

    QImage Grab();
    Rgb PixelAt(const QImage& image, int x, int y) const;
    QWidget* Control(int id) const;

    std::string savedConfigHome_;
    std::string savedTempDir_;
    std::string savedPath_;
    QTemporaryDir root_;
    std::string configDir_;
    std::string tempDir_;
    std::unique_ptr<AppState> app_;
    QPointer<mirvo_qt::MainWindow> window_;
    UrlRecorder urls_;
};

}  // namespace qt_harness

::testing::AssertionResult SameColour(Rgb expected, Rgb actual);
