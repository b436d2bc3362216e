#pragma once
// The date dialog: one date, and in "DATE&LAB" mode a lab sequence number.
// The lab window sets the mode and shows it for the working date and manual
// lab numbering; the routes window captions it "Enter Pickup Date Prefix" for
// the pickup date, and while that window is showing, leaving the date box
// writes the date as yyyymmdd into the lab-number box.
//
// Shown through ui::seam().execModal: Accepted after OK (the checks passed),
// Rejected when closed otherwise. Callers read Edit_date and Edit_LabNo.
// Edit_date is bound to GetDate of the main data module's mGetDate_ and takes
// dates as operators type them (two-digit years included).
#include "core/DateQuestion.h"

#include <QDateTime>
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class TdmxMain;
class TfrmUnitSys;
namespace data {
class FieldBinder;
}

class TForm_GetDate : public QDialog {
    Q_OBJECT
public:
    // module: the main data module whose mGetDate_ the date box is bound to.
    explicit TForm_GetDate(TdmxMain *module, QWidget *parent = nullptr);
    ~TForm_GetDate() override;

    // "DATE": caption "System Working Date", lab-number box hidden; "DATE&LAB":
    // caption "Date Received", box shown (its text kept). Any letter case;
    // another mode leaves caption and box alone. The date starts as WorkingDate,
    // or now when that is not set.
    void SetMode(const QString &mode);

    // The date in the date box, read as typed dates are; nullopt when it is none.
    std::optional<QDateTime> typedDate() const;

    // Handlers, callable from tests.
    void FormShow();
    void Edit_dateExit();
    void BitBtn_okClick();

    QLabel *Label_date;
    QLineEdit *Edit_date;
    QLabel *Label_Labno;
    QLineEdit *Edit_LabNo;
    QPushButton *BitBtn_ok;
    // The pickup prefix the routes window writes for a date; unset: yyyymmdd.
    std::function<QString(const QDate &)> PickupPrefix;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TdmxMain *module_;
    data::FieldBinder *binder_;
    std::unique_ptr<TfrmUnitSys> ownUnitSys_;  // when the program's frmUnitSys is not there
    TfrmUnitSys &unitSys();
    QDate today() const;
    static bool routesWindowShowing();
};

extern TForm_GetDate *Form_GetDate;

// The date question answered by the date dialog: "Date" or "Date&Lab" mode,
// shown through ui::seam().execModal; the answer is the typed date (midnight)
// and the lab-number box's text. Clears the global dateQuestion when it is the
// one set there and goes.
class DateDialogQuestion : public DateQuestion {
public:
    explicit DateDialogQuestion(TForm_GetDate &dialog) : dialog_(dialog) {}
    ~DateDialogQuestion() override;
    DateDialogQuestion(const DateDialogQuestion &) = delete;
    DateDialogQuestion &operator=(const DateDialogQuestion &) = delete;

    std::optional<Answer> ask(Mode mode) override;

private:
    TForm_GetDate &dialog_;
};
