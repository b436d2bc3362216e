#pragma once
// The base of the report templates: a band report (report::Report) that is
// also a QObject, with the properties print control reads beside the
// report's title, and what several templates print alike.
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

#include <QImage>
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

    // ---- shared by the templates ---------------------------------------------------
    // The laboratory's letterhead for a memo QRMemoAddress, one line per line:
    // FormatOwnerAddress on the owner row of the settings store (dmXAppl);
    // empty while there is none.
    static QString OwnerAddressText();
    // The laboratory's name (OwnerBusName of the owner row), printed with the
    // logo; empty while there is none.
    static QString OwnerBusName();
    // The identification text of the print-control output being printed
    // (PrintCtrlDocIdent of frmPrintCtrl's current row); empty outside print
    // control and for the e-mailed copy.
    static QString PrintCtrlDocIdent();
    // The laboratory's logo at the head of the reports.
    static QImage Logo();
};
