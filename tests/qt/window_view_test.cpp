// The real main window on the offscreen platform: its layout, menu and Tab order, and the
// painted pixels of grid, frames, strip and swatch grabbed from the client area.
#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "shell.h"
#include "platform.h"
#include "qt_harness.h"
#include "resource_ids.h"

namespace {

using qt_harness::Fixture;
using qt_harness::WindowTest;

// The frame and background colours that the pixel tests expect: white dots for the primary
// selection, green dots for the secondary, black for plain frames and for the gaps between dots,
// and light grey where nothing is painted.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGreen{0, 192, 0};
constexpr Rgb kGrey{192, 192, 192};

class ViewTest : public WindowTest {
protected:
    // The base class sets up first, then the palette start runs, so that a test body finds window_
    // and app_ ready and can compare pixels with Fixture(k), the colour expected for entry k.
    void SetUp() override {
        WindowTest::SetUp();
        StartWithFixturePalette();
    }
};

TEST_F(ViewTest, WindowIsFixedWithTheClientAreaBelowTheMenuBar) {
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Tintforge"));
    EXPECT_FALSE(window_->windowIcon().isNull());
    EXPECT_EQ(window_->clientArea()->size(), QSize(522, 261));
    // Equal minimum and maximum sizes are what fix the window, as the user can then neither grow
    // nor shrink it.
    EXPECT_EQ(window_->minimumSize(), window_->maximumSize());
    EXPECT_FALSE(window_->windowFlags() & Qt::WindowMaximizeButtonHint);
    const QRect bar = window_->menuBar()->geometry();
    // QRect::bottom() is the last row inside the rectangle, so the row below it is one further: a
    // bar 22 rows high at the top has bottom() 21, and the client area must begin at 22.
    EXPECT_EQ(window_->clientArea()->geometry().topLeft(), QPoint(0, bar.bottom() + 1));
    EXPECT_EQ(window_->width(), 522);
}

TEST_F(ViewTest, ControlsStandWhereTheTableSays) {
    QList<QLabel*> labels = window_->clientArea()->findChildren<QLabel*>();
    for (const ControlRow& control : kControls) {
        const QRect expected(control.x, control.y, control.width, control.height);
        // Labels are found by their text and not by an id. A label text must therefore be unique
        // in the table, since each label with that text is held to this row's rectangle.
        if (control.kind == ControlKind::Label) {
            bool found = false;
            for (QLabel* label : labels) {
                if (label->text() == QString::fromUtf8(control.text)) {
                    EXPECT_EQ(label->geometry(), expected) << control.text;
                    found = true;
                }
            }
            EXPECT_TRUE(found) << "label " << control.text;
            continue;
        }
        QWidget* widget = Control(control.id);
        // This has to be an ASSERT, because the lines below dereference the widget and a null one
        // would crash the run instead of failing the test.
        ASSERT_NE(widget, nullptr) << "control " << control.id;
        EXPECT_EQ(widget->geometry(), expected) << "control " << control.id;
        EXPECT_TRUE(widget->isVisible()) << "control " << control.id;
        // The sum is the first row below the control, so it may equal the client height of 261 but
        // not pass it.
        EXPECT_LE(control.y + control.height, window_->clientArea()->height());
    }
}

// Every text of the window is shown whole in its box, in the font the window uses.
TEST_F(ViewTest, EveryControlTextFitsItsBox) {
    for (QWidget* widget : window_->clientArea()->findChildren<QWidget*>()) {
        QString text;
        int room = widget->width();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // An ampersand only marks the access key and is not drawn, so it must not count
            // towards the width: "&Load" is measured as "Load".
            text = button->text().remove(u'&');
            // A check box's text starts after its indicator and the gap behind it.
            if (qobject_cast<QCheckBox*>(widget)) {
                QStyleOptionButton option;
                // The style works out the contents rectangle from the option's own rectangle, font
                // and state, so these are copied from the widget before it is asked.
                option.initFrom(widget);
                room = widget->style()->subElementRect(QStyle::SE_CheckBoxContents, &option,
                                                       widget).width();
            }
        } else {
            continue;
        }
        // The text is measured with the widget's own font metrics, so a change of font, text or
        // table width can each make this fail.
        const int needed = widget->fontMetrics().horizontalAdvance(text);
        EXPECT_LE(needed, room) << text.toStdString() << " needs " << needed;
        EXPECT_LE(widget->fontMetrics().height(), widget->height()) << text.toStdString();
    }
}

