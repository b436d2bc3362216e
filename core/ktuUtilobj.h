#pragma once
// The grid export: a grid's rows as tab-separated text on the clipboard and,
// when asked, as a workbook opened with the desktop's spreadsheet program.
// The window is never shown; it only carries the export.
#include <QString>
#include <QWidget>

namespace data {
class DbGrid;
}

class TfrmktuUtilobj : public QWidget {
    Q_OBJECT
public:
    explicit TfrmktuUtilobj(QWidget *parent = nullptr);
    ~TfrmktuUtilobj() override;

    // Exports the rows of the grid's dataset. A dataset that is not open gives
    // the warning "Nothing to export!" and nothing else. Otherwise the clipboard
    // receives a header line of the display labels of the fields of the grid's
    // shown columns, then one line per row of their values as text; every value
    // is followed by a tab, lines are separated by line feeds, and tabs and line
    // breaks inside a value become blanks. A value that begins with "=", "+",
    // "-" or "@" gets an apostrophe in front, so that a spreadsheet takes it as
    // text and never as a formula; plain numbers ("-3.00") stay as they are.
    // With toSpreadsheet the same rows go into an .xlsx workbook of one sheet
    // named sheetName: amounts, numbers and dates as typed cells, everything
    // else as text (never a formula), written into
    // a new temporary folder (file name: the sheet name with ".xlsx") and
    // opened with the desktop's default program; without it the information
    // "Successfully exported to clipboard." follows.
    // The dataset returns to its row and its controls, the cursor to normal, in
    // every case. Throws std::runtime_error when the workbook cannot be written
    // or opened, and passes dataset errors on.
    void ktuExportDBGrid(data::DbGrid &grid, bool toSpreadsheet, const QString &sheetName);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TfrmktuUtilobj *frmktuUtilobj;
