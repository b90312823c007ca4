// The real main window for every user: the grid from the keyboard, what screen readers and
// tooltips say, labels that fit at large fonts (application font or style sheet) and text
// that stays legible in light and dark palettes.
#include <cmath>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QToolTip>

#include "palette/palette.h"
#include "palette_view.h"
#include "qt_harness.h"
#include "resource_ids.h"
#include "shell.h"

namespace {

using qt_harness::AnswerNextModal;
using qt_harness::Fixture;
using qt_harness::WindowTest;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// ---- The grid from the keyboard ------------------------------------------------------------

class GridKeyTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        StartWithFixturePalette();
    }
    QWidget* Grid() { return window_->grid(); }
    void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(Grid(), key, modifiers);
    }
    // The first pixel inside the frame of a cell, by display position.
    Rgb Inside(const QImage& image, int position) {
        // These are design coordinates, which match image pixels only while the window's scale is
        // 1, as with the default font.
        const CellBox box = CellBoxAt(position);
        return PixelAt(image, box.left + 1, box.top + 1);
    }
};

TEST_F(GridKeyTest, TabFromTheEditBoxReachesTheGridWhichShowsItsCursorOnThePrimary) {
    Control(IDC_TEXT)->setFocus(Qt::TabFocusReason);
    QTest::keyClick(Control(IDC_TEXT), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Grid());
    EXPECT_TRUE(app_->gridFocused);
    EXPECT_EQ(app_->gridCursor, app_->selection.primary);
    QImage image = Grab();
    // The cursor is two nested rings: white one pixel inside the cell, black two pixels inside.
    // The colours of the entry itself, (0, 255, 0), match neither.
    EXPECT_TRUE(SameColour(kWhite, Inside(image, 0)));
    EXPECT_TRUE(SameColour(kBlack, PixelAt(image, CellBoxAt(0).left + 2, CellBoxAt(0).top + 2)));
    // Leaving the grid takes the cursor away.
    QTest::keyClick(Grid(), Qt::Key_Tab);
    EXPECT_FALSE(app_->gridFocused);
    image = Grab();
    // The same pixel now shows the entry's own colour, which proves that the white came from the
    // cursor and not from the selection's frame.
    EXPECT_TRUE(SameColour(Fixture(0), Inside(image, 0)));
}

TEST_F(GridKeyTest, ArrowsMoveTheCursorAndSpaceEnterAndShiftSpaceSelect) {
    Grid()->setFocus(Qt::TabFocusReason);
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cursor, primary, secondary;
    };
    // Each row gives the state after its key, starting from cursor 0, primary 0 and secondary 255.
    // Down adds a row of 32, so 1 becomes 33. Space or Return makes the cursor's cell the primary
    // and the old primary the secondary: at 33 the pair (0, 255) becomes (33, 0). Shift+Space sets
    // the secondary alone. End goes to the row's last cell, 32 + 31 = 63, and the second Up stays
    // at 31 because the cursor is already in the top row.
    const Step steps[] = {
        {Qt::Key_Right, Qt::NoModifier, 1, 0, 255},   {Qt::Key_Down, Qt::NoModifier, 33, 0, 255},
        {Qt::Key_Space, Qt::NoModifier, 33, 33, 0},   {Qt::Key_Left, Qt::NoModifier, 32, 33, 0},
        {Qt::Key_Return, Qt::NoModifier, 32, 32, 33}, {Qt::Key_End, Qt::NoModifier, 63, 32, 33},
        {Qt::Key_Space, Qt::ShiftModifier, 63, 32, 63}, {Qt::Key_Up, Qt::NoModifier, 31, 32, 63},
        {Qt::Key_Up, Qt::NoModifier, 31, 32, 63},     {Qt::Key_Home, Qt::NoModifier, 0, 32, 63},
    };
    for (const Step& step : steps) {
        Press(step.key, step.modifiers);
        // Names the key in each failure below, since the steps share the same three checks.
        SCOPED_TRACE(QKeySequence(step.key | step.modifiers).toString().toStdString());
        EXPECT_EQ(app_->gridCursor, step.cursor);
        EXPECT_EQ(app_->selection.primary, step.primary);
        EXPECT_EQ(app_->selection.secondary, step.secondary);
    }
    const QImage image = Grab();
    EXPECT_TRUE(SameColour(kWhite, Inside(image, 0)));
    // Entry 63 is the secondary and held the cursor earlier; its own colour shows that the
    // cursor's ring is gone and that the selection's frame leaves this pixel alone.
    EXPECT_TRUE(SameColour(Fixture(63), Inside(image, 63)));
}

