#pragma once
// The chemistry status window "Chem Status" (modal): per group test or
// analyte, the chemistry rows still waiting for a result (or with one), with
// the columns chosen on the "Fields" page; a double click opens the row's lab
// in the lab window, "Preview" shows the "To be Completed" list of the test
// (OnPreview, set by the program), "Export->Excel" writes the rows to a
// workbook. The rules are TChemStatusRules.
//
// The check lists are filled, and the stored defaults ticked, at the first
// show; their marks then last for the program's run. The lab rows are built
// again when a test is clicked, "Results Status" changes, a date picker's
// calendar closes or its typed date is done, and the "Fields" page is left.
#include "platform/ui/Lazy.h"
#include "samples/labs/ChemStatusRules.h"

#include <QDialog>
#include <functional>

class QButtonGroup;
class QDateEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TForm_Lab1;
namespace data {
class DataSource;
class DbGrid;
}

class TfrmChemStatus : public QDialog {
    Q_OBJECT
public:
    TfrmChemStatus(TdmCombinedReports &reports, TdmXAppl &appl, QWidget *parent = nullptr);
    ~TfrmChemStatus() override;

    // The date the pickers start from (today unless a test sets it); read at
    // creation (end date) and at each show (start date).
    static std::function<QDate()> Today;

    // The preview of the lab rows under the test code's title; without it
    // "Preview" only checks the columns.
    std::function<void(const QString &testCode)> OnPreview;
    // The lab window a double click opens (default: the program's).
    TForm_Lab1 *LabWindow = nullptr;

    TChemStatusRules &rules() { return rules_; }
    TChemStatusRules::Results resultsStatus() const;
    TChemStatusRules::Tests testKind() const;
    // The checked columns of each check list.
    TChemStatusRules::Choice choice() const;
    // The test chosen in the test grid; empty when none.
    QString chosenTest() const;

    // ---- handlers, callable from tests ------------------------------------------------------
    void FormShow();
    void btnUpdateListClick();
    void Buildlist2();
    void DBGrid2DblClick();
    void btnSaveClick();
    void btnPrintClick();
    void btnExportClick();

    QDateEdit *DateTimePicker1;
    QDateEdit *DateTimePicker2;
    QGroupBox *rgResults;
    QGroupBox *rgGroupAnalyte;
    QTabWidget *PageControl1;
    QWidget *tsTests;
    QWidget *tsFields;
    data::DataSource *dsTests;
    data::DataSource *dsLabs;
    data::DbGrid *DBGrid1;  // the tests (q2_)
    data::DbGrid *DBGrid2;  // the lab rows (q3_)
    QListWidget *CheckListBox_Chem;
    QListWidget *CheckListBox_Labs;
    QListWidget *CheckListBox_Customer;
    QPushButton *btnSave;
    QPlainTextEdit *Memo1;  // hidden: the statement built last
    QLabel *lbcount;
    QPushButton *btnClose;
    QPushButton *btnPrint;
    QPushButton *btnExport;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TdmCombinedReports &reports_;
    TChemStatusRules rules_;
    QButtonGroup *results_;
    QButtonGroup *kinds_;
    int lastPage_ = 0;
    bool listsFilled_ = false;

    QList<QListWidget *> checkLists() const;
    void populateCheckListBox(QListWidget &list, const QString &table);
    void ReadCheckBoxDefaults(QListWidget &list);
    // The row's value of a chosen column; a message naming it when it is not chosen.
    bool requireColumns(const QStringList &names);
    TForm_Lab1 *labWindow() const;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern ui::Global<TfrmChemStatus> frmChemStatus;
