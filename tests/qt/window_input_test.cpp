// The real main window driven by mouse and keyboard: cell clicks, the colour chooser, buttons,
// check boxes, the edit box's byte limit, the three sliders and the Follow Sliders rule.
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "shell.h"
#include "palette/palette.h"
#include "platform.h"
#include "qt_harness.h"
#include "support/app_fixtures.h"
#include "resource_ids.h"

namespace {

using qt_harness::AnswerNextModal;
using qt_harness::Fixture;
using qt_harness::WindowTest;

// Cells are 16 pixels square, 32 to a row, and the grid's corner lies at (8, 4) of the client
// area, so 15 and 11 are that corner plus 7. Position 35 is column 3 of row 1, which gives the
// point (63, 27).
QPoint CellCentre(int position) { return QPoint(15 + 16 * (position % 32), 11 + 16 * (position / 32)); }

// Counts the paints that reach the grid; paints under a child control alone do not count.
class GridPaintCounter : public QObject {
public:
    // Tests set this back to 0 between phases and read it after processEvents, because queued
    // repaints are delivered there. It counts paint events, not cells, so one repaint of the whole
    // grid adds 1.
    int count = 0;

protected:
    // Returning false lets the event go on to the client area, so the grid is still painted while
    // it is being counted.
    bool eventFilter(QObject*, QEvent* event) override {
        // The rectangle is the grid in client coordinates: 32 columns by 8 rows of 16 pixels,
        // starting at (8, 4). If the layout moves, this and CellCentre must move together.
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->region().intersects(QRect(8, 4, 512, 128))) {
            ++count;
        }
        return false;
    }
};

// The helpers look a control up anew at each call, so they follow the window that is open at that
// moment. The casts give null when the control is missing or of another class, and the tests use
// most results unchecked.
class InputTest : public WindowTest {
protected:
    // The base set-up has to run before the window is started with the fixture palette. In that
    // palette entry i is red i, green 255 - i and blue i * 37 modulo 256, as the chooser tests
    // below spell out.
    void SetUp() override {
        WindowTest::SetUp();
        StartWithFixturePalette();
    }
    // Mouse positions in these tests are relative to this widget, not to the main window with its
    // menu bar.
    QWidget* client() { return window_->clientArea(); }
    QScrollBar* Bar(int id) { return qobject_cast<QScrollBar*>(Control(id)); }
    QLineEdit* Edit() { return qobject_cast<QLineEdit*>(Control(IDC_TEXT)); }
    // Reads the program's own copy of the text, not the box, so a comparison with it also proves
    // that the change reached the state.
    std::string Text() const { return app_->text; }
};

// ---- Cells ---------------------------------------------------------------------------------

TEST_F(InputTest, LeftClicksMoveTheSelectionAlong) {
    // The clicked entry becomes primary and the old primary slides to secondary. The start is
    // primary 0, so clicking 35 gives the pair 35 and 0, and clicking 40 then gives 40 and 35.
    QTest::mouseClick(client(), Qt::LeftButton, {}, CellCentre(35));
    EXPECT_EQ(app_->selection.primary, 35);
    EXPECT_EQ(app_->selection.secondary, 0);
    QTest::mouseClick(client(), Qt::LeftButton, {}, CellCentre(40));
    EXPECT_EQ(app_->selection.primary, 40);
    EXPECT_EQ(app_->selection.secondary, 35);
    // The green-framed cell and the white-framed cell change nothing.
    QTest::mouseClick(client(), Qt::LeftButton, {}, CellCentre(35));
    // Entry 35 is secondary and 40 is primary here. If a click on either were taken as a new
    // choice, the pair would turn round or double up.
    QTest::mouseClick(client(), Qt::LeftButton, {}, CellCentre(40));
    EXPECT_EQ(app_->selection.primary, 40);
    EXPECT_EQ(app_->selection.secondary, 35);
    // Frame pixels belong to their cell; the pixel left of the grid to none.
    QTest::mouseClick(client(), Qt::LeftButton, {}, QPoint(23, 19));
    EXPECT_EQ(app_->selection.primary, 0);
    QTest::mouseClick(client(), Qt::LeftButton, {}, QPoint(7, 4));
    EXPECT_EQ(app_->selection.primary, 0);
    // Clicking cell 0 pushed 40 to secondary. The white primary frame is therefore looked for at
    // the corner of cell 0, and the green one at column 8 of row 1, where cell 40 begins.
    const QImage image = Grab();
    EXPECT_TRUE(SameColour(Rgb{255, 255, 255}, PixelAt(image, 8, 4)));
    EXPECT_TRUE(SameColour(Rgb{0, 192, 0}, PixelAt(image, 8 + 16 * 8, 4 + 16)));
}