TEST_F(GridKeyTest, TheMenuKeyAndShiftF10OpenTheChooserForTheCursorsCell) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int cell;
    };
    const Case cases[] = {{Qt::Key_Menu, Qt::NoModifier, 1}, {Qt::Key_F10, Qt::ShiftModifier, 2}};
    Grid()->setFocus(Qt::TabFocusReason);
    for (const Case& c : cases) {
        // The cursor starts on the primary, 0, and moves on by one in each pass, which gives cells
        // 1 and 2.
        Press(Qt::Key_Right);
        QColor initial;
        // The answer is armed before the key press, because the press does not return until the
        // modal dialog has closed. That also makes it sound to capture the local by reference.
        AnswerNextModal<QColorDialog>([&](QColorDialog* dialog) {
            initial = dialog->currentColor();
            dialog->setCurrentColor(QColor(10, 20, 30));
            dialog->accept();
        });
        Press(c.key, c.modifiers);
        const Rgb before = Fixture(c.cell);
        // The chooser has to open on the cell's present colour, (1, 254, 37) for cell 1. If no
        // dialog came, the colour would still be invalid and the check would fail.
        EXPECT_EQ(initial, QColor(before.red, before.green, before.blue));
        EXPECT_TRUE(SameColour(Rgb{10, 20, 30}, app_->edit.palette[c.cell]));
        // Opening the chooser from the keyboard also selects the cell, though Space was not
        // pressed.
        EXPECT_EQ(app_->selection.primary, c.cell);
        // The closed dialog had taken the activation; the next pass needs the window active and
        // the grid focused again for its keys.
        QApplication::setActiveWindow(window_.data());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.data()));
        Grid()->setFocus(Qt::TabFocusReason);
    }
}

// ---- Screen readers and tooltips -----------------------------------------------------------

using AccessTest = GridKeyTest;

// A missing interface gives an empty text, so a comparison fails instead of crashing.
QString Text(QAccessibleInterface* face, QAccessible::Text t) { return face ? face->text(t) : QString(); }

TEST_F(AccessTest, EveryControlHasANameAndADescription) {
    for (const ControlRow& control : kControls) {
        // Rows with id 0 have no control that could be looked up.
        if (control.id == 0) continue;
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(Control(control.id));
        ASSERT_NE(face, nullptr) << control.id;
        SCOPED_TRACE(control.id);
        EXPECT_EQ(Text(face, QAccessible::Name), QString::fromUtf8(ControlName(control.id)));
        EXPECT_EQ(Text(face, QAccessible::Description),
                  QString::fromUtf8(FindControlHelp(control.id)->description));
    }
    // Compared with a literal, because the loop takes its expected names from the program's own
    // table and would not notice a wrong entry there.
    EXPECT_EQ(Text(QAccessible::queryAccessibleInterface(Control(IDC_ROLL_BAR)), QAccessible::Name),
              QStringLiteral("Roll"));
}

TEST_F(AccessTest, TheGridIsATableOf256CellsNamedByEntryAndColour) {
    // A roll other than 0 separates position from entry, so a cell that reported its position as
    // its entry would be caught.
    app_->display.roll = 3;
    app_->edit.palette[20] = Rgb{0xff, 0x88, 0x00};
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(window_->grid());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->role(), QAccessible::Table);
    EXPECT_EQ(Text(grid, QAccessible::Name), QStringLiteral("Palette"));
    ASSERT_EQ(grid->childCount(), 256);
    QAccessibleTableInterface* table = grid->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 8);
    EXPECT_EQ(table->columnCount(), 32);
    // Position 17 shows entry 20 with the roll at 3.
    QAccessibleInterface* cell = table->cellAt(0, 17);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(Text(cell, QAccessible::Name), QStringLiteral("entry 20, #ff8800"));
    EXPECT_EQ(grid->indexOfChild(cell), 17);
    EXPECT_EQ(cell->tableCellInterface()->rowIndex(), 0);
    EXPECT_EQ(cell->tableCellInterface()->columnIndex(), 17);
    // The two ends of the range are the selected cells; the focus follows the cursor.
    EXPECT_TRUE(grid->child(253)->state().selected);  // entry 0, the primary
    EXPECT_FALSE(cell->state().selected);
    window_->grid()->setFocus(Qt::TabFocusReason);
    // The pointers themselves are compared, so the grid must hand out the same interface each time
    // it is asked for a cell.
    EXPECT_EQ(grid->focusChild(), grid->child(253));
    EXPECT_TRUE(grid->child(253)->state().focused);
    // Both rect() and childAt() work in screen coordinates, so the centre of the cell has to lead
    // back to it.
    EXPECT_EQ(grid->childAt(cell->rect().center().x(), cell->rect().center().y()), cell);
}

