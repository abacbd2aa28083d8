// Kinds of controls for the keyboard rules, and the data grid's selected column.
#include <gtest/gtest.h>

#include "korva/platform/gtest_printers.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>

#include "korva/platform/controls.h"

namespace {

using namespace korva::platform;

TEST(ControlsTest, KindsOfControls) {
    // The window is the parent of every control, so destroying it at the end of the test frees
    // them all.
    QWidget window;
    auto* edit = new QLineEdit(&window);
    auto* plain = new QPlainTextEdit(&window);
    auto* rich = new QTextEdit(&window);
    auto* grid = new QTableView(&window);
    auto* toolkitGrid = new QTableView(&window);
    // The mark turns an ordinary QTableView into a toolkit grid; the widget class alone does not
    // decide the kind.
    markAsToolkitGrid(toolkitGrid);
    auto* toolkitEditor = new QLineEdit(toolkitGrid->viewport());
    // An in-place editor on an ordinary grid's viewport is classified as Other, whereas one on the
    // marked grid's viewport counts as the toolkit grid's cells.
    auto* gridEditor = new QLineEdit(grid->viewport());

    struct Case {
        const QWidget* control;
        ControlKind kind;
        const char* name;
    };
    // Each case pairs a widget with its expected kind and a label that names the case when it
    // fails.
    const Case cases[] = {
        {nullptr, ControlKind::Other, "nothing focused"},
        {edit, ControlKind::Other, "edit box"},
        {&window, ControlKind::Other, "the window"},
        {plain, ControlKind::MultiLineText, "plain multi-line box"},
        {plain->viewport(), ControlKind::MultiLineText, "its viewport"},
        {rich, ControlKind::MultiLineText, "rich multi-line box"},
        {grid, ControlKind::DataGrid, "data grid"},
        {grid->viewport(), ControlKind::DataGrid, "data grid viewport"},
        {gridEditor, ControlKind::Other, "in-place editor of a data grid"},
        {toolkitGrid, ControlKind::ToolkitGridCells, "toolkit grid"},
        {toolkitEditor, ControlKind::ToolkitGridCells, "in-place editor of the toolkit grid"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(controlKind(c.control), c.kind) << c.name;
    }
}

// Visible columns in display order are 3, 0 and 2. Index 0 maps to model column 3, model column 2
// is display index 2, and index 3 is past the three visible columns.
TEST(ControlsTest, SelectedColumnCountsVisibleColumnsInDisplayOrder) {
    QStandardItemModel model(2, 4);
    QTableView grid;
    grid.setModel(&model);
    grid.setColumnHidden(1, true);
    grid.horizontalHeader()->moveSection(3, 0);  // display order: 3, 0, (1 hidden), 2

    EXPECT_EQ(visibleColumnCount(&grid), 3);
    // There is no current index yet, so no column is selected.
    EXPECT_EQ(selectedColumnIndex(&grid), -1);

    setSelectedColumnIndex(&grid, 0);
    EXPECT_EQ(grid.currentIndex().column(), 3);
    // With no current row before the call, setting the column also puts the current index on row
    // 0.
    EXPECT_EQ(grid.currentIndex().row(), 0);
    grid.setCurrentIndex(model.index(1, 2));
    EXPECT_EQ(selectedColumnIndex(&grid), 2);
    setSelectedColumnIndex(&grid, 1);
    EXPECT_EQ(grid.currentIndex(), model.index(1, 0)) << "the row stays";
    setSelectedColumnIndex(&grid, 3);
    EXPECT_EQ(grid.currentIndex(), model.index(1, 0)) << "out of range: unchanged";
}

TEST(ControlsTest, GridWithoutRowsHasNoSelectedColumn) {
    // With zero rows there is no row to hold a current index, so setting a column leaves the
    // selection at -1.
    QStandardItemModel model(0, 3);
    QTableView grid;
    grid.setModel(&model);
    setSelectedColumnIndex(&grid, 1);
    EXPECT_EQ(selectedColumnIndex(&grid), -1);
}

}  // namespace
