// The Live Preview window and Copy as Rich Text in the real Qt program: the window's title,
// keys and saved place, the painted pixels of a coloured word, and both MIME types.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include <cstring>

#include "live_preview.h"
#include "output/gradient_writer.h"
#include "platform.h"
#include "qt_harness.h"
#include "resource_ids.h"

namespace {

using qt_harness::Fixture;
using qt_harness::WindowTest;

// SetUp makes this the output's background and Strays takes it as the background, so both must use
// the same constant.
constexpr Rgb kBack{10, 20, 30};

class LivePreviewTest : public WindowTest {
protected:
    // The output settings are changed after the program has started. Restart does not repeat these
    // two changes, so a test that restarts must not count on them.
    void SetUp() override {
        WindowTest::SetUp();
        StartWithFixturePalette();
        app_->output.smooth = 0;  // stepped: the k-th unit takes entry k
        app_->output.backColor = kBack;
    }
    // Goes through the edit box instead of writing app_->text, so that the box's change signal
    // reaches the program.
    void SetText(const char* text) {
        qobject_cast<QLineEdit*>(Control(IDC_TEXT))->setText(QString::fromUtf8(text));
    }
    // Null while there is no main window or no preview. It is asked for anew each time because
    // closing the preview destroys it, and a kept pointer would dangle.
    mirvo_qt::LivePreviewWindow* Preview() const { return window_ ? window_->livePreview() : nullptr; }
    // Needs an open preview. Waiting events are handled first so that the picture shows the latest
    // state, and the fixed format makes pixel reads independent of the screen.
    QImage GrabPreview() {
        QCoreApplication::processEvents();
        return Preview()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    void Restart() {
        CloseWindow();
        StartWithFixturePalette();
    }
};

// Compares the three colour channels and ignores alpha.
bool Is(QRgb p, Rgb c) { return qRed(p) == c.red && qGreen(p) == c.green && qBlue(p) == c.blue; }

// The edges of a QRect are inclusive, hence <=: a top of 0 and a height of 5 give a bottom of 4.
// Each match adds 1.
int CountColour(const QImage& image, const QRect& area, Rgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) count += Is(image.pixel(x, y), colour);
    return count;
}

// Pixels in the area that are neither the background nor the one colour allowed there.
int Strays(const QImage& image, const QRect& area, Rgb allowed) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += !Is(p, allowed) && !Is(p, kBack);
        }
    }
    return count;
}

