#include "platform/sheet/Xlsx.h"

#include <QFile>

#include <stdexcept>
#include <xlsxwriter.h>

namespace sheet {

namespace {

[[noreturn]] void fail(const QString &what, lxw_error error)
{
    throw std::runtime_error(
        (what + QStringLiteral(": ") + QString::fromUtf8(lxw_strerror(error))).toStdString());
}

// At most kMaxCellLength characters, never splitting a surrogate pair.
QString fitCell(const QString &text)
{
    if (text.size() <= kMaxCellLength) return text;
    int n = kMaxCellLength;
    if (text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

}  // namespace

void writeXlsx(const QString &path, const QString &sheetName, const QList<QStringList> &rows)
{
    if (rows.size() > LXW_ROW_MAX)
        throw std::runtime_error("Too many rows for a worksheet");
    for (const QStringList &row : rows)
        if (row.size() > LXW_COL_MAX) throw std::runtime_error("Too many columns for a worksheet");

    if (sheetName.isEmpty()) throw std::runtime_error("The sheet name is empty");
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook *book = workbook_new(file.constData());
    if (!book) throw std::runtime_error(("Cannot create the workbook " + path).toStdString());

    const QByteArray name = sheetName.toUtf8();
    const lxw_error nameError = workbook_validate_sheet_name(book, name.constData());
    lxw_worksheet *ws = nameError == LXW_NO_ERROR ? workbook_add_worksheet(book, name.constData()) : nullptr;
    if (!ws) {
        // Closing frees the workbook; the file it may leave is of no use.
        workbook_close(book);
        QFile::remove(path);
        fail(QStringLiteral("Invalid sheet name \"%1\"").arg(sheetName),
             nameError == LXW_NO_ERROR ? LXW_ERROR_PARAMETER_VALIDATION : nameError);
    }

    lxw_error error = LXW_NO_ERROR;
    for (int r = 0; r < rows.size() && error == LXW_NO_ERROR; ++r) {
        const QStringList &row = rows.at(r);
        for (int c = 0; c < row.size() && error == LXW_NO_ERROR; ++c) {
            if (row.at(c).isEmpty()) continue;
            const QByteArray text = fitCell(row.at(c)).toUtf8();
            error = worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), text.constData(), nullptr);
        }
    }
    const lxw_error closeError = workbook_close(book);
    if (error != LXW_NO_ERROR || closeError != LXW_NO_ERROR) {
        QFile::remove(path);
        fail(QStringLiteral("Cannot write the workbook %1").arg(path), error != LXW_NO_ERROR ? error : closeError);
    }
}

}  // namespace sheet
