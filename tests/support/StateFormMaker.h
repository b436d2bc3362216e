#pragma once
// A fillable state laboratory form written by the tests with libqpdf, and the
// fields of a filled one read back with `qpdf --json`. The form's fields live
// under "F[0].P1[0]." (Fields below): text fields (among them the ten that a
// fill blanks and a narrow one), check boxes drawn with the on-state "1", one
// drawn with "Yes", a radio group ("1" and "2"), a choice and a text field
// with two widgets; with xfa the AcroForm also carries an /XFA entry.
#include <QHash>
#include <QString>
#include <QStringList>

namespace testsupport {

struct StateFormFields {
    static QString name(const QString &partial) { return QStringLiteral("F[0].P1[0].%1[0]").arg(partial); }
    static QStringList texts();       // partial names of the text fields (one widget each)
    static QStringList checkBoxes();  // partial names of the boxes drawn with "1"
    static QString yesBox() { return QStringLiteral("CBYesState"); }
    static QString radio() { return QStringLiteral("RGChlorine"); }
    static QString choice() { return QStringLiteral("County"); }
    static QString twoWidgets() { return QStringLiteral("LabNo"); }
    static QString narrow() { return QStringLiteral("Narrow"); }
};

// Writes the form to path; false with error on failure.
bool writeStateForm(const QString &path, bool xfa, QString *error);

struct FilledField {
    QString type;                   // "/Tx", "/Btn", "/Ch"
    QString value;                  // /V: a text, or a name with its "/"
    QStringList appearanceStates;   // /AS of each widget, with "/" ("" for a text widget)
};
struct FilledForm {
    QString error;
    bool needAppearances = false;
    bool hasXfa = false;
    QHash<QString, FilledField> fields;  // by full name
};
// The fields of a PDF file as `qpdf --json` reads them.
FilledForm readForm(const QString &path);

}  // namespace testsupport
