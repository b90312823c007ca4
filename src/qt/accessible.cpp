// What screen readers see of the client area beyond its widgets: the palette grid as a table
// of 256 cells named by entry and colour, and the background swatch with its colour.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>
#include <QWindow>
#include <vector>

#include "app_state.h"
#include "front_end.h"
#include "palette/palette.h"
#include "commands.h"
#include "palette_view.h"

namespace mirvo_qt {

namespace {

// Each channel is written as two lower-case hex digits padded with a zero, so red 255, green 128,
// blue 0 reads "#ff8000".
QString ColourText(Rgb colour) {
    return QStringLiteral("#%1%2%3")
        .arg(colour.red, 2, 16, QLatin1Char('0'))
        .arg(colour.green, 2, 16, QLatin1Char('0'))
        .arg(colour.blue, 2, 16, QLatin1Char('0'));
}

// Cells and grid refer to each other, so the cell methods that call into the grid are defined
// further down, once GridInterface is complete.
class GridInterface;

// One cell, by display position: it names the entry shown there and its stored colour.
class CellInterface : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // The table pointer is not owned. The grid deletes its cells in its destructor, so it outlives
    // them.
    CellInterface(GridInterface* table, int position) : table_(table), position_(position) {}

    bool isValid() const override;
    // A cell has no QObject behind it, so Qt cannot find its interface through an object; the grid
    // registers each cell by hand instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override;
    // The result is an untyped pointer, so the static_cast matters: with two base classes the
    // table cell part lies at its own address, and returning plain this would hand out the wrong
    // one.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface ? static_cast<QAccessibleTableCellInterface*>(this)
                                                       : nullptr;
    }

    bool isSelected() const override;
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    // Positions run row by row: with 32 columns, position 70 is column 6 (70 % 32) of row 2 (70 /
    // 32).
    int columnIndex() const override { return position_ % kGridColumns; }
    int rowIndex() const override { return position_ / kGridColumns; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override;

private:
    // Looked up on every call rather than stored, so a cell keeps its place while the entry it
    // names follows the display order.
    int entry() const;

    GridInterface* table_;
    int position_;
};

// The grid: 8 rows of 32 cells. The cells are made once and handed to Qt's registry, and
// deleted with the grid.
class GridInterface : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit GridInterface(PaletteGrid* grid) : QAccessibleWidget(grid, QAccessible::Table) {}
    ~GridInterface() override {
        // Deleting by id removes the cell from Qt's registry and frees it as well, so the pointers
        // in cells_ must not be deleted again.
        for (QAccessible::Id id : cellIds_) QAccessible::deleteAccessibleInterface(id);
    }

    PaletteGrid* grid() const { return static_cast<PaletteGrid*>(widget()); }
    AppState& app() const { return grid()->app(); }

    int childCount() const override { return kGridColumns * kGridRows; }
    // The first valid request makes and registers all the cells in position order, so that an
    // index is also a display position. Later requests return the same objects, which keeps the
    // identity of a cell stable for screen readers. The method is const in Qt's interface, hence
    // the mutable vectors and the const_cast.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        if (cells_.empty()) {
            for (int position = 0; position < childCount(); ++position) {
                auto* cell = new CellInterface(const_cast<GridInterface*>(this), position);
                cells_.push_back(cell);
                cellIds_.push_back(QAccessible::registerAccessibleInterface(cell));
            }
        }
        return cells_[std::size_t(index)];
    }
    // Before the first call of child() the vector is empty and the answer is -1 for any pointer.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < cells_.size(); ++i) {
            if (cells_[i] == child) return int(i);
        }
        return -1;
    }
    // Takes screen coordinates and works in device pixels, so the cell size is multiplied by the
    // scale: if a cell were 10 client pixels wide at scale 1.5, a local x of 40 would give 40 /
    // 15, column 2. Points outside the grid are refused first, because the conversion to int would
    // round a slightly negative coordinate up to 0.
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint local = grid()->mapFromGlobal(QPoint(x, y));
        if (!grid()->rect().contains(local)) return nullptr;
        const double scale = grid()->clientArea()->scale();
        const int column = int(local.x() / (kCellSize * scale));
        const int row = int(local.y() / (kCellSize * scale));
        return cellAt(row, column);
    }
    // The keyboard cursor is a display position and thus serves directly as a child index.
    QAccessibleInterface* focusChild() const override {
        return grid()->hasFocus() ? child(GridCursorPosition(app())) : nullptr;
    }
    QString text(QAccessible::Text t) const override { return QAccessibleWidget::text(t); }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    // Row and column are checked separately, since the combined index could hide a bad column: row
    // 0, column 40 would otherwise yield position 40, which is row 1, column 8.
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= kGridRows || column < 0 || column >= kGridColumns) return nullptr;
        return child(row * kGridColumns + column);
    }
    int selectedCellCount() const override { return 2; }
    // The selection holds entry numbers while children are indexed by display position, so both
    // ends are converted first. The entries between the two ends are not reported as selected.
    QList<QAccessibleInterface*> selectedCells() const override {
        return {child(PositionOf(app().display, app().selection.primary)),
                child(PositionOf(app().display, app().selection.secondary))};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return kGridColumns; }
    int rowCount() const override { return kGridRows; }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Nothing needs refreshing here: cells hold a fixed position and read entry, colour and
    // selection from the app state when asked.
    void modelChange(QAccessibleTableModelChangeEvent*) override {}

