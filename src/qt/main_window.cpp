// The main window on Qt Widgets: menu bar, client area and the 27 controls, each event
// forwarded to the portable handler that the Windows window procedure would call.
#include "front_end.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAccessible>
#include <QAction>
#include <QActionGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QFile>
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
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "palette/palette.h"
#include "palette_commands.h"
#include "palette_view.h"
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
        // Which of the shell's bars it is, for its screen reader interface; first, before
        // any change asks for that interface.
        setProperty(kBarIdProperty, id);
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
    // The tooltip is made when it is shown, so that it gives the value of that moment.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            char tip[256];
            ControlToolTip(app_, id_, tip, sizeof tip);
            setToolTip(QString::fromUtf8(tip));
        }
        return QScrollBar::event(event);
    }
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

// The font the layout was drawn for: 52 letters average this many pixels, and a line is this
// high. The default font of a desktop (9 or 10 point sans) stays within both, so the client
// area keeps the Windows program's pixels there.
constexpr double kDesignCharWidth = 7.6;
constexpr double kDesignLineHeight = 14.5;

double ScaleForFonts(const std::map<int, QWidget*>& controls, const QWidget* clientArea) {
    double scale = 1.0;
    auto follow = [&scale](const QFont& font) {
        const QFontMetricsF metrics(font);
        const double average =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52;
        scale = std::max({scale, average / kDesignCharWidth, metrics.height() / kDesignLineHeight});
    };
    follow(clientArea->font());
    for (const ControlRow& row : kControls) {
        const auto found = controls.find(row.id);
        if (found == controls.end()) continue;
        QWidget* widget = found->second;
        follow(widget->font());
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button) continue;
        // What the style keeps beside the text (the check box's indicator, a button's frame)
        // does not grow with the factor; the text and the control do.
        QStyleOptionButton option;
        option.initFrom(button);
        option.rect = QRect(0, 0, row.width, row.height);
        const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
        const QRect contents = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        const double kept = row.width - contents.width();
        const double text = QFontMetricsF(button->font()).horizontalAdvance(QString::fromUtf8(row.text));
        scale = std::max(scale, (text + kept) / row.width);
    }
    // The swatch's label, which the view paints in the client area's font.
    const double label = QFontMetricsF(clientArea->font()).horizontalAdvance(QStringLiteral("BackColor"));
    return std::max(scale, label / (kSwatchLabelRight - kSwatchLabelLeft));
}

ClientArea::ClientArea(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
    setFixedSize(kClientWidth, kClientHeight);
    // LTGRAY_BRUSH, the Windows class background, with dark text in every theme: the frames
    // and the swatch border of the view are black, white and green, which a dark background
    // would swallow, and labels keep a contrast of 9.6:1.
    QPalette grey = palette();
    grey.setColor(QPalette::Window,
                  QColor(kClientBackground.red, kClientBackground.green, kClientBackground.blue));
    grey.setColor(QPalette::WindowText, QColor(0, 0, 0));
    setPalette(grey);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);
    // The status line names the cell under the pointer, buttons held or not.
    setMouseTracking(true);
}

void ClientArea::setScale(double scale) {
    scale_ = scale;
    setFixedSize(int(std::ceil(kClientWidth * scale)), int(std::ceil(kClientHeight * scale)));
}

QRect ClientArea::toDevice(int left, int top, int right, int bottom) const {
    const int x0 = int(std::floor(left * scale_)), y0 = int(std::floor(top * scale_));
    const int x1 = int(std::ceil(right * scale_)), y1 = int(std::ceil(bottom * scale_));
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

void ClientArea::updateClientPixels(int left, int top, int right, int bottom) {
    update(toDevice(left, top, right, bottom));
}

QPoint ClientArea::toClientPixels(QPoint device) const {
    if (scale_ == 1.0) return device;
    return QPoint(int(std::floor(device.x() / scale_)), int(std::floor(device.y() / scale_)));
}

void ClientArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (scale_ != 1.0) {
        painter.scale(scale_, scale_);
        // The painter scales the text too: the font shrinks by the factor to come out at its
        // own size.
        QFont font = this->font();
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(font.pointSizeF() / scale_);
        } else {
            font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() / scale_))));
        }
        painter.setFont(font);
    }
    BeginCanvas(painter);
    PaintPaletteView(app_);
    EndCanvas();
}

