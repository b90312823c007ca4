// The Qt front end: the main window, its client area and the start-up that the program and
// the tests share. The classes only adapt Qt events to the portable handlers of app/shell.h.
#pragma once

#include <functional>
#include <map>

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

struct AppState;
class QAction;
class QActionGroup;
class QMenu;
class QKeyEvent;
class QFocusEvent;
class QDragEnterEvent;
class QDropEvent;

namespace mirvo_qt {

// The palette view and the parent of the 27 controls. Paints nothing but the light grey
// background of its own; everything else comes from PaintPaletteView. The portable code
// works in the Windows program's client pixels; the client area scales them by one factor
// (1 at the default font) to the device, for painting, the mouse and invalidation.
class ClientArea : public QWidget {
public:
    ClientArea(AppState& app, QWidget* parent);

    double scale() const { return scale_; }
    void setScale(double scale);
    // A rectangle of client pixels (right and bottom exclusive) on the device, rounded
    // outwards so that it covers every device pixel the client pixels touch.
    QRect toDevice(int left, int top, int right, int bottom) const;
    void updateClientPixels(int left, int top, int right, int bottom);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPoint toClientPixels(QPoint device) const;

    AppState& app_;
    double scale_ = 1.0;
};

// The palette grid as the keyboard and screen readers meet it: a child over the grid that
// takes the focus in the Tab order after the edit box and turns keys into the shell's grid
// keys. It paints nothing and lets the mouse through to the client area, which draws the
// grid and answers clicks as before.
class PaletteGrid : public QWidget {
public:
    PaletteGrid(AppState& app, ClientArea* parent);
    AppState& app() const { return app_; }
    ClientArea* clientArea() const { return client_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void announceCursor();

    AppState& app_;
    ClientArea* client_;
};

// The background swatch for screen readers: its name carries the colour.
class Swatch : public QWidget {
public:
    Swatch(AppState& app, QWidget* parent);
    AppState& app() const { return app_; }

private:
    AppState& app_;
};

// The Live Preview window: a top-level window that the main window owns. It paints through
// PaintLivePreview and reports its moves, resizes and the user's close to the shell.
class LivePreviewWindow : public QWidget {
public:
    LivePreviewWindow(AppState& app, QWidget* owner);

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void reportPlacement();

    AppState& app_;
    QImage buffer_;
};

// The fonts' demand on the layout: the one factor that scales the client area so that every
// label fits, never below 1. It follows the average character width and the height of the
// controls' fonts, as dialog units follow a dialog's font, and grows further if a label in
// some font would still not fit.
double ScaleForFonts(const std::map<int, QWidget*>& controls, const QWidget* clientArea);

class MainWindow : public QMainWindow {
public:
    // Creates the menu and the controls and runs OnCreate, as WM_CREATE does.
    explicit MainWindow(AppState& app);
    ~MainWindow() override;

    AppState& app() { return app_; }
    ClientArea* clientArea() const { return client_; }
    QWidget* control(int id) const;      // nullptr when no control has that id
    QAction* menuCommand(int commandId) const;
    QMenu* fileMenu() const { return fileMenu_; }
    PaletteGrid* grid() const { return grid_; }
    Swatch* swatch() const { return swatch_; }

    // The Live Preview window while it is open, else nullptr.
    LivePreviewWindow* livePreview() const { return preview_.data(); }
    bool openLivePreview(int x, int y, int width, int height);
    void closeLivePreview();

    // File menu items added at run time, by command id.
    void appendFileMenuItem(int commandId, const QString& text);
    void removeFileMenuItem(int commandId);

    // Called once, right after OnDestroy, when the window goes.
    void setShutDownHandler(std::function<void()> handler) { shutDown_ = std::move(handler); }
    bool isShutDown() const { return shutDownDone_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // A palette file dropped on the window loads as Load does; text dropped on the edit box
    // is the edit box's own (its validator makes line breaks blanks).
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildMenu();
    void buildControls();
    void shutDownOnce();

    AppState& app_;
    ClientArea* client_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    PaletteGrid* grid_ = nullptr;
    Swatch* swatch_ = nullptr;
    std::map<int, QWidget*> controls_;
    std::map<int, QAction*> commands_;
    std::map<QMenu*, QActionGroup*> radioGroups_;
    std::function<void()> shutDown_;
    bool shutDownDone_ = false;
    QPointer<LivePreviewWindow> preview_;
};

// The window that the platform calls reach; nullptr before it exists and after it went.
MainWindow* CurrentMainWindow();

// Start-up after InitAppState: creates the main window, puts the saved recent entries into
// its File menu and shows it, then loads the palette file given on the command line (an
// absolute path; none when empty). The window deletes itself when closed.
MainWindow* StartMainWindow(AppState& app, const QString& paletteFile = QString());

// The window icon, drawn from the icon files built into the program.
QIcon ProgramIcon();

// The property that marks the W, L and R bars with their control id.
inline constexpr const char* kBarIdProperty = "mirvoBarId";

// Gives the grid and the swatch their screen reader interfaces; once per process, before the
// first window.
void InstallAccessibility();

}  // namespace mirvo_qt
