// The Linux desktop program: its command line, start-up, the event loop, the signals that end
// a session, and its exit code.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include "app_state.h"
#include "palette_commands.h"
#include "shell.h"
#include "front_end.h"

namespace {

// The self-pipe: the handler only writes the signal's number into it, and the event loop
// reads it and closes the window there, where it is safe to save.
int g_signalPipe[2] = {-1, -1};
// An ending signal came before the window existed: the program ends without one.
bool g_endedBeforeWindow = false;

extern "C" void WriteSignalToPipe(int number) {
    const int saved = errno;
    const char byte = char(number);
    // A full pipe already holds a close for the loop to read; nothing is lost by dropping
    // this one.
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
    errno = saved;
}

// Closes every modal dialog, as Escape would.
void RejectDialogs() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
}

// Closes the window from the main loop only. A signal that comes while a dialog is shown
// is read in the dialog's own loop; the dialog is closed first, and the window, which owns
// it and deletes it, once that loop has ended and the code that showed it has gone on.
void CloseWindowOutsideDialogs() {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    if (!window) return;
    if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > 1) {
        RejectDialogs();
        QTimer::singleShot(10, CloseWindowOutsideDialogs);
        return;
    }
    window->close();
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
        if (!mirvo_qt::CurrentMainWindow()) {
            // A start-up box before the window (the settings file too large): it goes, and
            // so does the program, with nothing saved.
            g_endedBeforeWindow = true;
            RejectDialogs();
            return;
        }
        CloseWindowOutsideDialogs();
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

// Qt's own options, which QApplication takes out of the arguments, with one dash or two.
// Most take the next argument as their value; a few take it after '=' too.
struct QtOption {
    const char* name;  // without the dashes
    bool takesValue;
};
constexpr QtOption kQtOptions[] = {
    {"platform", true},      {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},        {"qwindowgeometry", true},    {"geometry", true},
    {"qwindowtitle", true},  {"title", true},              {"qwindowicon", true},
    {"session", true},       {"style", true},              {"stylesheet", true},
    {"display", true},       {"name", true},               {"visual", true},
    {"qmljsdebugger", true}, {"reverse", false},           {"testability", false},
    {"widgetcount", false},  {"dograb", false},            {"nograb", false},
};

// The Qt option that an argument names, or nullptr; attached is set for "-style=fusion".
const QtOption* FindQtOption(const char* argument, bool& attached) {
    const char* name = argument + (argument[1] == '-' ? 2 : 1);
    for (const QtOption& option : kQtOptions) {
        const std::size_t length = std::strlen(option.name);
        if (std::strncmp(name, option.name, length) != 0) continue;
        attached = name[length] == '=';
        if (name[length] == '\0' || (attached && option.takesValue)) return &option;
    }
    return nullptr;
}

// Writes text to standard output; a failed write (a full disk) is a failure.
int Answer(const char* text) {
    const bool written = std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0;
    return written ? 0 : 1;
}

int Refuse(const char* problem, const char* argument) {
    std::fprintf(stderr, "mirvo: %s%s\nUsage: mirvo [OPTION]... [FILE]\nTry 'mirvo --help'.\n",
                 problem, argument);
    return 2;
}

// The program's own command line, read before Qt starts, so that --help, --version and a
// mistake are answered without a display: what Qt takes is passed over, and what is left
// must be at most one palette file. Returns the exit code when the program ends here, -1
// when it goes on; palette is then the file, or nullptr.
int ReadCommandLine(int argc, char** argv, const char*& palette) {
    palette = nullptr;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (!optionsEnded && argument[0] == '-') {
            if (std::strcmp(argument, "--") == 0) {
                optionsEnded = true;
                continue;
            }
            if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
                return Answer(kUsage);
            }
            if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-V") == 0) {
                return Answer("mirvo " MIRVO_VERSION "\n" MIRVO_COPYRIGHT "\n" MIRVO_LICENCE
                              ": free software, without warranty\n");
            }
            bool attached = false;
            const QtOption* qt = FindQtOption(argument, attached);
            if (!qt) return Refuse("unknown option ", argument);
            if (qt->takesValue && !attached && ++i >= argc) return Refuse("a value must follow ", argument);
            continue;
        }
        if (palette) return Refuse("give at most one palette file", "");
        palette = argument;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    const char* paletteArgument = nullptr;
    if (const int ended = ReadCommandLine(argc, argv, paletteArgument); ended >= 0) return ended;

    QApplication application(argc, argv);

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
    if (g_endedBeforeWindow) return 0;

    mirvo_qt::MainWindow* window = mirvo_qt::StartMainWindow(app);
    window->setShutDownHandler([] { QCoreApplication::exit(0); });
    // The palette file once the loop runs, so that a box it shows, and a signal that closes
    // the window under that box, are handled as in any other moment of the session.
    if (paletteArgument) {
        const QByteArray palette =
            QFile::encodeName(QFileInfo(QFile::decodeName(paletteArgument)).absoluteFilePath());
        QTimer::singleShot(0, window, [palette] {
            if (mirvo_qt::CurrentMainWindow())
                OpenNamedPalette(app, palette.constData());
        });
    }
    return QApplication::exec();
}
