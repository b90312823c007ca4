// The Linux desktop program: start-up, the event loop and its exit code.
#include <QApplication>

#include "app_state.h"
#include "shell.h"
#include "front_end.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirvo"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(kWindowCaption));
    // Ties the window to mirvo.desktop, for the icon and name that docks and task bars show.
    QGuiApplication::setDesktopFileName(QStringLiteral("mirvo"));
    QApplication::setWindowIcon(mirvo_qt::ProgramIcon());
    // The window's close ends the loop, whatever else is open.
    QApplication::setQuitOnLastWindowClosed(false);

    static AppState app;  // the one state record, too large for the stack of some systems
    // Text is UTF-8 here, already while the settings file is read.
    app.utf8Text = 1;
    InitAppState(app);
    app.utf8Text = 1;

    mirvo_qt::MainWindow* window = mirvo_qt::StartMainWindow(app);
    window->setShutDownHandler([] { QCoreApplication::exit(0); });
    return QApplication::exec();
}