TEST_F(InputTest, ClickWithRollSelectsTheEntryShownInTheCell) {
    // With roll 1 the first cell shows entry 1. The selection stores palette entries, not cell
    // positions, so a click there has to give 1 and not 0.
    app_->display.roll = 1;
    QTest::mouseClick(client(), Qt::LeftButton, {}, QPoint(8, 4));
    EXPECT_EQ(app_->selection.primary, 1);
}

TEST_F(InputTest, RightClickOnCellOpensTheChooserWithTheStoredColour) {
    app_->display.window =
        100;  // the grid shows mapped colours; the chooser must start from the entry
    const Palette before = app_->edit.palette;
    QColor initial;
    // The answer must be arranged before the click, because the click does not return until the
    // modal dialog has ended. That is also why the lambda may capture local variables by
    // reference.
    AnswerNextModal<QColorDialog>([&](QColorDialog* dialog) {
        initial = dialog->currentColor();
        dialog->setCurrentColor(QColor(10, 200, 30));
        dialog->accept();
    });
    QTest::mouseClick(client(), Qt::RightButton, {}, CellCentre(70));
    // 70 * 37 is 2590, and its low byte is 30, so the chooser must start at (70, 185, 30),
    // whatever the window setting makes of the cell on screen.
    EXPECT_EQ(initial, QColor(70, 185, (70 * 37) & 255));
    EXPECT_TRUE(SameColour(Rgb{10, 200, 30}, app_->edit.palette[70]));
    // The newest undo step holds the palette from before the change, so its entry 70 is still the
    // old colour.
    EXPECT_TRUE(SameColour(before[70], NewestStep(app_->edit)[70]));
    EXPECT_EQ(app_->selection.primary, 70);
}

TEST_F(InputTest, CancelledChooserChangesNothing) {
    const Palette before = app_->edit.palette;
    // The undo history is compared as well as the palette: a cancelled chooser that still recorded
    // a step would leave the user an Undo without visible effect.
    const Palette undo = NewestStep(app_->edit);
    AnswerNextModal<QColorDialog>([](QColorDialog* dialog) {
        // A new colour is set before rejecting, so the test fails if the program takes the
        // dialog's current colour without looking at how the dialog ended.
        dialog->setCurrentColor(QColor(1, 2, 3));
        dialog->reject();
    });
    QTest::mouseClick(client(), Qt::RightButton, {}, CellCentre(9));
    EXPECT_EQ(0, std::memcmp(&before, &app_->edit.palette, sizeof before));
    const Palette after = NewestStep(app_->edit);
    EXPECT_EQ(0, std::memcmp(&undo, &after, sizeof undo));
}

TEST_F(InputTest, CustomColoursLastFromOneChooserToTheNext) {
    // Slots are checked in both directions: slot 3 goes from the state into the chooser, slot 5
    // comes back from the chooser into the state, and slot 3 must survive that return.
    app_->customColors[3] = PackRgb(Rgb{1, 2, 3});
    QColor offered;
    AnswerNextModal<QColorDialog>([&](QColorDialog* dialog) {
        offered = QColorDialog::customColor(3);
        QColorDialog::setCustomColor(5, QColor(9, 8, 7));
        dialog->accept();
    });
    QTest::mouseClick(client(), Qt::RightButton, {}, CellCentre(9));
    EXPECT_EQ(offered, QColor(1, 2, 3));
    EXPECT_EQ(app_->customColors[5], PackRgb(Rgb{9, 8, 7}));
    EXPECT_EQ(app_->customColors[3], PackRgb(Rgb{1, 2, 3}));
}

