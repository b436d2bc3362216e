#pragma once
// The report-footer window "Report Footer": the current lab's footer text
// (Labs.LabsRptFootMemo, printed at the foot of its report) above the
// laboratory's library of standard footer paragraphs (table RptFoot). A
// double click on a paragraph appends it to the lab's footer, on a new line;
// the library is edited in the same window. Made for one use, shown
// maximized and modal (Execute), freed afterwards.
//
// Closing the window, however it is closed, saves both the library row and
// the lab row; only "Cance&l" drops the lab's unsaved edits (all of them, not
// only the footer). A save another desk's change refused keeps the window
// open with the typed text, after saying why.
#include <QDialog>

#include <functional>

namespace data {
class DataSource;
class DbGrid;
class FieldBinder;
class QueryDataset;
}  // namespace data
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class TDataModule_Lab1;

class TfrmRptFoot : public QDialog {
    Q_OBJECT
public:
    explicit TfrmRptFoot(TDataModule_Lab1 &lab, QWidget *parent = nullptr);
    ~TfrmRptFoot() override;

    // Makes the window, shows it maximized and modal through ui::seam(), frees it.
    static int Execute(TDataModule_Lab1 &lab);

    // The footer with a paragraph appended: on a line of its own after the text there.
    static QString AppendParagraph(const QString &footer, const QString &paragraph);

    // ---- handlers ---------------------------------------------------------------
    // Once per window (Execute runs it before the window shows).
    void FormShow();
    void dbcgRptFootDblClick();
    void btnLabSaveClick();
    void btnLabCancelClick();
    void btnCloseClick();
    // Posts the library row and the lab row that are being edited; false when
    // one was refused (said through the seam).
    bool FormClose();
    void btnInsertClick();
    void btnSaveChangesClick();
    void btnDeleteRowClick();
    void btnCancelChangesClick();

    // ---- components ----------------------------------------------------------------
    QPlainTextEdit *dbMemoRptFoot;
    QPushButton *btnClose;
    QPushButton *btnLabSave;
    QPushButton *btnLabCancel;
    QSplitter *Splitter1;
    data::DbGrid *dbcgRptFoot;
    QPushButton *btnInsert;
    QPushButton *btnSaveChanges;
    QPushButton *btnDeleteRow;
    QPushButton *btnCancelChanges;
    data::QueryDataset *qRptFoot_;  // RptFoot by RptFootDisplaySeq (empty first), then key (live)
    data::DataSource *dsRptFoot_;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void reject() override;  // Escape: closes as the title bar does

private:
    // Runs an action; a database error is shown and ends it. False after an error.
    bool guarded(const std::function<void()> &action);
    void closeWindow();

    TDataModule_Lab1 &lab_;
    data::FieldBinder *labBinder_;
    bool shown_ = false;
    bool closing_ = false;
};
