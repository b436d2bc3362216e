#pragma once
// The chemistry worksheet, printed under the report name "Chem Worksheet":
// one row per test of the lab with empty boxes in which the result, the
// qualifier, the technician and the date and time of analysis are written
// by hand.
#include "reporting/templates/LabReportTemplate.h"

class TqrxChemWks : public TLabReportTemplate {
    Q_OBJECT
public:
    TqrxChemWks(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TqrxChemWks() override;

    // ---- handlers ---------------------------------------------------------------
    // QRLabel2 := the customer name the lab window shows (the name of the
    // customer data module's current address).
    void QuickRepBeforePrint();

    report::Band *PageHeaderBand1;
    report::Band *DetailBand1;
    report::Text *QRLabel2;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxChemWks *qrxChemWks;
