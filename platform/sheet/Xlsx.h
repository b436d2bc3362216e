#pragma once
// Spreadsheet files: a workbook of one worksheet written with libxlsxwriter.
#include <QList>
#include <QString>
#include <QStringList>

namespace sheet {

// Cells longer than this are cut (the format's limit per cell).
constexpr int kMaxCellLength = 32767;

// Writes an .xlsx workbook at path holding one worksheet named sheetName with
// rows of cells, the first row at the top left. Every cell is written as text
// (never as a number or formula); empty cells stay blank. Throws
// std::runtime_error when the sheet name is not valid in a workbook (empty,
// longer than 31 characters, or holding any of []:*?/\), when there are more
// rows or columns than a worksheet holds, or when the file cannot be written.
void writeXlsx(const QString &path, const QString &sheetName, const QList<QStringList> &rows);

}  // namespace sheet
