#pragma once
// Fillable PDF forms (AcroForm) through libqpdf: open, list the fields, set
// text with an appearance made per widget, tick check boxes and pick radio
// buttons, drop the XFA copy of the form, save. libqpdf is loaded with the
// first form opened (PdfFormBackend.h); a module that cannot be loaded makes
// open() fail with the loader's message.
//
//   QString error;
//   auto form = pdfform::Form::open("LabForm.pdf", &error);
//   form->setValue("F[0].P1[0].PWSname[0]", "Lake View");   // a text field
//   form->setValue("F[0].P1[0].CBMethod9223[0]", "1");      // "1" ticks a box
//   form->save("out.pdf", &error);
//
// libqpdf 11.3 is used around its traps: its setV ticks a check box with
// /Yes whatever the box's on-state is (a box drawn with /1 then shows
// nothing), so boxes are ticked here with each widget's own on-state; its
// appearances know WinAnsi only and cut text wider than the box, even with an
// automatic size (Tf 0), so a text is first shrunk (down to MinFontSize) and
// a value that still does not fit, or has a character outside WinAnsi, keeps
// its exact /V and is reported as not shown (the caller may then ask viewers
// to draw it: setNeedAppearances(true)). NeedAppearances stays off otherwise.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace pdfform {

struct Field {
    QString name;        // the fully qualified name
    QString type;        // "Button", "Radio", "CheckBox", "Text", "Choice" or "Sig"
    QStringList values;  // a choice's options; a box's or radio group's /AP /N states
    QString listText() const { return name + QStringLiteral(" - ") + type; }
};

enum class SetResult {
    Shown,     // written and drawn
    NotShown,  // /V written, but no appearance could show it (too wide, outside WinAnsi)
    Missing,   // the form has no such field
    Refused,   // the field cannot take the value (a push button, a signature, an unknown state)
};

class Form {
public:
    // The smallest size (points) a text is shrunk to before it counts as too wide.
    static constexpr double MinFontSize = 6.0;

    // Opens a form; null with error set ("... does not exist", "... is not a PDF
    // file: ...") when it cannot.
    static std::unique_ptr<Form> open(const QString &path, QString *error);
    ~Form();
    Form(const Form &) = delete;
    Form &operator=(const Form &) = delete;

    const QString &path() const { return path_; }
    // The terminal fields in form order.
    QList<Field> fields() const;
    bool hasField(const QString &name) const;

    // A text or choice field: the text with its appearance. A check box: "1" or
    // one of its on-states ticks it, "Off" unticks it. A radio group: the
    // button whose on-state is the value ("1" with no such button: the first).
    SetResult setValue(const QString &name, const QString &value);

    bool needAppearances() const;
    void setNeedAppearances(bool on);
    bool hasXfa() const;
    void dropXfa();

    // Draws the fields' appearances into the pages and removes the form, for
    // print paths that drop form fields (CUPS' PDF filters do): the document
    // has no fields afterwards; a value that could not be drawn prints as
    // far as its appearance shows it.
    void flatten();

    // The document as a PDF; empty with error set on failure.
    QByteArray bytes(QString *error) const;
    // Writes the document to path (whole or not at all).
    bool save(const QString &path, QString *error) const;

    // True when every character of text has a WinAnsi code.
    static bool winAnsi(const QString &text);
    // The width of text in Helvetica at size (points).
    static double helveticaWidth(const QString &text, double size);

private:
    struct Impl;
    explicit Form(std::unique_ptr<Impl> impl, QString path);
    std::unique_ptr<Impl> d;
    QString path_;
};

}  // namespace pdfform
