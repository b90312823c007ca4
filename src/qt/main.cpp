// The Linux desktop program: its command line, start-up, the event loop, the signals that end
// a session, and its exit code.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QFileInfo>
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

constexpr const char kUsage[] =
    "Usage: mirvo [OPTION]... [FILE]\n"
    "Turn a line of text into gradient-coloured HTML, in a window.\n"
    "\n"
    "  FILE           a palette file to load at start; it joins the recent list\n"
    "  -h, --help     show this help and exit\n"
    "  -V, --version  show the version and exit\n"
    "\n"
    "Qt's own options are taken as well, for example -stylesheet FILE or -platform NAME.\n";

// Writes text to standard output; a failed write (a full disk) is a failure.
int Answer(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

// --help and --version answer before Qt starts, so that they work without a display.
// Returns -1 when neither was asked for.
int AnswerQuestions(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            return Answer(kUsage);
        }
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            return Answer("mirvo " MIRVO_VERSION "\n");
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const int answered = AnswerQuestions(argc, argv); answered >= 0) return answered;

    QApplication application(argc, argv);
    // What is left once Qt has taken its own options: at most one palette file. After "--"
    // every argument is a file name, even one that starts with '-'.
    QStringList arguments;
    bool optionsEnded = false;
    for (const QString& argument : QApplication::arguments().mid(1)) {
        if (!optionsEnded && argument == QStringLiteral("--")) {
            optionsEnded = true;
        } else if (!optionsEnded && argument.startsWith(u'-')) {
            std::fprintf(stderr, "mirvo: unknown option %s\nTry 'mirvo --help'.\n",
                         argument.toLocal8Bit().constData());
            return 2;
        } else {
            arguments << argument;
        }
    }
    if (arguments.size() > 1) {
        std::fputs("mirvo: give at most one palette file\nTry 'mirvo --help'.\n", stderr);
        return 2;
    }

    QApplication::setApplicationName(QStringLiteral("mirvo"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kWindowCaption));
    // Ties the window to mirvo.desktop, for the icon and name that docks and task bars show.
    QGuiApplication::setDesktopFileName(QStringLiteral("mirvo"));
    QApplication::setWindowIcon(mirvo_qt::ProgramIcon());
    mirvo_qt::InstallAccessibility();
    // The window's close ends the loop, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);
    CloseWindowOnEndingSignals(&application);

    static AppState app;  // the one state record, too large for the stack of some systems
    // Text is UTF-8 here, already while the settings file is read.
    app.output.utf8Text = 1;
    InitAppState(app);
    app.output.utf8Text = 1;

    const QString palette =
        arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).absoluteFilePath();
    mirvo_qt::MainWindow* window = mirvo_qt::StartMainWindow(app, palette);
    window->setShutDownHandler([] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
