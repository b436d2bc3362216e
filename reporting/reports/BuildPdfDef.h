#pragma once
// "Build Pdf Definition": the stored PDF definitions (table pdf, the lookup
// module's qPDFs_), a definition's form fields and its body and truck mapping
// lines, touched up in the window (line editor, "Delete Line", function tags,
// "Convert to PDF7"), a sample of the form ("Print Sample", opened in the
// desktop's viewer). "Save" stores the edited lines into the definition shown
// (by PdfID). "Define PDF Directory" (TfrmSetPDFDir) asks for the PDF folder
// when the setting PdfDir is empty.
#include "platform/ui/Lazy.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace data {
class DataSource;
class DbGrid;
}  // namespace data
class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class TdmXAppl;
class TdmxLookup;

// The PDF folder, loaded from the setting PdfDir when the definition window is shown.
extern QString pdfdir;

class TfrmSetPDFDir : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSetPDFDir(TdmXAppl &appl, QWidget *parent = nullptr);
    void SpeedButton1Click();

    QLineEdit *edPdfDir;
    QToolButton *SpeedButton1;
    QPushButton *btnOK;
    QPushButton *btnCancel;

private:
    TdmXAppl &appl_;
};

class TfrmBuildPdfDef : public QDialog {
    Q_OBJECT
public:
    TfrmBuildPdfDef(TdmxLookup &lookup, TdmXAppl &appl, QWidget *parent = nullptr);
    ~TfrmBuildPdfDef() override;

    // ---- seams ------------------------------------------------------------------
    // Opens a file in the desktop's viewer (default: os::shellOpen).
    std::function<bool(const QString &file)> OpenFile;
    // The folder of output.pdf and pdfFields.txt; unset: the program's.
    std::function<QString()> ProgramFolder;

    // ---- handlers ---------------------------------------------------------------
    void FormShow();
    void dbgPDFListDblClick();
    void dbgPDFListTitleClick();
    void SpeedButton1Click();
    void lbPdfFieldsClick();
    void lbPdfFieldsDblClick();
    void cbSortClick();
    void lineDblClick();
    void lineClick();
    void btnSaveLineClick();
    void DeleteLine1Click();
    void functionItemClick(QAction *item);
    void ConvertToPDF71Click();
    void lblPdfFormDblClick();
    void btnPrintSampleClick();
    void btnSaveClick();

    // ---- components ---------------------------------------------------------------
    data::DbGrid *dbgPDFList;
    QLabel *lblReportName;  // "PDF Report Name"; its popup holds "Convert to PDF7"
    QLineEdit *edReportName;
    QLineEdit *edState;
    QLineEdit *edCharge;
    QLabel *lbChecked;
    QLabel *lblPdfForm;  // "PDF Form"
    QLineEdit *edFileName;
    QToolButton *SpeedButton1;
    QListWidget *lbPdfFields;
    QCheckBox *cbSort;
    QTabWidget *PageControl1;
    QListWidget *lbBuildList;
    QListWidget *lbTruckList;
    QLineEdit *edBuildPDFText;
    QPushButton *btnSaveLine;
    QPushButton *btnSave;
    QPushButton *btnPrintSample;
    QMenu *PopupMenu1;     // on the two line lists
    QAction *DeleteLine1;
    QAction *Function1;    // the placeholder, hidden once the function items are built
    QMenu *PopupConvert;
    QAction *ConvertToPDF71;

    // The definition shown by the last double click on the grid (null: none).
    QVariant shownId() const { return shownId_; }
    // The allowed values of each listed field, by list text.
    QStringList allowedValues(const QString &listText) const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void emptyWindow();
    bool loadFields(const QString &file);  // false: the error was shown, nothing changed
    QListWidget *shownList() const;
    QString folder() const;

    TdmxLookup &lookup_;
    TdmXAppl &appl_;
    data::DataSource *dsPDFs_;
    bool functionsBuilt_ = false;
    QVariant shownId_;
    QHash<QString, QStringList> values_;  // allowed values by list text
};

extern ui::Global<TfrmBuildPdfDef> frmBuildPdfDef;
