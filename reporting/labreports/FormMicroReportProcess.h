#pragma once
// The micro report worker window "Form_MicroReport": the face of the
// microbiology report run (MicroReportRun.h, TMicroReportRun), which it owns.
// It shows the run's customer and labs and its memo; PrepMicro runs it. The
// lab window's print and the customer invoices window call the run through it.
//
//   Form_MicroReport->Run().FormShow();           // the settings
//   DMAcctAr->Query_BuildInv holds the labs;
//   Form_MicroReport->Run().PrintMicroReport();   // the run; its summary is returned
#include "platform/ui/Lazy.h"
#include "reporting/labreports/MicroReportRun.h"

#include <QWidget>

class QPushButton;
class QTextEdit;
class TDataModule_Lab1;
class TDMAcctAr;
class TdmCust;
class TdmXAppl;
namespace data {
class DbGrid;
}

class TForm_MicroReport : public QWidget {
    Q_OBJECT
public:
    TForm_MicroReport(TDMAcctAr &acct, TdmCust &cust, TDataModule_Lab1 &lab, TdmXAppl &appl, QWidget *parent = nullptr);
    ~TForm_MicroReport() override;

    TMicroReportRun &Run() { return run_; }

    // ---- components ------------------------------------------------------------------
    data::DbGrid *DBGrid1;  // the customer (Query_CustomerR)
    data::DbGrid *DBGrid2;  // the labs (Query_BuildInv); disabled while the run goes
    QPushButton *Button_PrepMicro;
    QTextEdit *memo_micro;  // the run's memo

private:
    TMicroReportRun run_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TForm_MicroReport> Form_MicroReport;
