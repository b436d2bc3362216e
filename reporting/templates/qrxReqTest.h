#pragma once
// The required-test lists, Letter portrait, printed also without rows:
// - TqrxReqTest2 "OSHD Required by Test Report": the rows of
//   dmCust->qReqTestr_ (customer, source, test, sampled, cycle, due date),
//   a quarter-inch gap wherever the customer changes.
// - TqrxReqTest1 "Customers who do not have OSHD Required Test Dates": the
//   customer codes of dmCust->q1_.
// Both print on the printer print control chose for them.
#include "reporting/templates/ReportTemplate.h"

class TdmCust;

class TqrxReqTest2 : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxReqTest2(TdmCust &cust, QObject *parent = nullptr);
    ~TqrxReqTest2() override;

    report::Band *QRGroup1;  // the gap: empty, one quarter inch
};

class TqrxReqTest1 : public TReportTemplate {
    Q_OBJECT
public:
    explicit TqrxReqTest1(TdmCust &cust, QObject *parent = nullptr);
    ~TqrxReqTest1() override;
};

// The program's instances: set by the program (and by tests); cleared when destroyed.
extern TqrxReqTest2 *qrxReqTest2;
extern TqrxReqTest1 *qrxReqTest1;