TEST_F(ViewTest, TabVisitsTheControlsInTableOrderAndWraps) {
    // The grid comes after the edit box, and the hex field last.
    std::vector<QWidget*> order;
    for (const ControlRow& control : kControls) {
        if (control.kind != ControlKind::Label) order.push_back(Control(control.id));
    }
    order.push_back(window_->grid());
    order.push_back(Control(IDC_HEX_COLOUR));
    // Focus starts on order[0], so the i-th Tab must land on order[i]. The loop goes on to i equal
    // to the size, where the remainder is 0, to prove the wrap: with three widgets the stops are
    // 1, 2, 0.
    order.front()->setFocus(Qt::TabFocusReason);
    for (std::size_t i = 1; i <= order.size(); ++i) {
        // The key goes to whichever widget has focus at that moment, as focus moves with each
        // press.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "after Tab " << i;
    }
    // The loop left focus on the first widget, so one step back must wrap the other way, to the
    // last.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), order.back());
}

TEST_F(ViewTest, MenuBarHoldsFileEditOptionsViewAndHelpWithTheirItemsAndKeys) {
    const QList<QAction*> top = window_->menuBar()->actions();
    // The size is asserted before the list is indexed, because an index past the end would stop
    // the program and not just this test.
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top[0]->text(), QStringLiteral("&File"));
    EXPECT_EQ(top[1]->text(), QStringLiteral("&Edit"));
    EXPECT_EQ(top[2]->text(), QStringLiteral("&Options"));
    EXPECT_EQ(top[3]->text(), QStringLiteral("&View"));
    EXPECT_EQ(top[4]->text(), QStringLiteral("&Help"));
    ASSERT_NE(top[1]->menu(), nullptr);
    ASSERT_NE(top[3]->menu(), nullptr);
    // One Edit menu holds Undo, Redo and both copies.
    const QList<QAction*> edit = top[1]->menu()->actions();
    ASSERT_EQ(edit.size(), 5);
    // The actions are compared as pointers, so the menu must hold the very object that menuCommand
    // returns, not merely one with the same text.
    EXPECT_EQ(edit[0], window_->menuCommand(IDC_UNDO));
    EXPECT_EQ(edit[1], window_->menuCommand(IDM_REDO));
    EXPECT_TRUE(edit[2]->isSeparator());
    EXPECT_EQ(edit[3], window_->menuCommand(IDC_COPY_TO_CLIPBOARD));
    EXPECT_EQ(edit[4], window_->menuCommand(IDM_COPY_RICH_TEXT));
    // value(0) gives a null pointer for an empty menu, so that case fails the comparison instead
    // of reading out of range.
    EXPECT_EQ(top[3]->menu()->actions().value(0), window_->menuCommand(IDM_LIVE_PREVIEW));
    QStringList file;
    for (QAction* action : window_->fileMenu()->actions()) {
        file << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(file, (QStringList{"&Load Palette", "&Save Palette", "&Presets", "-", "E&xit", "-"}));
    // Presets is at index 2 of the list just checked; a new item above it in the File menu would
    // move it.
    QMenu* presets = window_->fileMenu()->actions().at(2)->menu();
    ASSERT_NE(presets, nullptr);
    QStringList names;
    for (QAction* action : presets->actions()) names << action->text();
    EXPECT_EQ(names, (QStringList{"&Rainbow", "&Sunset", "&Ocean", "F&ire", "F&orest", "&Pastel",
                                  "&Neon", "&Greyscale", "Ran&dom"}));
    EXPECT_EQ(presets->actions().first(), window_->menuCommand(IDM_PRESET_FIRST));
    EXPECT_EQ(presets->actions().last(), window_->menuCommand(IDM_PRESET_LAST));
    // The menu shows each item's key beside its text, and only the check and radio items
    // take a mark.
    for (int i = 0; i < kMenuLength; ++i) {
        // Only rows that stand for a command, check or radio item are looked up by their command
        // id; the other kinds of row are passed over.
        const MenuRow& item = kMenu[i];
        if (item.kind != MenuItemKind::Command && item.kind != MenuItemKind::Check &&
            item.kind != MenuItemKind::Radio) {
            continue;
        }
        QAction* action = window_->menuCommand(item.commandId);
        ASSERT_NE(action, nullptr) << item.text;
        // Qt calls the main keyboard's Enter key Return, and takes the keypad's Enter too.
        QStringList keys;
        // The main shortcut comes before the alternate one, and the action must list its keys in
        // that same order. A null pointer means that the row has no such key.
        for (const char* shortcut : {item.shortcut, item.alternateShortcut}) {
            if (!shortcut) continue;
            QString key = QString::fromUtf8(shortcut);
            if (key.endsWith(QLatin1String("+Enter"))) {
                // The replacement works on a copy, because replace() changes its string and the
                // Enter form is still added below. "Ctrl+Enter" in the table thus expects
                // "Ctrl+Return" and then "Ctrl+Enter".
                keys << QString(key).replace(QLatin1String("Enter"), QLatin1String("Return"));
            }
            keys << key;
        }
        QStringList shortcuts;
        for (const QKeySequence& key : action->shortcuts())
            shortcuts << key.toString(QKeySequence::PortableText);
        EXPECT_EQ(shortcuts, keys) << item.text;
        EXPECT_EQ(action->isCheckable(), item.kind != MenuItemKind::Command) << item.text;
    }
    // These four options must be off at the start, besides being able to take a mark.
    for (int id : {IDM_FOLLOW_SLIDERS, IDM_PERCEPTUAL_SPREAD, IDM_LIVE_PREVIEW, IDM_MERGE_RUNS}) {
        QAction* check = window_->menuCommand(id);
        ASSERT_NE(check, nullptr) << id;
        EXPECT_TRUE(check->isCheckable()) << id;
        EXPECT_FALSE(check->isChecked()) << id;
    }
    QStringList options;
    for (QAction* action : top[2]->menu()->actions()) options << action->text();
    EXPECT_EQ(options, (QStringList{"&Follow Sliders", "&Perceptual Spread", "&Output Format",
                                    "&Merge Same Colours"}));
    // The formats as radio items of one group, the font format marked at a first start.
    QMenu* formats = top[2]->menu()->actions().at(2)->menu();
    ASSERT_NE(formats, nullptr);
    QStringList formatNames;
    for (QAction* action : formats->actions()) {
        formatNames << action->text();
        EXPECT_TRUE(action->isCheckable());
        // Comparing with the first item's group shows that all formats share one group, which is
        // checked for exclusiveness further down.
        EXPECT_EQ(action->actionGroup(), formats->actions().first()->actionGroup());
        // The comparison must hold both ways: the font format is checked and the others are not.
        EXPECT_EQ(action->isChecked(), action == window_->menuCommand(IDM_FORMAT_FONT));
    }
    EXPECT_EQ(formatNames, (QStringList{"&Font (HTML)", "&Span (HTML5)", "&BBCode", "&MiniMessage",
                                        "&Ampersand Codes", "ANSI &True Colour", "ANSI &256 Colours"}));
    EXPECT_TRUE(formats->actions().first()->actionGroup()->isExclusive());
    EXPECT_FALSE(window_->menuCommand(IDM_PRESET_FIRST)->isCheckable());
}