private:
    // Filled together in child(): the cell at index i is registered under the id at index i.
    mutable std::vector<CellInterface*> cells_;
    mutable std::vector<QAccessible::Id> cellIds_;
};

// Having no widget of its own, a cell borrows validity and window from the grid.
bool CellInterface::isValid() const { return table_->isValid(); }
QWindow* CellInterface::window() const { return table_->window(); }
QAccessibleInterface* CellInterface::parent() const { return table_; }
QAccessibleInterface* CellInterface::table() const { return table_; }
int CellInterface::entry() const { return EntryAt(table_->app().display, position_); }

// A name reads like "entry 17, #ff8000", with the colour taken from the palette being edited. The
// primary end is tested first, so when both ends are the same entry it is described as the last
// selected one.
QString CellInterface::text(QAccessible::Text t) const {
    const AppState& app = table_->app();
    const int index = entry();
    switch (t) {
    case QAccessible::Name:
        return QStringLiteral("entry %1, %2").arg(index).arg(ColourText(app.edit.palette[index]));
    case QAccessible::Description:
        if (index == app.selection.primary)
            return QStringLiteral("the last selected end of the range");
        if (index == app.selection.secondary) return QStringLiteral("the other end of the range");
        return {};
    default: return {};
    }
}

// The cell's box is in client pixels of the client area, not of the grid widget, so both the
// scaling and the mapping to the screen go through the client area.
QRect CellInterface::rect() const {
    PaletteGrid* grid = table_->grid();
    const CellBox box = CellBoxAt(position_);
    const QRect device = grid->clientArea()->toDevice(box.left, box.top, box.right, box.bottom);
    return QRect(grid->clientArea()->mapToGlobal(device.topLeft()), device.size());
}

QAccessible::State CellInterface::state() const {
    QAccessible::State state;
    state.focusable = true;
    state.selectable = true;
    state.selected = isSelected();
    const AppState& app = table_->app();
    // Focus compares positions, whereas selection compares entries. Without the hasFocus test the
    // cursor's cell would claim the focus while another control has it.
    state.focused = table_->grid()->hasFocus() && GridCursorPosition(app) == position_;
    return state;
}

bool CellInterface::isSelected() const {
    const AppState& app = table_->app();
    return entry() == app.selection.primary || entry() == app.selection.secondary;
}

// The swatch: its name is the label the view paints beside it, with the colour.
class SwatchInterface : public QAccessibleWidget {
public:
    explicit SwatchInterface(Swatch* swatch) : QAccessibleWidget(swatch, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // The cast holds because Factory makes this interface for Swatch objects alone. The
            // colour is read at each query, so the name follows changes.
            const AppState& app = static_cast<Swatch*>(widget())->app();
            return QStringLiteral("BackColor, %1").arg(ColourText(app.output.backColor));
        }
        return QAccessibleWidget::text(t);
    }
};

// The W, L and R bars are sliders of a value, not scroll bars of a view: that is the role
// screen readers get, with the value, its range and a step, and a value set through them
// arrives as the thumb let go there would.
class SliderInterface : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SliderInterface(QScrollBar* bar) : QAccessibleWidget(bar, QAccessible::Slider) {}
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QVariant currentValue() const override { return bar()->value(); }
    // The request goes through the shell's scroll handler instead of setting the bar directly.
    // Without a main window there is no app state to reach, and the request is dropped.
    void setCurrentValue(const QVariant& value) override {
        MainWindow* window = CurrentMainWindow();
        if (!window) return;
        const int id = bar()->property(kBarIdProperty).toInt();
        OnHScroll(window->app(), id, ScrollAction::ThumbPosition, value.toInt());
        // The closing End must follow the position, as it completes the gesture that the handler
        // expects.
        OnHScroll(window->app(), id, ScrollAction::End, 0);
    }
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return bar()->singleStep(); }

private:
    QScrollBar* bar() const { return static_cast<QScrollBar*>(widget()); }
};

// Qt calls this for objects that need an interface and then owns the result; nullptr leaves the
// object to Qt's other factories. PaletteGrid and Swatch declare no Q_OBJECT, so they are
// recognised by dynamic_cast rather than qobject_cast.
QAccessibleInterface* Factory(const QString&, QObject* object) {
    if (auto* grid = dynamic_cast<PaletteGrid*>(object)) return new GridInterface(grid);
    // Scroll bars without the id property keep Qt's standard interface and role.
    if (auto* bar = qobject_cast<QScrollBar*>(object); bar && bar->property(kBarIdProperty).isValid())
        return new SliderInterface(bar);
    if (auto* swatch = dynamic_cast<Swatch*>(object)) return new SwatchInterface(swatch);
    return nullptr;
}

}  // namespace

// Qt keeps the interface it made for an object, so a widget queried before the factory is
// installed would stay with the standard one. Repeated calls do nothing.
void InstallAccessibility() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    QAccessible::installFactory(Factory);
}

}  // namespace mirvo_qt
