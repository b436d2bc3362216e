#pragma once
// "Find Labs" (modal, from the lab window's "Find Lab" entry and the speed
// button beside its lookup box): a piece of the lab's location or of the
// customer's site name, "Invoiced" for the invoiced labs too, and the "On or
// After" date (date1 of a one-row memory table, 60 days back at every show).
// Find lists the labs (LabFindSearch) in dbgFindLab on the lookup module's
// qLabLookup_ (stored layout, widths in cwFind); a double click opens the
// row's lab in the lab window (TForm_Lab1::OpenLab) and the dialog stays
// open. A date that cannot be read is refused and nothing is searched.
#include "platform/ui/Lazy.h"
#include <QDateTime>
#include <QDialog>
#include <functional>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TdmxLookup;
class TForm_Lab1;
namespace data {
class DbGrid;
class DataSource;
class MemDataset;
}

class TfrmFindLabs : public QDialog {
    Q_OBJECT
public:
    explicit TfrmFindLabs(TdmxLookup &lookup, QWidget *parent = nullptr);
    ~TfrmFindLabs() override;

    // The program's clock; the date is preset from it at every show.
    std::function<QDateTime()> clock;
    // The lab window a double click opens (default: the program's).
    TForm_Lab1 *LabWindow = nullptr;

    // ---- handlers, callable from tests ------------------------------------------------------
    void FormShow();
    void btnFindClick();
    void dbgFindLabDblClick();

    // ---- components --------------------------------------------------------------------------
    QLabel *Label1;
    QLineEdit *edFind;
    QGroupBox *rgFind;
    QRadioButton *rbLocation;
    QRadioButton *rbCustomerName;
    QCheckBox *cbInvoiced;
    QLabel *Label2;
    QLineEdit *DBEdit1;
    QPushButton *btnFind;
    QPushButton *Button_Cancel;
    data::DbGrid *dbgFindLab;
    data::MemDataset *memDate;  // one row: date1
    data::DataSource *dsDate;
    std::vector<int> cwFind;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TdmxLookup &lookup_;
    TForm_Lab1 *labWindow() const;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmFindLabs> frmFindLabs;