TEST_F(InputTest, RightPressOnCellAndReleaseOnSwatchPicksTheCell) {
    QColor initial;
    AnswerNextModal<QColorDialog>([&](QColorDialog* dialog) {
        initial = dialog->currentColor();
        dialog->reject();
    });
    // The press decides the target, not the release. (424, 150) lies on the back colour swatch,
    // yet the chooser starts from entry 12, which is (12, 243, 188) since 444 - 256 is 188.
    QTest::mousePress(client(), Qt::RightButton, {}, CellCentre(12));
    QTest::mouseRelease(client(), Qt::RightButton, {}, QPoint(424, 150));
    EXPECT_EQ(initial, QColor(12, 243, (12 * 37) & 255));
}

TEST_F(InputTest, RightClickOnSwatchSetsTheBackColourAndRepaintsTheSwatch) {
    AnswerNextModal<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(0, 128, 255));
        dialog->accept();
    });
    // (432, 158) is still inside the swatch's hit area, while x 433 further down is already
    // outside, so the two clicks pin its right edge to the pixel.
    QTest::mouseClick(client(), Qt::RightButton, {}, QPoint(432, 158));
    EXPECT_TRUE(SameColour(Rgb{0, 128, 255}, app_->output.backColor));
    const QImage image = Grab();
    EXPECT_TRUE(SameColour(Rgb{0, 128, 255}, PixelAt(image, 420, 150)));
    // Just outside the hit area nothing opens.
    bool opened = false;
    AnswerNextModal<QColorDialog>([](QColorDialog* dialog) { dialog->reject(); }, &opened);
    QTest::mouseClick(client(), Qt::RightButton, {}, QPoint(433, 150));
    // The wait gives a dialog that opens late the time to be seen; without it the flag could be
    // read too early and the check would pass for nothing.
    QTest::qWait(50);
    EXPECT_FALSE(opened);
}

// ---- Buttons and check boxes ---------------------------------------------------------------

TEST_F(InputTest, ButtonsRunTheirCommandsByMouseAndKeyboard) {
    auto* swap = qobject_cast<QPushButton*>(Control(IDC_SWAP));
    ASSERT_NE(swap, nullptr);
    // Three presses follow one another: the mouse swaps entries 0 and 255, Space swaps them back
    // and Enter swaps them again. An odd number of swaps is in force when Copy Over is tested
    // below.
    QTest::mouseClick(swap, Qt::LeftButton);
    EXPECT_TRUE(SameColour(Fixture(255), app_->edit.palette[0]));
    EXPECT_TRUE(SameColour(Fixture(0), app_->edit.palette[255]));
    // Space and Enter on the focused button press it again, swapping back and forth.
    swap->setFocus(Qt::TabFocusReason);
    QTest::keyClick(swap, Qt::Key_Space);
    EXPECT_TRUE(SameColour(Fixture(0), app_->edit.palette[0]));
    QTest::keyClick(swap, Qt::Key_Return);
    QTest::qWait(200);  // Enter animates the click
    EXPECT_TRUE(SameColour(Fixture(255), app_->edit.palette[0]));

    // Entry 255 now holds the first fixture colour and is copied over entry 0. The undo step must
    // show entry 0 as it was just before, which is the last fixture colour.
    QTest::mouseClick(Control(IDC_COPYOVER), Qt::LeftButton);
    EXPECT_TRUE(SameColour(app_->edit.palette[255], app_->edit.palette[0]));
    EXPECT_TRUE(SameColour(Fixture(255), NewestStep(app_->edit)[0]));
}