void ClientArea::mousePressEvent(QMouseEvent* event) {
    const QPoint at = toClientPixels(event->position().toPoint());
    if (event->button() == Qt::LeftButton) OnLButtonDown(app_, at.x(), at.y());
    if (event->button() == Qt::RightButton) OnRButtonDown(app_, at.x(), at.y());
}

void ClientArea::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = toClientPixels(event->position().toPoint());
    OnMouseMove(app_, at.x(), at.y());
}

void ClientArea::leaveEvent(QEvent*) { OnMouseLeave(app_); }

void ClientArea::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint device = event->position().toPoint();
    const QPoint at = toClientPixels(device);
    // Qt keeps the mouse for the widget that took the press; a release outside the client
    // area would not reach the Windows program's window, so it does nothing here either.
    if (event->button() == Qt::RightButton && rect().contains(device)) {
        OnRButtonUp(app_, at.x(), at.y());
    }
}

PaletteGrid::PaletteGrid(AppState& app, ClientArea* parent)
    : QWidget(parent), app_(app), client_(parent) {
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const ControlHelp* help = FindControlHelp(IDC_PALETTE_GRID);
    setAccessibleName(QString::fromUtf8(ControlName(IDC_PALETTE_GRID)));
    setAccessibleDescription(QString::fromUtf8(help ? help->description : ""));
}

void PaletteGrid::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const bool plain = modifiers == Qt::NoModifier;
    struct Binding {
        int key;
        bool shift;
        GridKey action;
    };
    static constexpr Binding kBindings[] = {
        {Qt::Key_Left, false, GridKey::Left},     {Qt::Key_Right, false, GridKey::Right},
        {Qt::Key_Up, false, GridKey::Up},         {Qt::Key_Down, false, GridKey::Down},
        {Qt::Key_Home, false, GridKey::Home},     {Qt::Key_End, false, GridKey::End},
        {Qt::Key_Space, false, GridKey::Select},  {Qt::Key_Return, false, GridKey::Select},
        {Qt::Key_Enter, false, GridKey::Select},  {Qt::Key_Space, true, GridKey::SelectOtherEnd},
        {Qt::Key_Menu, false, GridKey::ChooseColour}, {Qt::Key_F10, true, GridKey::ChooseColour},
    };
    for (const Binding& binding : kBindings) {
        if (event->key() == binding.key && (binding.shift ? shift : plain)) {
            event->accept();
            OnGridKey(app_, binding.action);
            announceCursor();
            return;
        }
    }
    QWidget::keyPressEvent(event);
}

void PaletteGrid::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    OnGridFocus(app_, true);
    announceCursor();
}

void PaletteGrid::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    OnGridFocus(app_, false);
}

