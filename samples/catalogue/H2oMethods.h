#pragma once
// The micro methods window "Edit H2o Methods": the microbiology method names
// (table H2oMethod) with the standard methods each stands for on the state
// laboratory form, edited in place in a grid. Insert, or Down on the last
// row, starts a new row; Ctrl+Delete deletes the current row after
// "Delete record?". Closing posts a pending edit.
//
// The grid shows the lab data module's methods table through the data source
// given (its DataSource_Method). Shown through ui::seam().execModal.
#include "platform/ui/Lazy.h"

#include <QDialog>

class QPushButton;
namespace data {
class DataSource;
class DbGrid;
}

class TFrmH2oMethods : public QDialog {
    Q_OBJECT
public:
    explicit TFrmH2oMethods(data::DataSource *methods, QWidget *parent = nullptr);
    ~TFrmH2oMethods() override;

    void setDataSource(data::DataSource *methods);

    // Handlers, callable from tests.
    void FormShow();
    void BitBtn_CloseClick();
    void appendRow();
    void deleteRow();

    data::DbGrid *DBGrid1;
    QPushButton *BitBtn_Close;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool postPending();
};

extern ui::Global<TFrmH2oMethods> FrmH2oMethods;