// Enter runs no command away from a push button: the palette, the flags, the text and the
// sliders stay as they were, as on the Windows desktop.
TEST_F(InputTest, EnterOnTheEditBoxCheckBoxesAndSlidersDoesNothing) {
    Edit()->setText(QStringLiteral("Enter"));
    const Palette palette = app_->edit.palette;
    // A copy of the whole state is taken once, before the loop, so a change made by one control
    // also shows up in the rounds after it.
    const AppState before = *app_;
    for (int id : {IDC_TEXT, IDC_IGNORE_WHITESPACE, IDC_HUMAN_READABLE, IDC_SMOOTH, IDC_WINDOW_BAR,
                   IDC_ROLL_BAR}) {
        QWidget* control = Control(id);
        ASSERT_NE(control, nullptr);
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, Qt::Key_Return);
        // Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter, so
        // both have to be tried.
        QTest::keyClick(control, Qt::Key_Enter, Qt::KeypadModifier);
        // A push button set off by Enter may run its command a moment later through an animated
        // click, so the state is read after a short wait.
        QTest::qWait(50);
        EXPECT_TRUE(SamePalette(app_->edit.palette, palette)) << id;
        EXPECT_EQ(app_->output.ignoreSpaces, before.output.ignoreSpaces) << id;
        EXPECT_EQ(app_->output.humanReadable, before.output.humanReadable) << id;
        EXPECT_EQ(app_->output.smooth, before.output.smooth) << id;
        EXPECT_EQ(app_->display.window, before.display.window) << id;
        EXPECT_EQ(app_->display.roll, before.display.roll) << id;
        EXPECT_EQ(Text(), "Enter") << id;
    }
}

TEST_F(InputTest, CheckBoxesToggleTheirFlagsWithoutRepainting) {
    GridPaintCounter paints;
    // Paints left over from start-up are delivered before the filter goes on; otherwise they would
    // be counted against the check boxes.
    QCoreApplication::processEvents();
    client()->installEventFilter(&paints);
    struct Case {
        int id;
        // A pointer to member lets one loop read and compare three different flags of the output
        // options.
        int OutputOptions::*flag;
    };
    const Case cases[] = {{IDC_IGNORE_WHITESPACE, &OutputOptions::ignoreSpaces},
                          {IDC_HUMAN_READABLE, &OutputOptions::humanReadable},
                          {IDC_SMOOTH, &OutputOptions::smooth}};
    for (const Case& c : cases) {
        auto* box = qobject_cast<QCheckBox*>(Control(c.id));
        ASSERT_NE(box, nullptr);
        // The flags are integers holding 0 or 1, so 1 - before is the toggled value.
        const int before = app_->output.*c.flag;
        EXPECT_EQ(box->isChecked(), before == 1) << c.id;
        // The click goes near the left edge, on the box itself, because a QCheckBox reacts on its
        // mark and label and not over its full width.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        EXPECT_EQ(app_->output.*c.flag, 1 - before) << c.id;
        box->setFocus(Qt::TabFocusReason);
        // Space toggles the flag a second time, so each round ends with the flag as it began.
        QTest::keyClick(box, Qt::Key_Space);
        EXPECT_EQ(app_->output.*c.flag, before) << c.id;
    }
    // Repaints are queued, not done at once. They must be delivered while the filter is still
    // installed, or a count of 0 would prove nothing.
    QCoreApplication::processEvents();
    client()->removeEventFilter(&paints);
    EXPECT_EQ(paints.count, 0);
}

// ---- Edit box ------------------------------------------------------------------------------

TEST_F(InputTest, TypingCopiesTheTextAsUtf8AtEveryChange) {
    Edit()->clear();
    QTest::keyClicks(Edit(), QStringLiteral("H"));
    EXPECT_EQ(Text(), "H");
    // This letter is one character but two bytes in UTF-8, so the Backspace below must take both
    // bytes out of the state and leave "H".
    qt_harness::TypeText(Edit(), QString::fromUtf8("\xc3\xa9"));
    EXPECT_EQ(Text(), "H\xc3\xa9");
    QTest::keyClick(Edit(), Qt::Key_Backspace);
    EXPECT_EQ(Text(), "H");
}

