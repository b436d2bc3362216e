#pragma once
// The base of the report templates: a band report (report::Report) that is
// also a QObject, with the properties print control reads beside the
// report's title.
//
//   class TQR_Chem1 : public TReportTemplate {
//   public:
//       TQR_Chem1() {
//           setObjectName("QR_Chem1");
//           title = "Chem1";                        // ReportTitle
//           HelpKeyword = QString(kUtilizesPagination);  // count pages before printing
//           ...bands...
//       }
//   };
//
// Printable elements that appear on PDF copies only (tag 1) are QObject
// children carrying the properties "tag" and "enabled"
// (TfrmUtilEmail::PlainPaperLayout switches them).
#include "platform/report/Report.h"

#include <QObject>
#include <QString>

class TReportTemplate : public QObject, public report::Report {
    Q_OBJECT
public:
    // HelpKeyword that asks print control for a page count before its window opens.
    static constexpr const char *kUtilizesPagination = "ktUtilizesPagination";

    explicit TReportTemplate(QObject *parent = nullptr);
    ~TReportTemplate() override;

    // The report's title: the default report name of print control, the base
    // of its caption and the value of "<ReportTitle>" in e-mail subjects.
    QString ReportTitle() const { return title; }

    QString Hint;         // first part of a generated PDF file name
    QString HelpKeyword;  // kUtilizesPagination: print control counts the pages first
};
