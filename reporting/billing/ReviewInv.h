#pragma once
// The review window of an invoice on demand: the labs about to be invoiced
// (DMAcctAr's DataSource_BuildInv, read-only) and their total. OK confirms
// the run, Cancel drops it.
#include "platform/data/Money.h"
#include "platform/ui/Lazy.h"
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class TDMAcctAr;
namespace data {
class Dataset;
class DbGrid;
}

class TForm_ReviewInv : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ReviewInv(TDMAcctAr &accounts, QWidget *parent = nullptr);
    ~TForm_ReviewInv() override;

    // OK: the lab selection's controls enabled again, the window closed with OK.
    void Button1Click();

    // A billing run's review (TEOMBilling::ReviewWindow): Form_ReviewInv shown
    // modally through ui::seam() with total; while it shows, labs read again
    // show heldTotal(). True when the operator confirms.
    static bool Review(const data::Money &total, data::Dataset &labs, const std::function<data::Money()> &heldTotal);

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
