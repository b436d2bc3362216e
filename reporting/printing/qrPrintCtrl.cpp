/*
 * Sets up a Letter, portrait report whose only use is the printer-setup dialog. Its beforePrint
 * hook routes every layout into QRBeforePrint, which throws, so printing it always fails with
 * report::Error. PrinterSetup runs the dialog modally and writes the choice back only on OK.
 */
#include "reporting/printing/qrPrintCtrl.h"

#include "platform/print/SetupDialog.h"
#include "platform/ui/Seam.h"

TqrPrintCtrl *qrPrintCtrl = nullptr;

TqrPrintCtrl::TqrPrintCtrl(QObject *parent) : TPrintedReport(parent)
{
    setObjectName(QStringLiteral("qrPrintCtrl"));
    pageSize = QPageSize(QPageSize::Letter);
    orientation = QPageLayout::Portrait;
    beforePrint = [this](report::Report &r) { QRBeforePrint(r); };
}

TqrPrintCtrl::~TqrPrintCtrl()
{
    // The global is cleared only when it still points at this instance.
    if (qrPrintCtrl == this) qrPrintCtrl = nullptr;
}

void TqrPrintCtrl::QRBeforePrint(report::Report &)
{
    throw report::Error(QStringLiteral("This report only holds the printer setup; it does not print."));
}

bool TqrPrintCtrl::PrinterSetup(QString &printer, int &copies)
{
    print::SetupDialog dialog(printer, copies);
    // Any result other than Accepted returns false before printer or copies are touched.
    if (ui::seam().execModal(dialog) != QDialog::Accepted) return false;
    printer = dialog.printerName();
    copies = dialog.copies();
    return true;
}
