#pragma once
// The base of the report templates: a report print control prints
// (TPrintedReport: a band report that is also a QObject, with the properties
// print control reads), and what the laboratory's templates print alike.
//
//   class TQR_Chem1 : public TReportTemplate {
//   public:
//       TQR_Chem1() {
//           setObjectName("QR_Chem1");
//           title = "Chem1";                        // ReportTitle
//           HelpKeyword = QString(kUtilizesPagination);  // count pages before printing
//           addLogo(head, ...);                     // the laboratory's logo
//           addOwnerAddress(head, ...);             // its letterhead
//           auto &foot = addBand(report::BandType::PageFooter, Px(60));
//           addSignature(foot, ...);                // printed on e-mailed PDFs only
//           foot.addLabel(..., "Page");
//           foot.addPageNumber(...);
//           addTotalPages(foot, ...);               // "of 3"
//           addDocIdent(foot, ...);                 // print control's identification text
//           ...
//       }
//   };
//
// The shared parts take their values at every layout (print, preview, PDF),
// so a template's own handlers need not fill them; a handler may also take
// the values itself (OwnerAddressText, OwnerBusName, PrintCtrlDocIdent, Logo).
//
// Printable elements that appear on PDF copies only (tag 1) are QObject
// children carrying the properties "tag" and "enabled"
// (PlainPaperLayout switches them).
#include "reporting/printing/PrintedReport.h"

#include <QImage>
#include <QObject>
#include <QString>

class TReportTemplate : public TPrintedReport {
    Q_OBJECT
public:
    // Settings naming the pictures the laboratory supplies (PNG, JPEG, ...).
    static constexpr const char *kLogoSetting = "ReportLogoFile";
    static constexpr const char *kSignatureSetting = "ReportSignatureFile";

    explicit TReportTemplate(QObject *parent = nullptr);
    ~TReportTemplate() override;

    // Template units: positions and sizes of the laboratory's layouts are
    // given in screen pixels of 1/96 inch; the engine works in millimetres.
    static constexpr double Px(double pixels) { return pixels * 25.4 / 96.0; }

    // ---- shared by the templates ---------------------------------------------------
    // The laboratory's letterhead (QRMemoAddress): FormatOwnerAddress of the
    // owner row of the settings store (dmXAppl), one line each; empty while
    // there is none.
    static QString OwnerAddressText();
    report::Text &addOwnerAddress(report::Band &band, double x, double y, double w, double h);
    // The laboratory's name (OwnerBusName of the owner row); empty while there is none.
    static QString OwnerBusName();
    // The laboratory's logo: its own picture (setting ReportLogoFile) when that
    // names a readable one, else a drawn mark (a drop of water over two waves).
    static QImage Logo();
    // The laboratory's own picture only; null when unset or unreadable.
    static QImage LogoPicture();
    report::Image &addLogo(report::Band &band, double x, double y, double w, double h);
    // The signature picture (QRImageSig, setting ReportSignatureFile): printed
    // only on an e-mailed PDF with "Sig on Email" ticked (SignedPdf()).
    static QImage SignaturePicture();
    report::Image &addSignature(report::Band &band, double x, double y, double w, double h);
    // The page total that follows "Page" and the page number: "of " and the
    // pages of the whole output on a template that counts its pages
    // (UtilizesPagination, so HelpKeyword is set first), on every output;
    // empty on the others.
    report::Text &addTotalPages(report::Band &band, double x, double y, double w, double h);
    // lblReportName: the report's title in developer mode, else empty.
    report::Text &addReportName(report::Band &band, double x, double y, double w, double h);
    // qrdbDocIdent: the identification text of the print-control output being
    // printed (TPrintCtrlPort::DocIdent of printCtrlPort()); empty outside
    // print control and for the e-mailed copy.
    static QString PrintCtrlDocIdent();
    report::Text &addDocIdent(report::Band &band, double x, double y, double w, double h);
};
