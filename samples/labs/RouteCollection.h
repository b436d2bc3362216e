#pragma once
// The route collection "Route Collection" (modeless, beside the lab window):
// a chosen route's stops and the fields every lab of the run shares. Each
// "&Next" checks those fields, then clicks nothing but calls the lab window's
// New, which takes the current stop (passing over pickup stops), numbers the
// lab and fills it; "&Repeat" gives the stop whose lab was made last another
// lab. The run follows the stops as read at Select; the shared fields keep
// their values between runs. The location dialog "Select Route Location"
// picks one of a stop's pickup locations (keys 1 to 9, a double-click).
#include "samples/labs/LabNew.h"
#include "samples/labs/RouteRules.h"

#include "platform/ui/Lazy.h"

#include <QDialog>
#include <QWidget>
#include <vector>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TDataModule_Lab1;
class TForm_Lab1;
namespace data {
class DataSource;
class DbGrid;
class MemDataset;
}

class TfrmRoutelocation : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRoutelocation(QWidget *parent = nullptr);
    ~TfrmRoutelocation() override;

    void FormKeyPress(QChar key);
    void lbLocationsDblClick();

    QListWidget *lbLocations;
    QLabel *lblKeys;
    QPushButton *btnOK;
    QPushButton *btnCancel;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

extern TfrmRoutelocation *frmRoutelocation;

class TfrmRouteCollection : public QWidget, public TLabRoute {
    Q_OBJECT
public:
    TfrmRouteCollection(TForm_Lab1 &labWindow, TDataModule_Lab1 &lab, TLabNew &labNew, TdmRoutes &routes,
                        QWidget *parent = nullptr);
    ~TfrmRouteCollection() override;

    // ---- handlers, callable from tests ------------------------------------------------------
    void FormShow();
    void btnSelectRouteClick();
    void btnSRouteClick();
    void btnExpandClick();
    void btNextClick();
    void btnRepeatClick();
    void BuildNewLab(const QString &customerCode);

    // ---- TLabRoute (New's side of the run) -------------------------------------------------
    bool atEnd() override;
    bool isRoutePickup() override;
    QString stopCustomer() override;
    void nextStop() override;
    void endRun() override;
    void BuildLabFromRouteCollection() override;
    void prepareStop() override;
    // The stop's location: its one line, or the line chosen in the location
    // dialog; empty when it has none or the dialog was cancelled.
    QString GetSpecialRouteLocation();

    // ---- components --------------------------------------------------------------------------
    QStackedWidget *PageControl1;
    QWidget *tsRoute;
    QWidget *tsRouteSelect;
    QLabel *lbRoute;
    data::DbGrid *dbgRouteClist;
    data::MemDataset *qRouteList_;
    data::DataSource *dsRouteList;
    QFrame *Panel3;
    QPushButton *btnExpand;
    QLineEdit *edCollectedBy;
    QLineEdit *edTime;
    QLineEdit *edRecdby;
    QLineEdit *edDateColl;
    QLineEdit *edMonth;
    QLineEdit *edEnteredBy;
    QLineEdit *edTestType;
    QLineEdit *edSampleType;
    QComboBox *ComboBox1Method;
    QLineEdit *edSourceId;
    QPushButton *btnSelectRoute;
    QPushButton *btnRepeat;
    QPushButton *btNext;
    QPushButton *btClose;
    QListWidget *lbRoutes;
    QPushButton *btnSRoute;
    QPushButton *btnSClose;
    TfrmRoutelocation *Routelocation;

    std::vector<int> CWRouteClist;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TForm_Lab1 &labWindow_;
    TDataModule_Lab1 &lab_;
    TLabNew &labNew_;
    TdmRoutes &routes_;
    TRouteFields checked_;    // the shared fields as Next checked them
    QString location_;        // the location prepareStop chose for the stop
    int lastStop_ = 0;        // the stop (row) whose lab was made last; 0: none
    QString stopText(const char *field) const;
    void FormClose();
};

extern ui::Global<TfrmRouteCollection> frmRouteCollection;
