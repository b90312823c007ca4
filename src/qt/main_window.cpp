// The main window on Qt Widgets: menu bar, client area and the 27 controls, each event
// forwarded to the portable handler that the Windows window procedure would call.
#include "front_end.h"

#include <QAbstractSlider>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <vector>

#include "shell.h"
#include "canvas.h"
#include "live_preview.h"
#include "text_limit.h"
#include "resource_ids.h"

namespace mirvo_qt {

namespace {

MainWindow* currentWindow = nullptr;

// Enter on a focused button presses it, as the Windows dialog keys do; Qt leaves that to
// default buttons of dialogs.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            animateClick();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

// A horizontal scroll bar whose arrows, page areas, thumb, keys and wheel all arrive as the
// shell's scroll actions, in the order a Windows scroll bar reports them. The value itself
// is the shell's: it sets every bar's position through SetScrollPosition after each action.
class ScrollBar : public QScrollBar {
public:
    ScrollBar(AppState& app, int id, QWidget* parent)
        : QScrollBar(Qt::Horizontal, parent), app_(app), id_(id) {
        const ScrollRange range = ScrollBarRange(id);
        setRange(range.minimum, range.maximum);
        setSingleStep(1);
        setPageStep(16);
        setValue(ScrollBarValue(app, id));
        setFocusPolicy(Qt::StrongFocus);
        connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            ScrollAction scroll;
            if (ActionFor(action, &scroll)) send(scroll, 0);
        });
        connect(this, &QAbstractSlider::sliderMoved, this,
                [this](int position) { send(ScrollAction::ThumbTrack, position); });
        connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            send(ScrollAction::ThumbPosition, sliderPosition());
            send(ScrollAction::End, 0);
        });
    }

protected:
    // The keys of a focused Windows scroll bar: arrows step, Page Up and Page Down page,
    // Home and End ask for the ends (actions that change no value here).
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up: triggerAction(SliderSingleStepSub); break;
        case Qt::Key_Right:
        case Qt::Key_Down: triggerAction(SliderSingleStepAdd); break;
        case Qt::Key_PageUp: triggerAction(SliderPageStepSub); break;
        case Qt::Key_PageDown: triggerAction(SliderPageStepAdd); break;
        case Qt::Key_Home: triggerAction(SliderToMinimum); break;
        case Qt::Key_End: triggerAction(SliderToMaximum); break;
        default: QScrollBar::keyPressEvent(event); return;
        }
        event->accept();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool wasDragging = isSliderDown();
        QScrollBar::mouseReleaseEvent(event);
        // A thumb drag ends in sliderReleased; an arrow or page click ends here.
        if (!wasDragging && event->button() == Qt::LeftButton) send(ScrollAction::End, 0);
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        QScrollBar::keyReleaseEvent(event);
        static constexpr int kScrollKeys[] = {Qt::Key_Left,     Qt::Key_Up,   Qt::Key_Right,
                                              Qt::Key_Down,     Qt::Key_PageUp, Qt::Key_PageDown,
                                              Qt::Key_Home,     Qt::Key_End};
        if (event->isAutoRepeat()) return;
        for (int key : kScrollKeys) {
            if (event->key() == key) send(ScrollAction::End, 0);
        }
    }
    // Each notch of the wheel is one arrow click, so the wheel follows the same clamps.
    void wheelEvent(QWheelEvent* event) override {
        const QPoint delta = event->angleDelta();
        const int amount = delta.y() != 0 ? delta.y() : -delta.x();
        wheelRest_ += amount;
        while (wheelRest_ >= 120) {
            wheelRest_ -= 120;
            triggerAction(SliderSingleStepSub);
        }
        while (wheelRest_ <= -120) {
            wheelRest_ += 120;
            triggerAction(SliderSingleStepAdd);
        }
        event->accept();
    }

