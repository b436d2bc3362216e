#pragma once
// "AR - Write Off Report": the payments entered as write-offs, from the
// selection the reports window opens in DMAcctAr's Query_Temp1 (payment,
// invoice and customer joined), grouped where the customer code changes from
// one row to the next.
#include "reporting/templates/ReportTemplate.h"

class TDMAcctAr;

class TqrxARWriteoff : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxARWriteoff(TDMAcctAr &accounts, QObject *parent = nullptr);
    ~TqrxARWriteoff() override;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TqrxARWriteoff *qrxARWriteoff;