TEST_F(LivePreviewTest, TheViewCommandOpensAResizableTitledWindowAndClosesIt) {
    QAction* item = window_->menuCommand(IDM_LIVE_PREVIEW);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->shortcut(), QKeySequence(QStringLiteral("Ctrl+L")));
    EXPECT_EQ(window_->menuCommand(IDM_COPY_RICH_TEXT)->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+C")));
    item->trigger();
    ASSERT_NE(Preview(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
    EXPECT_EQ(Preview()->windowTitle(), QStringLiteral("Live Preview"));
    EXPECT_TRUE(Preview()->isWindow());
    EXPECT_FALSE(Preview()->isModal());
    // Equal minimum and maximum sizes would fix the window's size.
    EXPECT_NE(Preview()->minimumSize(), Preview()->maximumSize());
    EXPECT_EQ(Preview()->size(), QSize(kLivePreviewDefaultWidth, kLivePreviewDefaultHeight));
    EXPECT_TRUE(item->isChecked());
    // The main window still takes input while the preview is open.
    SetText("typed");
    EXPECT_STREQ(app_->text, "typed");
    item->trigger();
    // An object passed to deleteLater goes only when this event is delivered. It is sent by hand
    // because the test does not return to the event loop before it looks at the pointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Preview(), nullptr);
    EXPECT_FALSE(item->isChecked());
}

TEST_F(LivePreviewTest, EachUnitOfAWordIsPaintedInItsOwnColour) {
    SetText("HM");
    window_->menuCommand(IDM_LIVE_PREVIEW)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
    const QImage image = GrabPreview();
    // Measured with the program's own function, so the areas fit whatever font the machine has.
    const platform::TextExtent h = platform::CanvasMeasureText("H", 1, 0);
    const platform::TextExtent m = platform::CanvasMeasureText("M", 1, 0);
    const int top = kLivePreviewMargin;
    const QRect first(kLivePreviewMargin, top, h.width, h.height);
    const QRect second(kLivePreviewMargin + h.width, top, m.width, m.height);
    // Glyphs without anti-aliasing: every pixel is the unit's colour or the background.
    EXPECT_GT(CountColour(image, first, Fixture(0)), 20);
    EXPECT_EQ(Strays(image, first, Fixture(0)), 0);
    EXPECT_GT(CountColour(image, second, Fixture(1)), 20);
    EXPECT_EQ(Strays(image, second, Fixture(1)), 0);
    // Everything beside the text is the background colour.
    const QRect right(second.right() + 1, 0, image.width() - second.right() - 1, image.height());
    const QRect below(0, top + h.height, image.width(), image.height() - top - h.height);
    // Each pixel must match: an area of 300 by 100 has to count 30000.
    EXPECT_EQ(CountColour(image, right, kBack), right.width() * right.height());
    EXPECT_EQ(CountColour(image, below, kBack), below.width() * below.height());
    EXPECT_TRUE(SameColour(kBack, PixelAt(image, image.width() - 1, image.height() - 1)));
}

TEST_F(LivePreviewTest, TypingAndTheBackColourRepaintItAtOnce) {
    SetText("H");
    window_->menuCommand(IDM_LIVE_PREVIEW)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
    const QRect line(0, 0, kLivePreviewDefaultWidth, kLivePreviewMargin + 20);
    // One letter takes only entry 0, so the colour of entry 1 must be absent until the second
    // letter is typed.
    EXPECT_EQ(CountColour(GrabPreview(), line, Fixture(1)), 0);
    SetText("HM");  // the edit box reports the change as typing does
    EXPECT_GT(CountColour(GrabPreview(), line, Fixture(1)), 20);
    app_->output.backColor = Rgb{200, 100, 50};
    // The colour was written straight into the settings with no control to report it, so the
    // repaint is asked for here.
    platform::InvalidateLivePreview();
    EXPECT_TRUE(SameColour(Rgb{200, 100, 50}, PixelAt(GrabPreview(), 1, 1)));
}

TEST_F(LivePreviewTest, OpenStateAndGeometryComeBackAfterARestart) {
    window_->menuCommand(IDM_LIVE_PREVIEW)->trigger();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
    Preview()->resize(333, 144);
    Preview()->move(40, 30);
    QCoreApplication::processEvents();
    Restart();
    const std::string settings = ReadFile(SettingsPath());
    // The line breaks on both sides make this match a whole line; without them "LivePreview=10"
    // would do as well.
    EXPECT_NE(settings.find("\r\nLivePreview=1\r\n"), std::string::npos);
    EXPECT_NE(settings.find("\r\nLivePreviewGeometry=40 30 333 144\r\n"), std::string::npos)
        << settings;
    ASSERT_NE(Preview(), nullptr) << "the preview opens again at start";
    EXPECT_EQ(Preview()->size(), QSize(333, 144));
    // For a window, move places the outer frame while resize sets the size inside it. The saved
    // numbers are x, y, width and height in that sense, so the position is compared with the
    // frame.
    EXPECT_EQ(Preview()->frameGeometry().topLeft(), QPoint(40, 30));
    EXPECT_TRUE(window_->menuCommand(IDM_LIVE_PREVIEW)->isChecked());

    // Closed by the user, it stays closed at the next start, its place kept.
    Preview()->close();
    // This time the preview was closed on its own beforehand. In the first restart it was still
    // open when the main window closed, and that was saved as 1.
    Restart();
    EXPECT_EQ(Preview(), nullptr);
    const std::string closed = ReadFile(SettingsPath());
    EXPECT_NE(closed.find("\r\nLivePreview=0\r\nLivePreviewGeometry=40 30 333 144\r\n"),
              std::string::npos)
        << closed;
}

TEST_F(LivePreviewTest, APlaceOnNoScreenFallsBackToTheDefault) {
    // The window from SetUp is closed first, so that nothing it saves can overwrite the settings
    // written next.
    CloseWindow();
    WriteSettings("[Mirvo]\r\nLivePreview=1\r\nLivePreviewGeometry=-30000 -30000 300 100\r\n");
    StartWithFixturePalette();
    ASSERT_NE(Preview(), nullptr);
    // The saved place is given up as a whole: its size of 300 by 100 is not kept either.
    EXPECT_EQ(Preview()->size(), QSize(kLivePreviewDefaultWidth, kLivePreviewDefaultHeight));
}

TEST_F(LivePreviewTest, CopyAsRichTextGivesHtmlAndPlainText) {
    // A tag and an entity tell the two formats apart: in the plain text the tags are gone and
    // "&amp;" has become "&", which gives "H& i".
    SetText("<b>H&amp;</b> i");
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::keyClick(window_.data(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    EXPECT_TRUE(data->hasText());
    const std::size_t length = std::strlen(app_->text);
    // The expected fragment is built with the program's own writer. The string first gets the full
    // capacity and is then cut to the length the writer returns.
    std::string fragment(FragmentCapacity(app_->output, length), '\0');
    // The writer takes its colours from app_->display, so that is brought up to date with the
    // edited palette first.
    ComputeDisplayPalette(app_->edit.palette, app_->display);
    fragment.resize(WriteGradientHtml(
        app_->output, app_->selection, app_->display, app_->scanner, app_->text, length,
        CountVisibleUnits(app_->output, app_->scanner, app_->text, length), fragment.data()));
    EXPECT_EQ(data->data(QStringLiteral("text/html")).toStdString(), fragment);
    EXPECT_EQ(data->data(QStringLiteral("text/plain")).toStdString(), "H& i");

    // Copy to Clipboard puts the fragment as plain text and nothing else.
    QTest::mouseClick(Control(IDC_COPY_TO_CLIPBOARD), Qt::LeftButton);
    // Fetched again because the earlier pointer may be invalid once the clipboard has new content.
    data = QGuiApplication::clipboard()->mimeData();
    EXPECT_FALSE(data->hasHtml());
    EXPECT_EQ(data->text().toStdString(), fragment);
}

TEST_F(LivePreviewTest, TheKeysWorkFromThePreviewWindow) {
    QTest::keyClick(window_.data(), Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(Preview(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Preview()));
    // By default a Qt shortcut answers only in its own window, so the same keys are tried with the
    // preview as the active one.
    QApplication::setActiveWindow(Preview());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Preview()));
    SetText("x");
    QTest::keyClick(Preview(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasHtml());
    QTest::keyClick(Preview(), Qt::Key_L, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Preview(), nullptr);
}

}  // namespace
