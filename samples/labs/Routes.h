#pragma once
// The routes window "Routes" (modal, from the main window): the route names
// of setting "Routes", the selected route's stops in an editable grid (the
// customer code and the order; Delete removes a stop after a confirmation),
// the stop customer's water system, location and first address, the route's
// notes and the stop's special pickup locations. "&New Route" adds a name,
// the lookup button adds a stop, "&Print" prints the route sheet after the
// pickup date is asked. The rules and datasets are TdmRoutes.
#include "platform/ui/Lazy.h"

#include <QDialog>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class TdmRoutes;
namespace data {
class DbGrid;
class FieldBinder;
}

class TForm_Routes : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Routes(TdmRoutes &routes, QWidget *parent = nullptr);
    ~TForm_Routes() override;

    // The customer lookup, shown modally: the chosen customer's code, empty
    // after Cancel. Default: the program's lookup (Form_CustomerLookup).
    std::function<QString()> ChooseCustomer;
    // The pickup prefix of a date (the lab numbers' prefix); default: yyyymmdd.
    std::function<QString(const QDate &)> PickupPrefix;
    // Prints the route sheet of the selected route with its LabNo and title
    // labels (print control); the program sets it.
    std::function<void(const QString &labNo, const QString &title)> PrintSheet;

    // ---- handlers, callable from tests -----------------------------------------------------
    void FormShow();
    void ListBox_routesClick();
    void BitBtn_NewClick();
    void BitBtn_CustomerLookupClick();
    void BitBtn2Click();
    void FormClose();

    QListWidget *ListBox_routes;
    data::DbGrid *dbgRoute;
    QLabel *lblRouteName;
    QLabel *DBTextWSName;
    QLabel *DBTextLocation;
    QLabel *lblAddName;
    QLabel *lblAddStreet;
    QLabel *lblAddCity;
    QToolButton *BitBtn_CustomerLookup;
    QPushButton *BitBtn_New;
    QPushButton *BitBtn2;
    QPushButton *BitBtn_Close;
    QTabWidget *PageControl1;
    QPlainTextEdit *dbmRoute_notes;
    QPlainTextEdit *dbmSpecial_Location;
    QLabel *lblHint;

    // Last known column widths of the grid.
    std::vector<int> CWRoute;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    TdmRoutes &routes_;
    data::FieldBinder *noteBinder_;
    data::FieldBinder *stopBinder_;
    void showStop();
    QString selectedName() const;
};

extern ui::Global<TForm_Routes> Form_Routes;