private:
    // Thumb moves arrive through sliderMoved and sliderReleased instead.
    static bool ActionFor(int sliderAction, ScrollAction* action) {
        switch (sliderAction) {
        case SliderSingleStepSub: *action = ScrollAction::LineLeft; return true;
        case SliderSingleStepAdd: *action = ScrollAction::LineRight; return true;
        case SliderPageStepSub: *action = ScrollAction::PageLeft; return true;
        case SliderPageStepAdd: *action = ScrollAction::PageRight; return true;
        case SliderToMinimum: *action = ScrollAction::ToLeft; return true;
        case SliderToMaximum: *action = ScrollAction::ToRight; return true;
        default: return false;
        }
    }
    void send(ScrollAction action, int position) { OnHScroll(app_, id_, action, position); }

    AppState& app_;
    int id_;
    int wheelRest_ = 0;
};

}  // namespace

ClientArea::ClientArea(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
    setFixedSize(kClientWidth, kClientHeight);
    QPalette grey = palette();
    grey.setColor(QPalette::Window,
                  QColor(kClientBackground.red, kClientBackground.green, kClientBackground.blue));
    setPalette(grey);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    BeginCanvas(painter);
    PaintPaletteView(app_);
    EndCanvas();
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) OnLButtonDown(app_, at.x(), at.y());
    if (event->button() == Qt::RightButton) OnRButtonDown(app_, at.x(), at.y());
}

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Qt keeps the mouse for the widget that took the press; a release outside the client
    // area would not reach the Windows program's window, so it does nothing here either.
    if (event->button() == Qt::RightButton && rect().contains(at)) {
        OnRButtonUp(app_, at.x(), at.y());
    }
}

MainWindow::MainWindow(AppState& app) : QMainWindow(nullptr), app_(app) {
    currentWindow = this;
    setWindowTitle(QString::fromUtf8(kWindowCaption));
    setWindowIcon(ProgramIcon());
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    client_ = new ClientArea(app_, this);
    setCentralWidget(client_);
    buildMenu();
    buildControls();
    // The client area never changes size, and the window follows it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    OnCreate(app_);
}

MainWindow::~MainWindow() {
    // Half destroyed, the window can own no question that the shut-down may ask.
    if (currentWindow == this) currentWindow = nullptr;
    shutDownOnce();
}

QWidget* MainWindow::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

QAction* MainWindow::menuCommand(int commandId) const {
    const auto found = commands_.find(commandId);
    return found == commands_.end() ? nullptr : found->second;
}

