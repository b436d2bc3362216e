/*
 * Reads an .xlsx file back by piping members out of the unzip program and parsing their XML. The
 * shared strings are collected before the first sheet is walked, because cells of type "s" hold an
 * index into that list. The sheet's row and c elements set the current row and column that each
 * later v value is stored into.
 */
#include "tests/support/Workbook.h"

#include <QProcess>
#include <QXmlStreamReader>

namespace testsupport {

QByteArray unzipMember(const QString &file, const QString &member)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, member});
    // A timeout after two minutes or a nonzero exit gives an empty array, which the readers then
    // parse as an empty document.
    if (!p.waitForFinished(120000) || p.exitCode() != 0) return {};
    return p.readAllStandardOutput();
}

namespace {

// Column index of a cell reference ("C7" -> 2).
int columnOf(const QString &ref)
{
    int col = 0;
    for (QChar c : ref) {
        if (!c.isLetter()) break;
        // Letters are read as base 26 with A=1, so "AB3" gives 1*26+2 = 28, which is index 27.
        // Reading stops at the first digit.
        col = col * 26 + (c.toUpper().unicode() - 'A' + 1);
    }
    return col - 1;
}

}  // namespace

Workbook readWorkbook(const QString &file)
{
    Workbook wb;
    QXmlStreamReader book(unzipMember(file, QStringLiteral("xl/workbook.xml")));
    while (!book.atEnd()) {
        book.readNext();
        if (book.isStartElement() && book.name() == QLatin1String("sheet"))
            wb.sheetName = book.attributes().value(QLatin1String("name")).toString();
    }
    wb.styles = unzipMember(file, QStringLiteral("xl/styles.xml"));

    QStringList shared;
    QXmlStreamReader sst(unzipMember(file, QStringLiteral("xl/sharedStrings.xml")));
    while (!sst.atEnd()) {
        sst.readNext();
        // Each si element opens a new entry, and its t runs are appended to it. A string's index
        // is therefore its position among the si elements.
        if (sst.isStartElement() && sst.name() == QLatin1String("si")) shared << QString();
        else if (sst.isStartElement() && sst.name() == QLatin1String("t")) shared.last() += sst.readElementText();
    }

    QXmlStreamReader sheet(unzipMember(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    int col = -1;
    QString type;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement()) continue;
        if (sheet.name() == QLatin1String("row")) {
            const int r = sheet.attributes().value(QLatin1String("r")).toInt();
            // Row numbers start at 1, so padding up to r makes rows[r-1] this row. Skipped rows
            // stay empty.
            while (wb.rows.size() < r) {
                wb.rows << QStringList();
                wb.types << QStringList();
            }
        } else if (sheet.name() == QLatin1String("c")) {
            col = columnOf(sheet.attributes().value(QLatin1String("r")).toString());
            type = sheet.attributes().value(QLatin1String("t")).toString();
        } else if (sheet.name() == QLatin1String("f")) {
            wb.hasFormula = true;
        } else if (sheet.name() == QLatin1String("v")) {
            const QString v = sheet.readElementText();
            QStringList &row = wb.rows.last();
            QStringList &types = wb.types.last();
            while (row.size() <= col) {
                row << QString();
                // The "-" type marks padding cells that the sheet has no c element for.
                types << QStringLiteral("-");
            }
            row[col] = type == QLatin1String("s") ? shared.value(v.toInt()) : v;
            types[col] = type;
        }
    }
    return wb;
}

}  // namespace testsupport