TEST_F(ViewTest, BackgroundIsLightGreyWhereTheViewDrawsNothing) {
    const QImage image = Grab();
    // The points lie just outside the painted parts: x 521 is the last client column, rows 132 and
    // 133 separate the grid from the strip, x 5 is left of the strip, and x 433 falls between the
    // swatch and its label.
    for (QPoint p : {QPoint(0, 0), QPoint(521, 0), QPoint(3, 60), QPoint(521, 60),
                     QPoint(300, 132), QPoint(300, 133), QPoint(5, 136), QPoint(433, 150)}) {
        EXPECT_TRUE(SameColour(kGrey, PixelAt(image, p.x(), p.y()))) << p.x() << "," << p.y();
    }
}

TEST_F(ViewTest, CellsShowTheirEntryInsideTheFrame) {
    const QImage image = Grab();
    for (int k : {0, 1, 31, 32, 77, 200, 254, 255}) {
        // Cells run in rows of 32 with a pitch of 16 pixels, the first one starting at (8, 4).
        // Position 77 is column 13, row 2, so its first inner pixel is (217, 37).
        const int c = k % 32, r = k / 32;
        SCOPED_TRACE(k);
        // The two points are opposite inner corners. A cell spans 16 pixels with a one-pixel
        // frame, so column 0 has its frame at x 8 and 23 and its colour from 9 to 22.
        EXPECT_TRUE(SameColour(Fixture(k), PixelAt(image, 9 + 16 * c, 5 + 16 * r)));
        EXPECT_TRUE(SameColour(Fixture(k), PixelAt(image, 22 + 16 * c, 18 + 16 * r)));
    }
    // Plain frames are solid black on all four sides of an unselected cell (position 1).
    for (QPoint p : {QPoint(24, 4), QPoint(39, 4), QPoint(39, 19), QPoint(24, 19), QPoint(30, 4),
                     QPoint(39, 12), QPoint(24, 12), QPoint(30, 19)}) {
        EXPECT_TRUE(SameColour(kBlack, PixelAt(image, p.x(), p.y()))) << p.x() << "," << p.y();
    }
}

