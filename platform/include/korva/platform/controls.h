#pragma once
// What kind of control a widget is, where the screens' keyboard rules need to know, and the
// data grid's selected column.
class QTableView;
class QWidget;

namespace korva::platform {

enum class ControlKind {
    Other,
    DataGrid,          // a table view bound to a query (the platform's data grid)
    MultiLineText,     // a multi-line text box
    ToolkitGridCells,  // the cell area of the grid toolkit's grid, its in-place editors included
};

// The kind of the control that has the focus (null counts as Other). An in-place editor of a
// data grid is a control of its own (Other); one of the toolkit's grid belongs to its cell area.
ControlKind controlKind(const QWidget* control);

// Marks a table view as the grid toolkit's grid (its cell area keeps the Enter key).
void markAsToolkitGrid(QWidget* gridView);

// The data grid's selected column, as an index among its visible columns in display order;
// -1 when it has none.
int selectedColumnIndex(const QTableView* grid);
int visibleColumnCount(const QTableView* grid);
// Selects a column of the current row (the first row when none is current). Nothing happens
// when the grid has no rows or the index is out of range.
void setSelectedColumnIndex(QTableView* grid, int index);

}  // namespace korva::platform
