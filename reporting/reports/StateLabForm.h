#pragma once
// The state laboratory form's fill, without a window: the lab that is current
// in the lab data module goes into the fillable form "pdf/LabForm2010c.pdf"
// as the mapping file "pdflayout.txt" says, line by line; then ten fields are
// blanked, the method boxes ticked from H2oMethod, and the form saved as
// "output.pdf" (all three files in the program's folder). With the preview
// switch on the operator chooses where the filled form is saved; with it off
// the form is also printed through print control, from a private temporary
// copy that is removed once the print server has it.
//
//   TStateLabForm fill(labModule, custModule, applModule);
//   fill.PrintPdf = [&](const QString &file) { return printControl.PrintPdfFile(file, ...); };
//   TStateLabForm::Outcome o = fill.Fill();
//
// Mapping lines: "TABLE,column,COMMAND,target[,target2...]" (see Fill). A
// line shorter than two characters or containing "--" is skipped. A failure
// (a missing file, too few words, an unknown column, an unreadable time, a
// line that reads the e-mail password) is shown and ends the fill with
// nothing saved or printed. A target the form lacks, and a value the form
// cannot show (see pdfform::Form), are reported once after the fill; the rest
// is filled, saved and printed.
#include "reporting/printing/PrintControl.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDataModule_Lab1;
class TdmCust;
class TdmXAppl;
namespace pdfform {
class Form;
}

// The sample-kind mark of the CBFOUR lines; emptied at the start of each fill.
extern QString SourceOrDist;

class TStateLabForm {
public:
    TStateLabForm(TDataModule_Lab1 &lab, TdmCust &cust, TdmXAppl &appl);
    ~TStateLabForm();

    // ---- seams ------------------------------------------------------------------
    // The folder of the mapping file, the form and output.pdf; unset: the program's.
    std::function<QString()> ProgramFolder;
    // The preview switch; unset: the settings file's PDFpreview (pdfpreview).
    std::function<bool()> Preview;
    // Prints a finished PDF (the program: print control's PrintPdfFile on the
    // rows of ARTestUser and ReportName). Unset: nothing is printed.
    std::function<TPrintControl::PdfPrint(const QString &file)> PrintPdf;

    // The report name whose print-control rows the form prints on.
    static const QString ReportName;  // "State Lab Form"
    // The fields blanked with "_" before the mapping lines.
    static const QStringList BlankFields;
    // H2oMethod's Boolean columns and the boxes they tick.
    static const QList<std::pair<QString, QString>> MethodBoxes;

    struct Outcome {
        bool ok = false;          // filled and saved (and, without preview, sent to print)
        QString error;            // why the fill ended
        QStringList missing;      // targets the form lacks, once each
        QStringList notShown;     // fields whose value the form cannot show
        QString saved;            // the file written
        TPrintControl::PdfPrint print;
    };
    // One fill of the current lab; the outcome is also shown to the operator.
    Outcome Fill();

    // ---- state ------------------------------------------------------------------
    QStringList Memo1;    // the mapping file's lines; after a print run what was printed
    QStringList ListBox1; // "field=value" of every value written; never cleared
    QString Pending;      // what PLUS lines collect for the next field; emptied at each fill

    QString folder() const;

private:
    struct Failure {
        QString text;
    };
    void post(const QString &field, const QString &value);
    void tick(const QString &field) { post(field, QStringLiteral("1")); }
    QString valueOf(const QStringList &words);
    void applyLine(const QStringList &words);
    void sourceFour(const QStringList &words, const QString &value);
    void methodBoxes();
    QString collectedDate(const QString &labNo);

    TDataModule_Lab1 &lab_;
    TdmCust &cust_;
    TdmXAppl &appl_;
    std::unique_ptr<pdfform::Form> form_;
    Outcome *out_ = nullptr;
};