TEST_F(AccessTest, TheSwatchSaysItsColour) {
    // The red channel of 1 checks that each channel is padded to two digits.
    app_->output.backColor = Rgb{1, 0x20, 0xab};
    QAccessibleInterface* swatch = QAccessible::queryAccessibleInterface(window_->swatch());
    ASSERT_NE(swatch, nullptr);
    EXPECT_EQ(Text(swatch, QAccessible::Name), QStringLiteral("BackColor, #0120ab"));
    EXPECT_FALSE(Text(swatch, QAccessible::Description).isEmpty());
}

// The W, L and R bars are sliders to a screen reader, whose value can be read and set.
TEST_F(AccessTest, TheBarsAreSlidersWithTheirValueAndRange) {
    for (int id : {IDC_WINDOW_BAR, IDC_LEVEL_BAR, IDC_ROLL_BAR}) {
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(Control(id));
        ASSERT_NE(bar, nullptr) << id;
        EXPECT_EQ(bar->role(), QAccessible::Slider) << id;
        QAccessibleValueInterface* value = bar->valueInterface();
        ASSERT_NE(value, nullptr) << id;
        EXPECT_EQ(value->minimumValue().toInt(), 0) << id;
        // The roll bar reaches one step further than the other two, to 256.
        EXPECT_EQ(value->maximumValue().toInt(), id == IDC_ROLL_BAR ? 256 : 255) << id;
        value->setCurrentValue(77);
        EXPECT_EQ(value->currentValue().toInt(), 77) << id;
        // Reading the value back from the state shows that it went through to the program and did
        // not just move the widget.
        EXPECT_EQ(ScrollBarValue(*app_, id), 77) << id;
    }
}

// Two lower-case digits for each channel, the form the program shows: Fixture(255) is (255, 0,
// 219) and gives "#ff00db".
QString Hex(Rgb c) { return QString::asprintf("#%02x%02x%02x", c.red, c.green, c.blue); }

// The status line, as a screen reader reads it: the cell under the pointer, then the range.
TEST_F(AccessTest, TheStatusLineNamesTheCellUnderThePointerAndTheRange) {
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(Control(IDC_STATUS_LINE));
    ASSERT_NE(status, nullptr);
    const QString range = QStringLiteral("range 0 %1 \u2013 255 %2 | ").arg(Hex(Fixture(0)), Hex(Fixture(255)));
    // The grid starts at (8, 4) and its cells are 16 pixels wide, so this is a point 5 pixels into
    // column 17 of the top row.
    QTest::mouseMove(window_->clientArea(), QPoint(8 + 16 * 17 + 5, 4 + 5));
    // The cell part "entry 17 · #11ee75 | " is 21 characters long; cutting there plus the range
    // leaves out the sizes that follow.
    EXPECT_EQ(Text(status, QAccessible::Name).left(21 + range.size()),
              QStringLiteral("entry 17 \u00b7 %1 | ").arg(Hex(Fixture(17))) + range)
        << Text(status, QAccessible::Name).toStdString();
    QTest::mouseMove(window_->clientArea(), QPoint(433, 150));  // the grey beside the swatch
    // Off the grid the cell part disappears altogether, so the line begins with the range.
    EXPECT_TRUE(Text(status, QAccessible::Name).startsWith(range)) << Text(status, QAccessible::Name).toStdString();
    // Typing changes the sizes at once.
    qobject_cast<QLineEdit*>(Control(IDC_TEXT))->setText(QStringLiteral("abc"));
    EXPECT_TRUE(Text(status, QAccessible::Name).contains(QStringLiteral("| 3 units \u00b7 ")))
        << Text(status, QAccessible::Name).toStdString();
}

