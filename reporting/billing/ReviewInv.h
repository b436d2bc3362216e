#pragma once
// The review window of an invoice on demand: the labs about to be invoiced
// (DMAcctAr's DataSource_BuildInv, read-only) and their total. OK confirms
// the run, Cancel drops it.
#include "platform/ui/Lazy.h"
#include <QDialog>

class QLabel;
class QPushButton;
class TDMAcctAr;
namespace data {
class DbGrid;
}

class TForm_ReviewInv : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ReviewInv(TDMAcctAr &accounts, QWidget *parent = nullptr);
    ~TForm_ReviewInv() override;

    // OK: the lab selection's controls enabled again, the window closed with OK.
    void Button1Click();

    QLabel *Label1;  // "Total :"
    QLabel *Label_total;
    data::DbGrid *DBGrid1;
    QPushButton *BitBtn_OK;
    QPushButton *BitBtn_Cancel;

private:
    TDMAcctAr &acct_;
};

// The program's instance, made at start-up: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TForm_ReviewInv> Form_ReviewInv;
