#pragma once
// The state drinking-water form laid out like its paper version: one Letter
// page, one band over the current lab (Query_Lab): the state program's and
// the form's titles, the water system, the collection, receipt and analysis,
// the distribution and source sections, the methods, the invalidation
// reasons, the results, the laboratory-use and state-use areas, the
// laboratory's address and the lab number. The answer boxes (Answers, named
// after the fillable form's fields) print blank: the form is filled by hand.
// The lab window's Button2 sends it through print control.
#include "reporting/templates/LabReportTemplate.h"

#include <QHash>

class TqrDrinkingWPDF : public TLabReportTemplate {
    Q_OBJECT
public:
    TqrDrinkingWPDF(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TqrDrinkingWPDF() override;

    report::Band *DetailBand1;
    report::Text *QRDBTextLabNo;
    report::Text *QRMemoAddress;
    // The blank answer boxes by form-field name (PWSname, CBCollectedAM, CBMethod9223, ...).
    QHash<QString, report::Text *> Answers;
};

extern TqrDrinkingWPDF *qrDrinkingWPDF;