TEST_F(AccessTest, TheHexFieldShowsThePrimaryAndEnterSetsItAsAStep) {
    auto* hex = qobject_cast<QLineEdit*>(Control(IDC_HEX_COLOUR));
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(Text(QAccessible::queryAccessibleInterface(hex), QAccessible::Name), QStringLiteral("Colour"));
    // At the right end of the status line, below the client area and its pixels.
    EXPECT_GE(hex->mapTo(window_, QPoint(0, 0)).y(), window_->clientArea()->geometry().bottom());
    EXPECT_EQ(hex->width(), kHexFieldWidth);
    // Column 8 of the second row, which is entry 32 + 8 = 40.
    QTest::mouseClick(window_->clientArea(), Qt::LeftButton, {}, QPoint(8 + 16 * 8 + 5, 4 + 16 + 5));
    EXPECT_EQ(hex->text(), Hex(Fixture(40)));
    hex->setFocus();
    hex->selectAll();
    // A colour name in mixed case is accepted as well as hex digits; after Enter the field shows
    // it in hex form.
    QTest::keyClicks(hex, QStringLiteral("Teal"));
    QTest::keyClick(hex, Qt::Key_Return);
    EXPECT_TRUE(SameColour(Rgb{0, 128, 128}, app_->edit.palette[40]));
    EXPECT_EQ(hex->text(), QStringLiteral("#008080"));
    // The focus moves away first, because a line edit takes Ctrl+Z for its own text undo.
    Control(IDC_SPREAD)->setFocus();
    QTest::keyClick(Control(IDC_SPREAD), Qt::Key_Z, Qt::ControlModifier);
    // A single undo brings back the old colour, so the edit was recorded as one step, and the
    // field follows.
    EXPECT_TRUE(SameColour(Fixture(40), app_->edit.palette[40]));
    EXPECT_EQ(hex->text(), Hex(Fixture(40)));
}

TEST_F(AccessTest, ButtonsAndCheckBoxesHaveTooltipsAndSlidersShowTheirValue) {
    for (const ControlRow& control : kControls) {
        if (control.kind != ControlKind::PushButton && control.kind != ControlKind::CheckBox) continue;
        EXPECT_EQ(Control(control.id)->toolTip(),
                  QString::fromUtf8(FindControlHelp(control.id)->description)) << control.id;
    }
    // Set in the state without touching the bar, so the tooltip must look the value up when it is
    // asked for.
    app_->display.level = 42;
    QWidget* bar = Control(IDC_LEVEL_BAR);
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), bar->mapToGlobal(QPoint(5, 5)));
    // Sends the tooltip request directly, which avoids waiting for the hover delay.
    QApplication::sendEvent(bar, &help);
    EXPECT_TRUE(bar->toolTip().startsWith(QStringLiteral("Level: 42. "))) << bar->toolTip().toStdString();
    // The tooltip is a window of its own and would otherwise stay open after the test.
    QToolTip::hideText();
}

// ---- Large fonts ---------------------------------------------------------------------------

// How a font reaches the window: as the application's font or through a style sheet, as
// `mirvo -stylesheet big.qss` gives it.
struct FontCase {
    const char* name;
    double points;
    bool styleSheet;
};

class LargeFontTest : public WindowTest, public ::testing::WithParamInterface<FontCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Saved before either way of changing the font, so that TearDown can restore it without
        // asking which case ran.
        savedFont_ = QApplication::font();
        const FontCase& c = GetParam();
        if (c.styleSheet) {
            qApp->setStyleSheet(QStringLiteral("* { font-size: %1pt; }").arg(c.points));
        } else {
            QFont font = savedFont_;
            font.setPointSizeF(c.points);
            QApplication::setFont(font);
        }
        // The window starts after the font is in place, so its size is worked out from the large
        // font.
        StartWithFixturePalette();
    }
    void TearDown() override {
        // The window goes first; resetting the style sheet and font while it stood would lay it
        // out once more for nothing.
        WindowTest::TearDown();
        qApp->setStyleSheet(QString());
        QApplication::setFont(savedFont_);
    }
    QFont savedFont_;
};