// The limit counts characters (code points), as on the Windows desktop: é and an emoji take
// one place each, whatever their bytes.
TEST_F(InputTest, EditBoxStopsAt2039CharactersWithoutSplittingOne) {
    struct Case {
        const char* label;
        QString start;
        QString typed;
        std::string expected;
    };
    // The emoji is one code point, two UTF-16 units in a QString and four bytes in UTF-8. A limit
    // counted in units or bytes would give other results than those expected here.
    const QString emoji = QString::fromUtf8("\xf0\x9f\x98\x80");
    const Case cases[] = {
        {"two-byte letter takes the last place", QString(2038, u'a'),
         QString::fromUtf8("\xc3\xa9") + "bc", std::string(2038, 'a') + "\xc3\xa9"},
        {"emoji takes the last place whole", QString(2038, u'a'), emoji + emoji,
         std::string(2038, 'a') + "\xf0\x9f\x98\x80"},
        {"full box takes nothing", QString(2039, u'a'), QString::fromUtf8("\xc3\xa9"),
         std::string(2039, 'a')},
    };
    for (const Case& c : cases) {
        Edit()->setText(c.start);
        // The cursor goes to the end and, because of the false, marks nothing, so the typed text
        // is added and replaces nothing.
        Edit()->end(false);
        qt_harness::TypeText(Edit(), c.typed);
        EXPECT_EQ(Text(), c.expected) << c.label;
    }

    // A long text set at once keeps whole characters only: 2039 emoji fit the state.
    QString emojis;
    for (int i = 0; i < 2100; ++i) emojis += emoji;
    platform::SetControlText(IDC_TEXT, emojis.toUtf8().constData());
    // 2039 emoji are 4078 QString units and 8156 UTF-8 bytes, so the state's buffer has to hold
    // four bytes for each character of the limit.
    EXPECT_EQ(Edit()->text(), emojis.left(2 * 2039));
    EXPECT_EQ(Text().size(), 4u * 2039);

    char buffer[8];
    platform::SetControlText(IDC_TEXT, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    // Four such letters need 8 bytes and a closing zero, one more than the buffer has. The copy
    // stops after three whole letters, and the returned length of 6 leaves out the zero.
    EXPECT_EQ(platform::GetControlText(IDC_TEXT, buffer, sizeof buffer), 6u);
    EXPECT_STREQ(buffer, "\xc3\xa9\xc3\xa9\xc3\xa9");
}

// What the box shows is what is coloured and saved: each pasted line break is one blank.
TEST_F(InputTest, PastedLineBreaksBecomeBlanks) {
    // In the second case the breaks between a and b are LF, CR LF and CR, which make three blanks;
    // the CR LF after b makes one more. A pair must not count twice.
    struct Case {
        const char* label;
        QString pasted;
        std::string expected;
    };
    const Case cases[] = {
        {"LF, CR LF and CR", QStringLiteral("one\ntwo\r\nthree\rfour"), "one two three four"},
        {"breaks in a row", QStringLiteral("a\n\r\n\rb\r\n"), "a   b "},
        {"5000 letters are cut to the limit", QString(5000, u'q'), std::string(2039, 'q')},
    };
    for (const Case& c : cases) {
        Edit()->clear();
        QGuiApplication::clipboard()->setText(c.pasted);
        Edit()->paste();
        EXPECT_EQ(Text(), c.expected) << c.label;
        EXPECT_EQ(Edit()->text().toStdString(), c.expected) << c.label;
    }
    // The cursor stands after the paste, also when line breaks were folded before it.
    Edit()->setText(QStringLiteral("[]"));
    Edit()->setCursorPosition(1);
    QGuiApplication::clipboard()->setText(QStringLiteral("x\r\ny"));
    Edit()->paste();
    EXPECT_EQ(Text(), "[x y]");
    // The paste begins at 1 and puts in three characters after folding, so the cursor ends at 4.
    // Counting the four characters on the clipboard would put it at 5, behind the bracket.
    EXPECT_EQ(Edit()->cursorPosition(), 4);
}

TEST_F(InputTest, InsertingIntoAFullTextKeepsWhatFollowsTheCursor) {
    // 2030 letters and the 4 of the tail leave room for 5 more characters. Of the nine digits
    // 12345 goes in and the rest is refused, instead of pushing the tail out at the end.
    Edit()->setText(QString(2030, u'x') + QStringLiteral("TAIL"));
    Edit()->setCursorPosition(5);
    QTest::keyClicks(Edit(), QStringLiteral("123456789"));
    const std::string text = Text();
    EXPECT_EQ(text.size(), 2039u);
    EXPECT_EQ(text.substr(0, 10), "xxxxx12345");
    EXPECT_EQ(text.substr(text.size() - 4), "TAIL");
}

// ---- Sliders -------------------------------------------------------------------------------

struct SliderCase {
    int bar;
    // The start value is put both in the state and on the bar before the action.
    int start;
    QAbstractSlider::SliderAction action;
    int expected;
};

class SliderTest : public InputTest, public ::testing::WithParamInterface<SliderCase> {};

// Gives a reference, so the test can set the value and read it through the same call. Any
// identifier other than the window and level bars is taken for roll.
int& ValueOf(AppState& app, int bar) {
    return bar == IDC_WINDOW_BAR  ? app.display.window
           : bar == IDC_LEVEL_BAR ? app.display.level
                                  : app.display.roll;
}

TEST_P(SliderTest, ActionGivesTheClampedValueOnTheBarAndInTheState) {
    const SliderCase& c = GetParam();
    // Setting the state does not move the bar, so both are set; the action then starts from the
    // same number on either side.
    ValueOf(*app_, c.bar) = c.start;
    platform::SetScrollPosition(c.bar, c.start);
    Bar(c.bar)->triggerAction(c.action);
    EXPECT_EQ(ValueOf(*app_, c.bar), c.expected);
    EXPECT_EQ(Bar(c.bar)->value(), c.expected);
}

// A line step is 1 and a page step 16: 100 becomes 116, while 10 and 250 stop at 0 and 255. Going
// to the minimum or maximum moves nothing. Steps on roll stop at 255, so adding to 256 gives 255,
// although the bar reaches further.
INSTANTIATE_TEST_SUITE_P(
    Codes, SliderTest,
    ::testing::Values(SliderCase{IDC_WINDOW_BAR, 255, QAbstractSlider::SliderSingleStepAdd, 255},
                      SliderCase{IDC_WINDOW_BAR, 0, QAbstractSlider::SliderSingleStepSub, 0},
                      SliderCase{IDC_WINDOW_BAR, 100, QAbstractSlider::SliderSingleStepAdd, 101},
                      SliderCase{IDC_WINDOW_BAR, 10, QAbstractSlider::SliderPageStepSub, 0},
                      SliderCase{IDC_WINDOW_BAR, 100, QAbstractSlider::SliderPageStepAdd, 116},
                      SliderCase{IDC_LEVEL_BAR, 250, QAbstractSlider::SliderPageStepAdd, 255},
                      SliderCase{IDC_LEVEL_BAR, 5, QAbstractSlider::SliderToMinimum, 5},
                      SliderCase{IDC_LEVEL_BAR, 5, QAbstractSlider::SliderToMaximum, 5},
                      SliderCase{IDC_ROLL_BAR, 255, QAbstractSlider::SliderSingleStepAdd, 255},
                      SliderCase{IDC_ROLL_BAR, 256, QAbstractSlider::SliderSingleStepSub, 255},
                      SliderCase{IDC_ROLL_BAR, 256, QAbstractSlider::SliderPageStepAdd, 255}));

TEST_F(InputTest, BarsHaveTheirRangesAndMoveOnlyTheirOwnValue) {
    EXPECT_EQ(Bar(IDC_WINDOW_BAR)->maximum(), 255);
    EXPECT_EQ(Bar(IDC_LEVEL_BAR)->maximum(), 255);
    EXPECT_EQ(Bar(IDC_ROLL_BAR)->maximum(), 256);
    // The values are written to the state alone and the bars are left behind on purpose. The level
    // must step from the state's 50 to 51, and the other two bars must catch up with the state as
    // well.
    app_->display.window = 40;
    app_->display.level = 50;
    app_->display.roll = 60;
    Bar(IDC_LEVEL_BAR)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(app_->display.window, 40);
    EXPECT_EQ(app_->display.level, 51);
    EXPECT_EQ(app_->display.roll, 60);
    // Every bar shows the state's value afterwards.
    EXPECT_EQ(Bar(IDC_WINDOW_BAR)->value(), 40);
    EXPECT_EQ(Bar(IDC_ROLL_BAR)->value(), 60);
}

TEST_F(InputTest, MouseAndKeysOnABarGiveLineAndPageSteps) {
    QScrollBar* bar = Bar(IDC_LEVEL_BAR);
    const int middle = bar->height() / 2;
    // Three pixels from the right end lies the arrow button, which adds 1. The point at three
    // quarters of the width is the groove right of the thumb, which adds a page: 1 + 16 is 17. The
    // left arrow then takes 1 off.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() - 3, middle));
    EXPECT_EQ(app_->display.level, 1);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 3 / 4, middle));
    EXPECT_EQ(app_->display.level, 17);
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(2, middle));
    EXPECT_EQ(app_->display.level, 16);
    bar->setFocus(Qt::TabFocusReason);
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(app_->display.level, 17);
    QTest::keyClick(bar, Qt::Key_Home);  // no scroll code of its own: nothing moves
    EXPECT_EQ(app_->display.level, 17);
    EXPECT_EQ(bar->value(), 17);
}