// The dot pattern runs clockwise, and a corner belongs to the side that starts there. Along the
// top, x 23 would be the 16th pixel and so a gap, yet it is white because the right side begins on
// it. The bottom runs leftwards from (23, 19), which puts its first gap at x 20, and the left side
// runs upwards from (8, 19), with its first gap at y 16.
TEST_F(ViewTest, SelectionFramesAreDottedWithBlackGaps) {
    const QImage image = Grab();
    struct Dot {
        int x, y;
        Rgb colour;
    };
    // Each side starts a new line with three dots, then three gaps.
    const Dot primary[] = {{8, 4, kWhite},   {9, 4, kWhite},   {10, 4, kWhite},  {11, 4, kBlack},
                           {12, 4, kBlack},  {13, 4, kBlack},  {14, 4, kWhite},  {23, 4, kWhite},
                           {23, 5, kWhite},  {23, 7, kBlack},  {23, 8, kBlack},  {23, 19, kWhite},
                           {22, 19, kWhite}, {20, 19, kBlack}, {8, 19, kWhite},  {8, 16, kBlack}};
    for (const Dot& d : primary) {
        EXPECT_TRUE(SameColour(d.colour, PixelAt(image, d.x, d.y))) << d.x << "," << d.y;
    }
    // Entry 255 is the secondary selection, in column 31 of row 7, so its frame starts at x = 8 +
    // 16 * 31 = 504 and y = 4 + 16 * 7 = 116.
    const Dot secondary[] = {{504, 116, kGreen}, {506, 116, kGreen}, {507, 116, kBlack},
                             {519, 116, kGreen}, {519, 131, kGreen}, {504, 131, kGreen}};
    for (const Dot& d : secondary) {
        EXPECT_TRUE(SameColour(d.colour, PixelAt(image, d.x, d.y))) << d.x << "," << d.y;
    }
}

TEST_F(ViewTest, RollMovesColoursAndFramesWithTheirEntries) {
    // The roll is set before the grab because the image is a snapshot. With a roll of 1, position
    // 0 shows entry 1, and entry 0 wraps round to position 255.
    app_->display.roll = 1;
    const QImage image = Grab();
    EXPECT_TRUE(SameColour(Fixture(1), PixelAt(image, 9, 5)));
    EXPECT_TRUE(SameColour(Fixture(0), PixelAt(image, 22 + 16 * 31, 18 + 16 * 7)));
    // Entry 0, the primary, now sits in the bottom-right cell; entry 255, the secondary, one
    // to its left.
    EXPECT_TRUE(SameColour(kWhite, PixelAt(image, 504, 116)));
    // Entry 255 is now at position 254, which is column 30: 8 + 16 * 30 = 488.
    EXPECT_TRUE(SameColour(kGreen, PixelAt(image, 488, 116)));
    // The first cell no longer holds a selected entry, so its corner has gone from white to plain
    // black.
    EXPECT_TRUE(SameColour(kBlack, PixelAt(image, 8, 4)));
}

