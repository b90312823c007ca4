// The Linux desktop program: start-up, the event loop, the signals that end a session, and
// its exit code.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <QApplication>
#include <QSocketNotifier>

#include "app_state.h"
#include "shell.h"
#include "front_end.h"

namespace {

// The self-pipe: the handler only writes the signal's number into it, and the event loop
// reads it and closes the window there, where it is safe to save.
int g_signalPipe[2] = {-1, -1};

extern "C" void WriteSignalToPipe(int number) {
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a close for the loop to read; nothing is lost by dropping
    // this one.
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// A logout sends SIGTERM (or SIGHUP to a program of the terminal), Ctrl+C in the terminal
// SIGINT: each is a close of the window, with its save and its clean-up, done once.
void CloseWindowOnEndingSignals(QObject* parent) {
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
        char drained[64];
        while (read(g_signalPipe[0], drained, sizeof drained) > 0) {
        }
        if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) window->close();
    });
    struct sigaction action {};
    action.sa_handler = WriteSignalToPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvo"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kWindowCaption));
    // Ties the window to mirvo.desktop, for the icon and name that docks and task bars show.
    QGuiApplication::setDesktopFileName(QStringLiteral("mirvo"));
    QApplication::setWindowIcon(mirvo_qt::ProgramIcon());
    // The window's close ends the loop, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    CloseWindowOnEndingSignals(&application);

    static AppState app;  // the one state record, too large for the stack of some systems
    // Text is UTF-8 here, already while the settings file is read.
    app.utf8Text = 1;
    InitAppState(app);
    app.utf8Text = 1;

    mirvo_qt::MainWindow* window = mirvo_qt::StartMainWindow(app);
    window->setShutDownHandler([] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