TEST_F(InputTest, DraggingRollToTheRightEndGives256WhichShowsLike0) {
    QScrollBar* bar = Bar(IDC_ROLL_BAR);
    // Slider down, new position and slider up stand for press, drag and release of the thumb,
    // without depending on its pixel position.
    bar->setSliderDown(true);
    bar->setSliderPosition(256);
    bar->setSliderDown(false);
    EXPECT_EQ(app_->display.roll, 256);
    const QImage image = Grab();
    // Roll counts modulo 256, so cell 0 shows entry 0 again. Its frame takes the outer pixel, so
    // the colour is read one pixel inside, and the white frame at the corner.
    EXPECT_TRUE(SameColour(Fixture(0), PixelAt(image, 9, 5)));
    EXPECT_TRUE(SameColour(Rgb{255, 255, 255}, PixelAt(image, 8, 4)));
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(app_->display.roll, 255);
}

TEST_F(InputTest, ThumbDragRepaintsOnlyOnReleaseUnlessFollowSlidersIsOn) {
    QScrollBar* bar = Bar(IDC_WINDOW_BAR);
    GridPaintCounter paints;
    QCoreApplication::processEvents();
    client()->installEventFilter(&paints);
    bar->setSliderDown(true);
    // The state follows the thumb at once, even while the grid waits for the release.
    bar->setSliderPosition(90);
    QCoreApplication::processEvents();
    EXPECT_EQ(app_->display.window, 90);
    EXPECT_EQ(paints.count, 0);
    bar->setSliderDown(false);
    QCoreApplication::processEvents();
    // Qt may merge or split repaints, so the test asks for at least one and not for an exact
    // number.
    EXPECT_GE(paints.count, 1);

    window_->menuCommand(IDM_FOLLOW_SLIDERS)->trigger();
    ASSERT_EQ(app_->followSliders, 1);
    // The paints of the first drag and of the menu command are dropped, so the next count belongs
    // to the second drag.
    paints.count = 0;
    bar->setSliderDown(true);
    bar->setSliderPosition(70);
    QCoreApplication::processEvents();
    EXPECT_EQ(app_->display.window, 70);
    EXPECT_GE(paints.count, 1);
    bar->setSliderDown(false);
    client()->removeEventFilter(&paints);
}

TEST_F(InputTest, WheelNotchesAreArrowClicks) {
    QScrollBar* bar = Bar(IDC_WINDOW_BAR);
    app_->display.window = 200;
    platform::SetScrollPosition(IDC_WINDOW_BAR, 200);
    const QPoint at(bar->width() / 2, bar->height() / 2);
    // One wheel notch is 120 units, so -240 is two notches down. Each must add one line step,
    // giving 202, and not the several lines per notch that a Qt scroll bar uses by default.
    QWheelEvent down(at, bar->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(bar, &down);
    EXPECT_EQ(app_->display.window, 202);
}

}  // namespace