TEST_F(ViewTest, WindowAndLevelMapColoursButNotFrames) {
    // A window of 0 with a level of 100 turns all the sampled colours into the same grey of 100,
    // whatever the entry. Cells and strip must both show it, while the selection frames keep their
    // own white and green.
    app_->display.window = 0;
    app_->display.level = 100;
    const QImage image = Grab();
    const Rgb flat{100, 100, 100};
    EXPECT_TRUE(SameColour(flat, PixelAt(image, 9, 5)));
    EXPECT_TRUE(SameColour(flat, PixelAt(image, 9 + 16 * 5, 5 + 16 * 3)));
    EXPECT_TRUE(SameColour(flat, PixelAt(image, 8 + 2 * 77, 136)));
    EXPECT_TRUE(SameColour(kWhite, PixelAt(image, 8, 4)));
    EXPECT_TRUE(SameColour(kGreen, PixelAt(image, 504, 116)));
}

TEST_F(ViewTest, StripShowsEveryPositionTwoPixelsWideInsideItsOutline) {
    const QImage image = Grab();
    // Position j covers columns 8 + 2j and 9 + 2j, so 255 ends at x 519, just inside the outline
    // at 520. The colour fills rows 135 to 137, between outline rows 134 and 138.
    for (int j : {0, 1, 100, 128, 255}) {
        for (int y : {135, 136, 137}) {
            SCOPED_TRACE(j);
            EXPECT_TRUE(SameColour(Fixture(j), PixelAt(image, 8 + 2 * j, y)));
            EXPECT_TRUE(SameColour(Fixture(j), PixelAt(image, 9 + 2 * j, y)));
        }
    }
    for (QPoint p : {QPoint(7, 134), QPoint(520, 134), QPoint(520, 138), QPoint(7, 138),
                     QPoint(300, 134), QPoint(300, 138), QPoint(7, 136), QPoint(520, 136)}) {
        EXPECT_TRUE(SameColour(kBlack, PixelAt(image, p.x(), p.y()))) << p.x() << "," << p.y();
    }
}

// The first two cases differ by one step of green and have channel sums of 382 and 383, on either
// side of half the maximum of 765. The darker one needs a white border and the lighter one a black
// border, which pins the point where the border switches.
TEST_F(ViewTest, SwatchBorderFollowsTheBrightnessOfTheBackColour) {
    struct Case {
        Rgb back;
        Rgb border;
    };
    const Case cases[] = {{{128, 127, 127}, kWhite}, {{128, 128, 127}, kBlack},
                          {{0, 0, 0}, kWhite},       {{255, 200, 10}, kBlack}};
    for (const Case& c : cases) {
        app_->output.backColor = c.back;
        const QImage image = Grab();
        SCOPED_TRACE(int(c.back.red) + int(c.back.green) + int(c.back.blue));
        // These are the corners of the border, a square of 15 pixels from (417, 143) to (431,
        // 157). The back colour fills the inside from (418, 144) to (430, 156), and columns 416
        // and 432 are already background.
        for (QPoint p : {QPoint(417, 143), QPoint(431, 143), QPoint(431, 157), QPoint(417, 157)}) {
            EXPECT_TRUE(SameColour(c.border, PixelAt(image, p.x(), p.y())));
        }
        EXPECT_TRUE(SameColour(c.back, PixelAt(image, 418, 144)));
        EXPECT_TRUE(SameColour(c.back, PixelAt(image, 430, 156)));
        EXPECT_TRUE(SameColour(kGrey, PixelAt(image, 416, 150)));
        EXPECT_TRUE(SameColour(kGrey, PixelAt(image, 432, 150)));
    }
}

TEST_F(ViewTest, SwatchLabelIsDrawnInBlackBesideTheSwatch) {
    const QImage image = Grab();
    int dark = 0;
    for (int y = 139; y < 162; ++y) {
        // Each pixel with a grey value below 96 adds one. The background of 192 is well above
        // that, and the search starts at x 435 so that a black swatch border, which ends at 431,
        // is not counted as text.
        for (int x = 435; x < 505; ++x) dark += qGray(image.pixel(x, y)) < 96;
    }
    // A low count is enough to show that text was drawn, without tying the test to the exact glyph
    // shapes of one font.
    EXPECT_GT(dark, 20);
}

}  // namespace
