#pragma once
// PDF definitions (table pdf) without a window: the text of their mapping
// lines, "Convert to PDF7", the function tags, where a definition's form
// lies, the sample form and storing edited lines.
//
// A mapping line: "Table~Column | Table~Column | => field name - Type", or a
// section line that begins with "[". A function tag ("<POS1 12> ") may
// precede it.
#include <QString>
#include <QStringList>
#include <QVariant>

namespace data {
class Db;
}

namespace pdfdef {

// The form-field name of a mapping line: after "=> " up to " - "; empty when
// the line has none.
QString fieldName(const QString &line);

struct Conversion {
    bool changed = false;
    QString error;  // no usable first body line
    QStringList body, truck;
};
// Renames the form fields of the mapping lines after the full names of the
// form's field list (entries "name - Type"): the first body line's field name,
// blanks as "_", is found in the first entry that contains it; the text around
// it there (prefix, and suffix up to " - ") goes around every line's name.
Conversion convertToPdf7(const QStringList &body, const QStringList &truck, const QStringList &fieldList);

// True for a function caption that asks for digits (it contains "POS", any case).
bool asksDigits(const QString &caption);
// The tag put before a line: the caption without "&"; for a POS caption, the
// caption up to the character after "POS", a blank, the digits and ">"
// ("<POSx>" and "12": "<POSx 12>"); an empty answer gives no tag.
QString functionTag(const QString &caption, const QString &digits);

// The form file of a definition: a name without "/" or "\" lies in the PDF folder.
QString formPath(const QString &pdfDir, const QString &fileName);

// The sample: every text field of the form gets its own full name, saved as out.
bool writeSample(const QString &form, const QString &out, QString *error);

// Stores the lines into the definition's row; false when no row has the id.
bool storeLines(data::Db &db, const QVariant &pdfId, const QStringList &body, const QStringList &truck);

}  // namespace pdfdef
