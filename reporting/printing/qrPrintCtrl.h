#pragma once
// The empty report behind print control's Setup button: it owns the
// printer-setup dialog and never prints (Letter, portrait).
#include "reporting/printing/PrintedReport.h"

class TqrPrintCtrl : public TPrintedReport {
    Q_OBJECT
public:
    explicit TqrPrintCtrl(QObject *parent = nullptr);
    ~TqrPrintCtrl() override;

    // The printer-setup dialog, opened on printer (the default printer when
    // empty or not installed) with copies. After OK both hold the choice and
    // the result is true; Cancel leaves them as they were.
    bool PrinterSetup(QString &printer, int &copies);

    // Refuses every layout, so the report never reaches a printer.
    void QRBeforePrint(report::Report &report);
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrPrintCtrl *qrPrintCtrl;
