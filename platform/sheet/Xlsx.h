#pragma once
// Spreadsheet files: a workbook of one worksheet written with libxlsxwriter.
#include <QList>
#include <QString>
#include <QVariantList>

namespace sheet {

// Cells longer than this are cut (the format's limit per cell).
constexpr int kMaxCellLength = 32767;

// Writes an .xlsx workbook at path holding one worksheet named sheetName with
// rows of cells, the first row at the top left. A cell is written by its type:
//   QString (and anything else not below)  text, never a formula;
//   int, qint64, double, data::Money,      a number ("0.00" for money; the
//   data::Hundredths                       double nearest the exact value);
//   QDate                                  a date shown mm/dd/yyyy;
//   QDateTime                              date and time, mm/dd/yyyy h:mm:ss AM/PM;
//   bool                                   the text True or False;
//   null, invalid or empty text            a blank cell.
// The file is written whole or not at all (os::SafeFile). Throws
// std::runtime_error when the sheet name is not valid in a workbook (empty,
// longer than 31 characters, or holding any of []:*?/\), when there are more
// rows or columns than a worksheet holds, or when the file cannot be written.
void writeXlsx(const QString &path, const QString &sheetName, const QList<QVariantList> &rows);

}  // namespace sheet
