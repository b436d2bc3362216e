/*
 * Works on mapping lines as plain text. fieldName reads the name between "=> " and " - ", and
 * renamed rewrites that name with a prefix and suffix that convertToPdf7 takes from the form's
 * field list. The remaining functions build function tags, locate and fill a sample form, and
 * store edited body and truck lines into table pdf.
 */
#include "reporting/reports/PdfDefinitions.h"

#include "core/ktuStringUtils.h"
#include "platform/data/Db.h"
#include "platform/pdfform/PdfForm.h"

#include <QDir>
#include <QSqlQuery>

#include <memory>

namespace pdfdef {

namespace {
const QString kArrow = QStringLiteral("=> ");
const QString kDash = QStringLiteral(" - ");

// The line with its field name (between "=> " and " - ") rewritten; unchanged without one.
QString renamed(const QString &line, const QString &prefix, const QString &suffix)
{
    const qsizetype a = line.indexOf(kArrow);
    // Section lines beginning with "[" are left alone even when they contain "=> ".
    if (a < 0 || line.startsWith(u'[')) return line;
    const qsizetype start = a + kArrow.size();
    const qsizetype end = line.indexOf(kDash, start);
    if (end < 0) return line;
    QString name = line.mid(start, end - start);
    name.replace(u' ', u'_');
    // E.g. "Labs~LabNo | => Lab No - Text" with prefix "form1[0]." and suffix "[0]" becomes
    // "Labs~LabNo | => form1[0].Lab_No[0] - Text".
    return line.left(start) + prefix + name + suffix + line.mid(end);
}
}  // namespace

QString fieldName(const QString &line)
{
    const qsizetype a = line.indexOf(kArrow);
    if (a < 0) return {};
    const qsizetype start = a + kArrow.size();
    const qsizetype end = line.indexOf(kDash, start);
    return end < 0 ? QString() : line.mid(start, end - start);
}

Conversion convertToPdf7(const QStringList &body, const QStringList &truck, const QStringList &fieldList)
{
    Conversion c{false, {}, body, truck};
    QString name = body.isEmpty() ? QString() : fieldName(body.first());
    if (name.isEmpty()) {
        c.error = QStringLiteral("The first body line names no form field (\"... => field - Type\"); nothing was converted.");
        return c;
    }
    name.replace(u' ', u'_');
    for (const QString &entry : fieldList) {
        // A plain, case-sensitive substring match: the first entry containing the name anywhere
        // supplies the prefix and suffix, and later entries are never read.
        const qsizetype at = entry.indexOf(name);
        if (at < 0) continue;
        const QString prefix = entry.left(at);
        const qsizetype after = at + name.size();
        const qsizetype dash = entry.indexOf(kDash, after);
        // E.g. entry "Sub[0].Page1[0].Lab_No[0] - Text" and name "Lab_No" give prefix
        // "Sub[0].Page1[0]." and suffix "[0]". Without a " - " the suffix runs to the entry's end.
        const QString suffix = entry.mid(after, (dash < 0 ? entry.size() : dash) - after);
        for (QString &line : c.body) line = renamed(line, prefix, suffix);
        for (QString &line : c.truck) line = renamed(line, prefix, suffix);
        // Lines that are already converted match their entry at its start with an empty suffix, so
        // nothing changes and changed stays false.
        c.changed = c.body != body || c.truck != truck;
        return c;
    }
    // When no entry contains the name, the lines come back unchanged with no error and changed
    // false.
    return c;
}

bool asksDigits(const QString &caption) { return caption.contains(QLatin1String("POS"), Qt::CaseInsensitive); }

QString functionTag(const QString &caption, const QString &digits)
{
    QString text = caption;
    text.remove(u'&');
    if (!asksDigits(text)) return text;
    if (digits.isEmpty()) return {};
    const qsizetype pos = text.indexOf(QLatin1String("POS"), 0, Qt::CaseInsensitive);
    // E.g. caption "<POS&1>" and digits "12": dropping "&" gives "<POS1>", "POS" starts at 1, the
    // first 5 characters "<POS1" are kept, and the tag is "<POS1 12>".
    return text.left(pos + 4) + u' ' + digits + u'>';
}

QString formPath(const QString &pdfDir, const QString &fileName)
{
    if (fileName.contains(u'\\') || fileName.contains(u'/')) return fileName;
    return pdfDir.isEmpty() ? fileName : QDir(pdfDir).filePath(fileName);
}

bool writeSample(const QString &form, const QString &out, QString *error)
{
    std::unique_ptr<pdfform::Form> f = pdfform::Form::open(form, error);
    if (!f) return false;
    bool hidden = false;
    for (const pdfform::Field &field : f->fields())
        if (field.type == QLatin1String("Text") && f->setValue(field.name, field.name) != pdfform::SetResult::Shown)
            hidden = true;
    f->setNeedAppearances(hidden);
    f->dropXfa();
    return f->save(out, error);
}

bool storeLines(data::Db &db, const QVariant &pdfId, const QStringList &body, const QStringList &truck)
{
    QSqlQuery q = db.exec(QStringLiteral("UPDATE pdf SET PdfConversion = :body, PDFConversionTrucks = :truck "
                                         "WHERE PdfID = :id"),
                          {{QStringLiteral("body"), memoText(body)},
                           {QStringLiteral("truck"), memoText(truck)},
                           {QStringLiteral("id"), pdfId}});
    // Zero affected rows means no row had the id, so the caller gets false.
    return q.numRowsAffected() > 0;
}

}  // namespace pdfdef
