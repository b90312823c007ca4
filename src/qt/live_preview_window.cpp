// The Live Preview window on Qt: a resizable top-level window whose client area the portable
// PaintLivePreview draws, and the platform calls that open, close and repaint it.
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "canvas.h"
#include "front_end.h"
#include "live_preview.h"
#include "platform.h"

namespace mirvo_qt {

LivePreviewWindow::LivePreviewWindow(AppState& app, QWidget* owner)
    : QWidget(owner, Qt::Window), app_(app) {
    setWindowTitle(QString::fromUtf8(kLivePreviewTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    // The shell paints every pixel, the background included.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
}

void LivePreviewWindow::paintEvent(QPaintEvent*) {
    // Drawn into an image of our own, where the text's glyphs are set pixel by pixel, and then
    // copied to the window in one go.
    if (buffer_.size() != size()) buffer_ = QImage(size(), QImage::Format_RGB32);
    {
        QPainter painter(&buffer_);
        BeginCanvas(painter, &buffer_);
        PaintLivePreview(app_, width(), height());
        EndCanvas();
    }
    QPainter(this).drawImage(0, 0, buffer_);
}

void LivePreviewWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    OnLivePreviewClosed(app_);
}

void LivePreviewWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    reportPlacement();
}

void LivePreviewWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    reportPlacement();
}

void LivePreviewWindow::reportPlacement() {
    // A minimised or maximised window's place is not the one to come back to.
    if (!isVisible() || isMinimized() || isMaximized() || isFullScreen()) return;
    const QPoint corner = frameGeometry().topLeft();
    OnLivePreviewPlaced(app_, platform::WindowPlacement{corner.x(), corner.y(), width(), height()});
}

bool MainWindow::openLivePreview(int x, int y, int width, int height) {
    if (preview_) {
        preview_->raise();
        return true;
    }
    preview_ = new LivePreviewWindow(app_, this);
    // A saved place counts only while some screen still shows the window's top-left part.
    const bool placed = width > 0 && height > 0 &&
                        QGuiApplication::screenAt(QPoint(x + 16, y + 16)) != nullptr;
    if (placed) {
        preview_->resize(width, height);
        preview_->move(x, y);
    } else {
        preview_->resize(kLivePreviewDefaultWidth, kLivePreviewDefaultHeight);
        preview_->move(frameGeometry().bottomLeft() + QPoint(0, 8));
    }
    preview_->show();
    return true;
}

void MainWindow::closeLivePreview() {
    if (!preview_) return;
    // Hidden and deleted without a close event: the shell asked for it.
    preview_->hide();
    preview_->deleteLater();
    preview_ = nullptr;
}

}  // namespace mirvo_qt

namespace platform {

bool OpenLivePreviewWindow(const WindowPlacement& placement) {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    return window &&
           window->openLivePreview(placement.x, placement.y, placement.width, placement.height);
}

void CloseLivePreviewWindow() {
    if (mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow()) window->closeLivePreview();
}

void InvalidateLivePreview() {
    mirvo_qt::MainWindow* window = mirvo_qt::CurrentMainWindow();
    if (mirvo_qt::LivePreviewWindow* preview = window ? window->livePreview() : nullptr)
        preview->update();
}

}  // namespace platform
