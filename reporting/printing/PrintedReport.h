#pragma once
// What print control needs of a report: a band report (report::Report) that
// is also a QObject (its PDF-only elements are children, PlainPaperLayout),
// with its title, the hint of a generated PDF name and whether its pages are
// counted before the window opens. Print control tells the report which
// output it is laid out for (Output()); the templates (TReportTemplate)
// derive from it.
#include "platform/report/Report.h"

#include <QObject>
#include <QString>

class TPrintedReport : public QObject, public report::Report {
    Q_OBJECT
public:
    // HelpKeyword that asks print control for a page count before its window opens.
    static constexpr const char *kUtilizesPagination = "ktUtilizesPagination";

    // The output being laid out: on paper (a print, a preview, a PDF saved by
    // the operator), an e-mailed PDF, or an e-mailed PDF that carries the
    // signature ("Sig on Email" ticked).
    enum class OutputKind { Paper, EmailedPdf, SignedPdf };

    explicit TPrintedReport(QObject *parent = nullptr) : QObject(parent) {}
    ~TPrintedReport() override = default;

    // The report's title: the default report name of print control, the base
    // of its caption and the value of "<ReportTitle>" in e-mail subjects.
    QString ReportTitle() const { return title; }

    QString Hint;         // first part of a generated PDF file name
    QString HelpKeyword;  // kUtilizesPagination: print control counts the pages first
    bool UtilizesPagination() const { return HelpKeyword == QLatin1String(kUtilizesPagination); }

    OutputKind Output() const { return output_; }
    void setOutput(OutputKind kind) { output_ = kind; }
    // An e-mailed PDF with the signature: what prints the signature picture.
    bool SignedPdf() const { return output_ == OutputKind::SignedPdf; }

private:
    OutputKind output_ = OutputKind::Paper;
};

// Elements that appear on PDF copies only (QObject children of the report
// with the property "tag" 1 and a property "enabled") are switched on for
// plain paper and off for a PDF.
void PlainPaperLayout(QObject *report, bool isPlainPaper);