void MainWindow::buildMenu() {
    QMenuBar* bar = menuBar();
    // In the window, above the client area, whatever the desktop's global menu does.
    bar->setNativeMenuBar(false);
    std::vector<QMenu*> open;
    for (int i = 0; i < kMenuLength; ++i) {
        const MenuRow& item = kMenu[i];
        const QString text = QString::fromUtf8(item.text ? item.text : "");
        switch (item.kind) {
        case MenuItemKind::Popup:
            open.push_back(open.empty() ? bar->addMenu(text) : open.back()->addMenu(text));
            if (!fileMenu_) fileMenu_ = open.back();
            break;
        case MenuItemKind::Command:
        case MenuItemKind::Check:
        case MenuItemKind::Radio: {
            if (open.empty()) break;
            QAction* action = open.back()->addAction(text);
            const int id = item.commandId;
            action->setCheckable(item.kind != MenuItemKind::Command);
            if (item.kind == MenuItemKind::Radio) {
                // One exclusive group per popup, which draws the items as radio items.
                QActionGroup*& group = radioGroups_[open.back()];
                if (!group) group = new QActionGroup(open.back());
                group->addAction(action);
            }
            // The desktop's usual keys for quitting and for help, beside the mnemonics.
            if (id == IDM_EXIT) action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
            if (id == IDM_QUICK_HELP) action->setShortcut(QKeySequence(Qt::Key_F1));
            // These two work from the Live Preview window as well.
            if (id == IDM_COPY_RICH_TEXT || id == IDM_LIVE_PREVIEW) {
                action->setShortcut(id == IDM_LIVE_PREVIEW
                                        ? QKeySequence(Qt::CTRL | Qt::Key_L)
                                        : QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
                action->setShortcutContext(Qt::ApplicationShortcut);
            }
            connect(action, &QAction::triggered, this, [this, id] { OnCommand(app_, id); });
            commands_[id] = action;
            break;
        }
        case MenuItemKind::Separator:
            if (!open.empty()) open.back()->addSeparator();
            break;
        case MenuItemKind::EndPopup:
            if (!open.empty()) open.pop_back();
            break;
        }
    }
}

void MainWindow::buildControls() {
    QWidget* previousStop = nullptr;
    for (const ControlRow& entry : kControls) {
        const QString text = QString::fromUtf8(entry.text ? entry.text : "");
        const int id = entry.id;
        QWidget* widget = nullptr;
        switch (entry.kind) {
        case ControlKind::CheckBox: {
            auto* box = new QCheckBox(text, client_);
            connect(box, &QCheckBox::clicked, this, [this, id] { OnCommand(app_, id); });
            widget = box;
            break;
        }
        case ControlKind::PushButton: {
            auto* button = new PushButton(text, client_);
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(app_, id); });
            widget = button;
            break;
        }
        case ControlKind::Label: {
            auto* label = new QLabel(text, client_);
            label->setTextFormat(Qt::PlainText);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            widget = label;
            break;
        }
        case ControlKind::ScrollBar:
            widget = new ScrollBar(app_, id, client_);
            break;
        case ControlKind::EditBox: {
            auto* edit = new QLineEdit(client_);
            edit->setValidator(new EditTextValidator(kTextMaxChars, edit));
            connect(edit, &QLineEdit::textChanged, this, [this, id] { OnCommand(app_, id); });
            widget = edit;
            break;
        }
        }
        widget->setGeometry(entry.x, entry.y, entry.width, entry.height);
        if (id != 0) controls_[id] = widget;
        if (entry.kind != ControlKind::Label) {
            if (entry.kind != ControlKind::ScrollBar) widget->setFocusPolicy(Qt::StrongFocus);
            if (previousStop) QWidget::setTabOrder(previousStop, widget);
            previousStop = widget;
        }
    }
}

void MainWindow::appendFileMenuItem(int commandId, const QString& text) {
    if (!fileMenu_) return;
    QAction* action = fileMenu_->addAction(text);
    connect(action, &QAction::triggered, this, [this, commandId] { OnCommand(app_, commandId); });
    commands_[commandId] = action;
}

void MainWindow::removeFileMenuItem(int commandId) {
    const auto found = commands_.find(commandId);
    if (found == commands_.end() || !fileMenu_ || !fileMenu_->actions().contains(found->second)) {
        return;
    }
    QAction* action = found->second;
    commands_.erase(found);
    fileMenu_->removeAction(action);
    // The item may be the one whose trigger is running right now.
    action->deleteLater();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    shutDownOnce();
}

void MainWindow::shutDownOnce() {
    if (shutDownDone_) return;
    shutDownDone_ = true;
    OnDestroy(app_);
    // From here on the platform calls find no window, as after WM_DESTROY.
    if (currentWindow == this) currentWindow = nullptr;
    if (shutDown_) shutDown_();
}

MainWindow* CurrentMainWindow() { return currentWindow; }

MainWindow* StartMainWindow(AppState& app) {
    auto* window = new MainWindow(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    RestoreRecent(app);
    window->show();
    // After the main window, whose place the preview's default place follows.
    RestoreLivePreview(app);
    return window;
}

QIcon ProgramIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/mirvo/icons/%1/mirvo.png").arg(size), QSize(size, size));
    }
    return icon;
}

}  // namespace mirvo_qt