TEST_P(LargeFontTest, EveryLabelFitsItsControlAndTheWholeClientAreaScales) {
    const double scale = window_->clientArea()->scale();
    // Guards the rest of the test: at a scale near 1 the checks below would say little about large
    // fonts.
    EXPECT_GT(scale, 1.2);
    // The design size is 522 by 261, and fractions round up so that nothing is cut off. At a scale
    // of 1.5 that gives 783 by 392, from 391.5.
    EXPECT_EQ(window_->clientArea()->size(),
              QSize(int(std::ceil(522 * scale)), int(std::ceil(261 * scale))));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    for (const ControlRow& control : kControls) {
        QWidget* widget = control.id ? Control(control.id) : nullptr;
        if (control.kind == ControlKind::Label) {
            for (QLabel* label : window_->clientArea()->findChildren<QLabel*>()) {
                // Label rows are matched to their widgets by text, not by id.
                if (label->text() != QString::fromUtf8(control.text)) continue;
                EXPECT_LE(QFontMetricsF(label->font()).horizontalAdvance(label->text()),
                          label->contentsRect().width()) << control.text;
            }
            continue;
        }
        ASSERT_NE(widget, nullptr);
        // The grown font is the one the control paints with.
        EXPECT_NEAR(widget->font().pointSizeF(), GetParam().points, 0.01) << control.id;
        // The expected place comes from the same design table and conversion that the window uses,
        // given as left, top, right and bottom edges.
        EXPECT_EQ(widget->geometry(), window_->clientArea()->toDevice(
                                          control.x, control.y, control.x + control.width,
                                          control.y + control.height)) << control.id;
        EXPECT_LE(QFontMetricsF(widget->font()).height(), widget->height()) << control.id;
        auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!button) continue;
        QStyleOptionButton option;
        // The style decides how much of a button is left for its text, after the frame or the
        // check mark, so its own option and rectangle are used in place of the full width.
        option.initFrom(button);
        option.rect = button->rect();
        const bool check = qobject_cast<QCheckBox*>(button) != nullptr;
        const QRect contents = button->style()->subElementRect(
            check ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents, &option, button);
        EXPECT_LE(QFontMetricsF(button->font()).horizontalAdvance(button->text()), contents.width())
            << button->text().toStdString();
    }
    // The swatch's label, painted in the client area's font, fits its box too.
    const double label = QFontMetricsF(window_->clientArea()->font()).horizontalAdvance(QStringLiteral("BackColor"));
    EXPECT_LE(label, (kSwatchLabelRight - kSwatchLabelLeft) * scale);

    // The view scales with it: the cell of entry 77 and its frame sit where the factor puts them.
    const QImage image = Grab();
    // Entry 77 is column 13 of the third row, since 2 * 32 + 13 = 77. Being well away from the
    // origin, it shows an error in the scale clearly.
    const CellBox box = CellBoxAt(77);
    const QRect device = window_->clientArea()->toDevice(box.left, box.top, box.right, box.bottom);
    EXPECT_TRUE(SameColour(Fixture(77), PixelAt(image, device.center().x(), device.center().y())));
    EXPECT_TRUE(SameColour(kBlack, PixelAt(image, device.left(), device.center().y())));
    // A click in the middle of that cell selects it.
    QTest::mouseClick(window_->clientArea(), Qt::LeftButton, {}, device.center());
    // Shows that mouse positions are scaled back to design units, since an unscaled point would
    // land on another cell.
    EXPECT_EQ(app_->selection.primary, 77);
}