void PaletteGrid::announceCursor() {
    if (!QAccessible::isActive() || !hasFocus()) return;
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface* cell = grid ? grid->child(GridCursorPosition(app_)) : nullptr;
    if (!cell) return;
    QAccessibleEvent focus(cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

Swatch::Swatch(AppState& app, QWidget* parent) : QWidget(parent), app_(app) {
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const ControlHelp* help = FindControlHelp(IDC_SWATCH);
    setAccessibleDescription(QString::fromUtf8(help ? help->description : ""));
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
    setAcceptDrops(true);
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

namespace {

// The item's keys, the shown one first. The table's "Enter" is the main keyboard's Return
// key, as on Windows, and the keypad's Enter as well.
QList<QKeySequence> KeySequences(const MenuRow& item) {
    QList<QKeySequence> keys;
    for (const char* shortcut : {item.shortcut, item.alternateShortcut}) {
        if (!shortcut) continue;
        QString text = QString::fromUtf8(shortcut);
        if (text.endsWith(QLatin1String("+Enter"))) {
            text.chop(5);
            keys.append(QKeySequence::fromString(text + QLatin1String("Return"),
                                                 QKeySequence::PortableText));
            keys.append(QKeySequence::fromString(text + QLatin1String("Enter"),
                                                 QKeySequence::PortableText));
        } else {
            keys.append(QKeySequence::fromString(text, QKeySequence::PortableText));
        }
    }
    return keys;
}

}  // namespace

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
            // A focused edit box keeps the keys it uses itself (Ctrl+Z undoes its typing):
            // Qt offers them to the focus widget before any shortcut. The menu's keys work
            // from the Live Preview window as well, as they do on Windows.
            if (item.shortcut) {
                action->setShortcuts(KeySequences(item));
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
    QLabel* pendingLabel = nullptr;
    std::vector<std::pair<QWidget*, const ControlRow*>> placed;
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
            pendingLabel = label;
            widget = label;
            break;
        }
        case ControlKind::ScrollBar:
            widget = new ScrollBar(app_, id, client_);
            // The letter before a slider labels it, for screen readers too.
            if (pendingLabel) pendingLabel->setBuddy(widget);
            pendingLabel = nullptr;
            break;
        case ControlKind::EditBox: {
            auto* edit = new QLineEdit(client_);
            edit->setValidator(new EditTextValidator(kTextMaxChars, edit));
            connect(edit, &QLineEdit::textChanged, this, [this, id] { OnCommand(app_, id); });
            widget = edit;
            break;
        }
        }
        if (const ControlHelp* help = FindControlHelp(id)) {
            widget->setAccessibleName(QString::fromUtf8(ControlName(id)).remove(u'&'));
            widget->setAccessibleDescription(QString::fromUtf8(help->description));
            // Sliders make theirs when shown, with the value of that moment.
            if (entry.kind != ControlKind::ScrollBar && entry.kind != ControlKind::EditBox) {
                widget->setToolTip(QString::fromUtf8(help->description));
            }
        }
        placed.push_back({widget, &entry});
        if (id != 0) controls_[id] = widget;
        if (entry.kind != ControlKind::Label) {
            if (entry.kind != ControlKind::ScrollBar) widget->setFocusPolicy(Qt::StrongFocus);
            if (previousStop) QWidget::setTabOrder(previousStop, widget);
            previousStop = widget;
        }
    }
    grid_ = new PaletteGrid(app_, client_);
    if (previousStop) QWidget::setTabOrder(previousStop, grid_);
    swatch_ = new Swatch(app_, client_);

    // The hex field, after the grid in the Tab order; Enter applies what it holds.
    auto* hex = new QLineEdit(this);
    hex->setMaxLength(32);
    hex->setFocusPolicy(Qt::StrongFocus);
    hex->setAccessibleName(QString::fromUtf8(ControlName(IDC_HEX_COLOUR)));
    hex->setAccessibleDescription(QString::fromUtf8(FindControlHelp(IDC_HEX_COLOUR)->description));
    hex->setToolTip(hex->accessibleDescription());
    connect(hex, &QLineEdit::returnPressed, this, [this] { OnCommand(app_, IDC_HEX_COLOUR); });
    QWidget::setTabOrder(grid_, hex);
    controls_[IDC_HEX_COLOUR] = hex;

    // The status line, below the client area: a label, whose text screen readers read as
    // its name.
    auto* status = new QLabel(this);
    status->setTextFormat(Qt::PlainText);
    status->setAccessibleDescription(QString::fromUtf8(FindControlHelp(IDC_STATUS_LINE)->description));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(status, 1);
    statusBar()->addPermanentWidget(hex);
    controls_[IDC_STATUS_LINE] = status;

    // The fonts are known once the style (and any style sheet) has polished the widgets.
    client_->ensurePolished();
    for (auto& [widget, entry] : placed) widget->ensurePolished();
    client_->setScale(ScaleForFonts(controls_, client_));
    for (auto& [widget, entry] : placed) {
        widget->setGeometry(client_->toDevice(entry->x, entry->y, entry->x + entry->width,
                                              entry->y + entry->height));
    }
    grid_->setGeometry(client_->toDevice(kGridLeft, kGridTop, kGridLeft + kCellSize * kGridColumns,
                                         kGridTop + kCellSize * kGridRows));
    // The swatch's right-click area, one pixel wider and taller than its border.
    swatch_->setGeometry(client_->toDevice(kSwatchLeft, kSwatchTop, kSwatchRight + 1, kSwatchBottom + 1));
    hex->setFixedWidth(int(std::ceil(kHexFieldWidth * client_->scale())));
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

namespace {

// The first local file among the dropped URLs; empty when there is none.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) return;
    event->acceptProposedAction();
    OpenNamedPalette(app_, QFile::encodeName(QFileInfo(path).absoluteFilePath()).constData());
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

MainWindow* StartMainWindow(AppState& app, const QString& paletteFile) {
    auto* window = new MainWindow(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    RestoreRecent(app);
    window->show();
    // After the main window, whose place the preview's default place follows.
    RestoreLivePreview(app);
    if (!paletteFile.isEmpty()) OpenNamedPalette(app, QFile::encodeName(paletteFile).constData());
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
