/*
 * Classifies widgets by kind and reads or moves a table's current column, counted among visible
 * columns only. A dynamic property marks a table view as a toolkit grid. controlKind looks through
 * a scroll area's viewport to its owner, then walks up the parents to find in-place editors inside
 * such a grid. Column positions follow the header's visual order and skip hidden sections, so
 * index 0 is the leftmost shown column even after columns are moved.
 */
#include "korva/platform/controls.h"

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include <vector>

namespace korva::platform {

namespace {

constexpr const char* kToolkitGridProperty = "korvaToolkitGrid";

bool isToolkitGrid(const QWidget* widget) {
    return widget->property(kToolkitGridProperty).toBool();
}

// The scroll area a viewport belongs to, or the widget itself.
const QWidget* ownerOfViewport(const QWidget* widget) {
    // Mouse and key events often reach the viewport rather than the view, so a viewport is
    // answered as its scroll area.
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget())) {
        if (area->viewport() == widget) {
            return area;
        }
    }
    return widget;
}

std::vector<int> visibleColumns(const QTableView* grid) {
    std::vector<int> columns;
    const QHeaderView* header = grid->horizontalHeader();
    // With no model, the result is empty whatever the header holds.
    if (!grid->model()) {
        return columns;
    }
    for (int visual = 0; visual < header->count(); ++visual) {
        // Visual positions map to logical columns: if column 2 is dragged to the front, the list
        // starts with 2.
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            columns.push_back(logical);
        }
    }
    return columns;
}

}  // namespace

ControlKind controlKind(const QWidget* control) {
    if (!control) {
        return ControlKind::Other;
    }
    const QWidget* widget = ownerOfViewport(control);
    if (qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget)) {
        return ControlKind::MultiLineText;
    }
    if (qobject_cast<const QTableView*>(widget)) {
        return isToolkitGrid(widget) ? ControlKind::ToolkitGridCells : ControlKind::DataGrid;
    }
    // An in-place editor lives inside the grid's viewport.
    for (const QWidget* parent = widget->parentWidget(); parent && !parent->isWindow();
         parent = parent->parentWidget()) {
        // The walk stops below the top-level window, so only grids inside the same window are
        // considered.
        if (qobject_cast<const QAbstractItemView*>(parent) && isToolkitGrid(parent)) {
            return ControlKind::ToolkitGridCells;
        }
    }
    return ControlKind::Other;
}

void markAsToolkitGrid(QWidget* gridView) {
    gridView->setProperty(kToolkitGridProperty, true);
}

int selectedColumnIndex(const QTableView* grid) {
    const QModelIndex current = grid->currentIndex();
    if (!current.isValid()) {
        return -1;
    }
    const std::vector<int> columns = visibleColumns(grid);
    for (size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == current.column()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int visibleColumnCount(const QTableView* grid) {
    return static_cast<int>(visibleColumns(grid).size());
}

void setSelectedColumnIndex(QTableView* grid, int index) {
    const std::vector<int> columns = visibleColumns(grid);
    QAbstractItemModel* model = grid->model();
    // Nothing happens with no model, an out-of-range index or a model without rows.
    if (!model || index < 0 || index >= static_cast<int>(columns.size()) || model->rowCount() == 0) {
        return;
    }
    const QModelIndex current = grid->currentIndex();
    // The current row is kept; with no current cell, row 0 is used.
    const int row = current.isValid() ? current.row() : 0;
    grid->setCurrentIndex(model->index(row, columns[static_cast<size_t>(index)]));
}

}  // namespace korva::platform