INSTANTIATE_TEST_SUITE_P(Fonts, LargeFontTest,
                         ::testing::Values(FontCase{"Application12pt", 12, false},
                                           FontCase{"Application16pt", 16, false},
                                           FontCase{"StyleSheet12pt", 12, true},
                                           FontCase{"StyleSheet16pt", 16, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Contrast in light and dark palettes ---------------------------------------------------

double Luminance(QColor c) {
    // Turns an sRGB channel into linear light as the WCAG definition of relative luminance does: a
    // straight line near black, a power curve above it. The grey value 192 comes to about 0.53.
    auto channel = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double Contrast(QColor a, QColor b) {
    const double la = Luminance(a), lb = Luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. The ratio
    // runs from 1 for equal colours to 21 for black on white; black on the grey 192 gives about
    // 11.5.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette DarkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2d, 0x2d, 0x2d));
    // Text this light would reach a ratio of only about 1.6 on the grey client area, so a control
    // that took it over unchanged would fail the test.
    dark.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Button, QColor(0x3c, 0x3c, 0x3c));
    dark.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    dark.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0xa0));
    dark.setColor(QPalette::HighlightedText, QColor(0xff, 0xff, 0xff));
    return dark;
}

QPalette LightPalette() {
    // This constructor derives the other roles from the one button colour; the text colour is then
    // fixed explicitly.
    QPalette light(QColor(0xf6, 0xf5, 0xf4));
    light.setColor(QPalette::WindowText, QColor(0x20, 0x20, 0x20));
    return light;
}

struct PaletteCase {
    const char* name;
    // Null leaves the application's palette as it is.
    QPalette (*make)();
};

class ThemeTest : public WindowTest, public ::testing::WithParamInterface<PaletteCase> {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        saved_ = QApplication::palette();
        // Set before the window starts, so that the controls are created under the palette being
        // tested.
        if (GetParam().make) QApplication::setPalette(GetParam().make());
        StartWithFixturePalette();
    }
    void TearDown() override {
        // The window closes before the old palette returns, so it does not have to react to the
        // change.
        WindowTest::TearDown();
        QApplication::setPalette(saved_);
    }
    QPalette saved_;
};

TEST_P(ThemeTest, TextStaysLegibleAgainstWhatItIsDrawnOn) {
    const QImage client = Grab();
    const QColor background = client.pixelColor(2, 250);  // bare client area, below the edit box
    // The client area keeps its fixed grey in every palette, which is why text standing on it
    // cannot simply follow the theme.
    EXPECT_EQ(background, QColor(192, 192, 192));
    for (const ControlRow& control : kControls) {
        QWidget* widget = control.id ? Control(control.id) : nullptr;
        QColor text, behind;
        switch (control.kind) {
        case ControlKind::CheckBox:  // the label stands on the client area
            text = widget->palette().color(QPalette::WindowText);
            behind = background;
            break;
        case ControlKind::PushButton:
            text = widget->palette().color(QPalette::ButtonText);
            // Buttons and the edit box paint their own background, so their text is measured
            // against their own palette role and not against the grey.
            behind = widget->palette().color(QPalette::Button);
            break;
        case ControlKind::EditBox:
            text = widget->palette().color(QPalette::Text);
            behind = widget->palette().color(QPalette::Base);
            break;
        case ControlKind::Label:
            for (QLabel* label : window_->clientArea()->findChildren<QLabel*>()) {
                EXPECT_GE(Contrast(label->palette().color(QPalette::WindowText), background), 4.5);
            }
            // Labels were checked in the loop above. Going on to the common check would compare
            // two colours that were not set.
            continue;
        // Scroll bars carry no text.
        case ControlKind::ScrollBar: continue;
        }
        // 4.5 is the contrast that WCAG level AA asks for normal-sized text.
        EXPECT_GE(Contrast(text, behind), 4.5) << control.id;
    }
    // The painted label beside the swatch is black on the grey.
    int dark = 0;
    for (int y = 139; y < 162; ++y) {
        for (int x = kSwatchLabelLeft; x < kSwatchLabelRight; ++x) {
            // Each pixel adds 0 or 1. The softened edges of the letters may fall below the ratio
            // and then do not count.
            dark += Contrast(client.pixelColor(x, y), background) >= 4.5;
        }
    }
    // A label that was missing, or painted in a light theme colour, would leave the count near
    // zero.
    EXPECT_GT(dark, 20);
}

INSTANTIATE_TEST_SUITE_P(Palettes, ThemeTest,
                         ::testing::Values(PaletteCase{"Default", nullptr},
                                           PaletteCase{"Light", LightPalette},
                                           PaletteCase{"Dark", DarkPalette}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
