/*
 * Builds the print control dialog: a read-only, multi-select grid over the rows of the
 * TPrintControl rules object (mPrintCtrl through dsmPrintCtrl). Buttons view, print, set up a
 * printer, delete a row, save as PDF or cancel, and a popup menu changes copies, paper source and
 * identification text or saves the grid layout. PrnRptUser and PrnRptEmail are the entry points:
 * they start the rules on a report, then either print silently or show the window modally through
 * showWindow, which runs FormShow, the modal loop and FormClose in that order. The grid's
 * selection and the rules' selection mirror each other, and rules calls that may throw run through
 * guarded. TfrmPrintCtrlPort forwards the program's calls to the frmPrintCtrl instance.
 */
#include "reporting/printing/KTPrintCtrl.h"

#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktUtilForm.h"
#include "platform/data/DataSource.h"
#include "platform/data/Dataset.h"
#include "platform/data/DbGrid.h"
#include "platform/os/Os.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintedReport.h"
#include "reporting/printing/qrPrintCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <memory>

// The program's instance; the destructor clears it only when it points at the window being
// destroyed.
ui::Global<TfrmPrintCtrl> frmPrintCtrl;

namespace {

// Field names of the print control rows. The default layout, rowValue lookups in setup, the
// identification text and the paper source all go by these names.
const QString fPrinter = QStringLiteral("PrintCtrlPrinterName");
const QString fCopies = QStringLiteral("PrintCtrlCopies");
const QString fIdent = QStringLiteral("PrintCtrlDocIdent");
const QString fBin = QStringLiteral("PrintCtrlBin");

// Database and report errors carry their own message text; any other exception gives what()
// decoded in the local 8-bit encoding.
QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const data::DbError *>(&e)) return db->message();
    if (const auto *rpt = dynamic_cast<const report::Error *>(&e)) return rpt->message();
    return QString::fromLocal8Bit(e.what());
}

// Uses the theme icon when the theme has one, otherwise the style's standard pixmap. autoDefault
// is off, so a button that takes focus does not become the dialog's default for Enter.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption, const char *icon,
                        QStyle::StandardPixmap fallback)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    QIcon i = QIcon::fromTheme(QString::fromLatin1(icon));
    if (i.isNull()) i = parent->style()->standardIcon(fallback);
    b->setIcon(i);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TfrmPrintCtrl::TfrmPrintCtrl(TdmXAppl *appl, QWidget *parent)
    : QDialog(parent), CWPrintCtrl(35, 0), rules_(new TPrintControl(appl, this))
{
    setObjectName(QStringLiteral("frmPrintCtrl"));
    setWindowTitle(QStringLiteral("Print Control"));
    dsmPrintCtrl = new data::DataSource(rules_->mPrintCtrl, QStringLiteral("dsmPrintCtrl"), this);

    // Top panel.
    auto *pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    bbnView = makeButton(pnlTop, "bbnView", QStringLiteral("&View"), "document-print-preview",
                         QStyle::SP_FileDialogContentsView);
    bbnPrint = makeButton(pnlTop, "bbnPrint", QStringLiteral("&Print"), "document-print", QStyle::SP_DialogOkButton);
    bbnSetup = makeButton(pnlTop, "bbnSetup", QStringLiteral("&Setup"), "document-properties",
                          QStyle::SP_FileDialogDetailedView);
    cbSig = new QCheckBox(QStringLiteral("Sig on Email"), pnlTop);
    cbSig->setObjectName(QStringLiteral("cbSig"));
    cbSig->setChecked(rules_->SigOnEmail);
    auto *topLayout = new QHBoxLayout(pnlTop);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(bbnView);
    topLayout->addWidget(bbnPrint);
    topLayout->addWidget(bbnSetup);
    topLayout->addSpacing(12);
    topLayout->addWidget(cbSig);
    topLayout->addStretch(1);

    // The grid: several rows can be selected; read-only.
    dbgPrintCtrl = new data::DbGrid(this);
    dbgPrintCtrl->setObjectName(QStringLiteral("dbgPrintCtrl"));
    dbgPrintCtrl->setDataSource(dsmPrintCtrl);
    dbgPrintCtrl->setReadOnly(true);
    dbgPrintCtrl->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPrintCtrl->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dbgPrintCtrl->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPrintCtrl->verticalHeader()->hide();
    dbgPrintCtrl->setContextMenuPolicy(Qt::CustomContextMenu);
    // One column without field: the stored layout builds the others.
    dbgPrintCtrl->columns().set({data::ColumnSpec{}});

    // Bottom panel.
    auto *pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    bbnDelete = makeButton(pnlBottom, "bbnDelete", QStringLiteral("&Delete"), "edit-delete", QStyle::SP_TrashIcon);
    btnSaveAsPDF = makeButton(pnlBottom, "btnSaveAsPDF", QStringLiteral("Save As PDF"), "document-save-as",
                              QStyle::SP_DialogSaveButton);
    bbnCancel = makeButton(pnlBottom, "bbnCancel", QStringLiteral("&Cancel"), "dialog-cancel",
                           QStyle::SP_DialogCancelButton);
    lbSelectedCount = new QLabel(pnlBottom);
    lbSelectedCount->setObjectName(QStringLiteral("lbSelectedCount"));
    lbWin98 = new QLabel(pnlBottom);
    lbWin98->setObjectName(QStringLiteral("lbWin98"));
    auto *bottomLayout = new QHBoxLayout(pnlBottom);
    bottomLayout->setContentsMargins(0, 0, 0, 0);
    bottomLayout->addWidget(bbnDelete);
    bottomLayout->addWidget(btnSaveAsPDF);
    bottomLayout->addSpacing(12);
    bottomLayout->addWidget(lbSelectedCount);
    bottomLayout->addWidget(lbWin98);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(bbnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pnlTop);
    layout->addWidget(dbgPrintCtrl, 1);
    layout->addWidget(pnlBottom);

    // Paper sources, placed over a row when chosen.
    cbBin = new QComboBox(this);
    cbBin->setObjectName(QStringLiteral("cbBin"));
    // A combo index is the bin number: SetBin receives it, and PaperSource1Click reads it back
    // from the row.
    cbBin->addItems(TPrintControl::BinNames());
    cbBin->hide();

    // Popup menu of the grid; its shortcuts work in the whole window.
    pmPrintCtrl = new QMenu(this);
    pmPrintCtrl->setObjectName(QStringLiteral("pmPrintCtrl"));
    // A keyed action is also added to the window with WidgetWithChildrenShortcut, so its key fires
    // while focus is anywhere inside the dialog, not only when the menu is open.
    auto action = [this](const char *name, const QString &text, const QKeySequence &key) {
        auto *a = pmPrintCtrl->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(a);
        }
        return a;
    };
    auto separator = [this](const char *name) {
        QAction *a = pmPrintCtrl->addSeparator();
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    IncreaseCopies1 = action("IncreaseCopies1", QStringLiteral("&Increase Copies"), QKeySequence(Qt::CTRL | Qt::Key_I));
    DecreaseCopies1 = action("DecreaseCopies1", QStringLiteral("&Decrease Copies"), QKeySequence(Qt::CTRL | Qt::Key_D));
    N1 = separator("N1");
    PaperSource1 = action("PaperSource1", QStringLiteral("Paper Source"), {});
    N2 = separator("N2");
    EditIdentificationText1 =
        action("EditIdentificationText1", QStringLiteral("Edit Identification &Text"), QKeySequence(Qt::CTRL | Qt::Key_T));
    N3 = separator("N3");
    SaveDatagrid1 = action("SaveDatagrid1", QStringLiteral("&Save Datagrid"), {});

    resize(440, 320);

    connect(bbnView, &QPushButton::clicked, this, &TfrmPrintCtrl::bbnViewClick);
    connect(bbnPrint, &QPushButton::clicked, this, &TfrmPrintCtrl::bbnPrintClick);
    connect(bbnSetup, &QPushButton::clicked, this, &TfrmPrintCtrl::bbnSetupClick);
    connect(bbnDelete, &QPushButton::clicked, this, &TfrmPrintCtrl::bbnDeleteClick);
    connect(btnSaveAsPDF, &QPushButton::clicked, this, &TfrmPrintCtrl::btnSaveAsPDFClick);
    connect(bbnCancel, &QPushButton::clicked, this, &TfrmPrintCtrl::bbnCancelClick);
    connect(cbSig, &QCheckBox::toggled, this, [this](bool on) { rules_->SigOnEmail = on; });
    connect(IncreaseCopies1, &QAction::triggered, this, &TfrmPrintCtrl::IncreaseCopies1Click);
    connect(DecreaseCopies1, &QAction::triggered, this, &TfrmPrintCtrl::DecreaseCopies1Click);
    connect(PaperSource1, &QAction::triggered, this, &TfrmPrintCtrl::PaperSource1Click);
    connect(EditIdentificationText1, &QAction::triggered, this, &TfrmPrintCtrl::EditIdentificationText1Click);
    connect(SaveDatagrid1, &QAction::triggered, this, &TfrmPrintCtrl::SaveDatagrid1Click);
    // activated fires only on the operator's choice, so setting the current index in
    // PaperSource1Click writes no bin.
    connect(cbBin, &QComboBox::activated, this, &TfrmPrintCtrl::cbBinChange);
    // A double click opens the printer setup for the selection.
    connect(dbgPrintCtrl, &QAbstractItemView::doubleClicked, this, [this] { bbnSetupClick(); });
    connect(dbgPrintCtrl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmPrintCtrl->popup(dbgPrintCtrl->viewport()->mapToGlobal(at)); });
    // The operator's selection is the rules' selection, and the other way round.
    connect(dbgPrintCtrl->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Collects the row numbers of every selected grid row. showSelection blocks these signals,
        // so its own update does not loop back into the rules.
        QList<int> rows;
        for (const QModelIndex &i : dbgPrintCtrl->selectionModel()->selectedRows()) rows << i.row();
        rules_->setSelectedRows(rows);
        DisplaySelectedCount();
    });
    connect(rules_, &TPrintControl::selectionChanged, this, &TfrmPrintCtrl::showSelection);
    // While the window is open, rows another desk changes show at once.
    if (appl)
        connect(appl->tblPrintCtrl_, &data::Dataset::outdated, this, &TfrmPrintCtrl::showStoredRows,
                Qt::QueuedConnection);
    // Each width change is stored through dmXUtilDG together with CWPrintCtrl, but only when that
    // module exists.
    connect(dbgPrintCtrl, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgPrintCtrl, column, width, CWPrintCtrl);
    });
    DisplaySelectedCount();
}

TfrmPrintCtrl::~TfrmPrintCtrl()
{
    // A newer instance already assigned to the global is left alone.
    if (frmPrintCtrl.made() == this) frmPrintCtrl = nullptr;
}

void TfrmPrintCtrl::setConnection(data::Db *)
{
    // A new connection drops the rows the rules hold; the database argument itself is not used
    // here.
    rules_->DropRows();
    DisplaySelectedCount();
}

// data::Abort is a silent cancel that gives false with no message. Any other std::exception is
// shown as an error and also gives false; exceptions not derived from std::exception pass through.
bool TfrmPrintCtrl::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const data::Abort &) {
    } catch (const std::exception &e) {
        ui::seam().message(errorText(e), ui::Seam::Icon::Error);
    }
    return false;
}

// Selects in the grid the rows the rules hold selected.
void TfrmPrintCtrl::showSelection()
{
    const QList<int> rows = rules_->selectedRows();
    QItemSelection selection;
    const QAbstractItemModel *model = dbgPrintCtrl->model();
    // With no columns last is -1 and nothing is selected; rows at or beyond the model's row count
    // are skipped.
    const int last = model->columnCount() - 1;
    for (int row : rows)
        if (row < model->rowCount() && last >= 0) selection.select(model->index(row, 0), model->index(row, last));
    {
        // Blocking keeps the constructor's selectionChanged handler from writing the same rows
        // back into the rules. It also keeps the view from hearing the change, hence the explicit
        // viewport repaint below.
        const QSignalBlocker quiet(dbgPrintCtrl->selectionModel());
        dbgPrintCtrl->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    dbgPrintCtrl->viewport()->update();
    DisplaySelectedCount();
}

void TfrmPrintCtrl::showStoredRows()
{
    // A hidden window skips the refresh. A read failure is only written to the debug output.
    if (!isVisible()) return;
    try {
        rules_->CatchUpRows();
    } catch (const std::exception &e) {
        os::debugOut(QStringLiteral("print control: no fresh read: ") + errorText(e));  // the next read reports it
    }
}

void TfrmPrintCtrl::DisplaySelectedCount()
{
    lbSelectedCount->setText(QString::number(dbgPrintCtrl->selectionModel()->selectedRows().size()));
}

// ---- entry points ----------------------------------------------------------------------

int TfrmPrintCtrl::showWindow()
{
    FormShow();
    const int result = ui::seam().execModal(*this);
    FormClose();
    return result;
}

int TfrmPrintCtrl::PrnRptUser(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                              bool pShowForm)
{
    // Stays NotPrinted when Begin or anything later in the lambda throws.
    int result = NotPrinted;
    guarded([&] {
        rules_->Begin(pReport, pReportName, pUserName);
        // The window is shown when asked, or when PrepareSilent declines. Otherwise the report
        // prints without it, giving Silent on success and NotPrinted otherwise.
        if (pShowForm || !rules_->PrepareSilent()) {
            rules_->PrintCtrlPrep();
            setWindowTitle(rules_->Caption);
            result = showWindow();
            rules_->RememberShown();
        } else {
            result = rules_->PrintSilently() ? Silent : NotPrinted;
        }
    });
    return result;
}

int TfrmPrintCtrl::PrnRptEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                               const QString &pEmailAddresses, const QString &pPDFFileName)
{
    int result = NotPrinted;
    guarded([&] {
        // The e-mail path always shows the window; FormClose afterwards clears the e-mail
        // addresses.
        rules_->BeginEmail(pReport, pReportName, pUserName, pEmailAddresses, pPDFFileName);
        setWindowTitle(rules_->Caption);
        result = showWindow();
    });
    return result;
}

// ---- window events and actions -------------------------------------------------------

void TfrmPrintCtrl::applyLayout()
{
    const QString problem = QStringLiteral("ktPrintCtrl: problem with APPLDG for dbgPrintCtrl");
    if (!dmXUtilDG) {
        ui::seam().message(problem);
        return;
    }
    // ShowDG applies the stored layout. Fewer than two columns means nothing is stored, so the
    // default columns (printer 300, copies 60, ident 200) are set and ShowDG runs again so the
    // store keeps them.
    const bool ok = guarded([this] {
        dmXUtilDG->ShowDG(*dbgPrintCtrl, CWPrintCtrl);
        if (dbgPrintCtrl->columns().count() < 2) {
            // No layout stored yet: the window's own, which the store then keeps.
            dbgPrintCtrl->columns().set({{fPrinter, {}, 300}, {fCopies, {}, 60}, {fIdent, {}, 200}});
            dmXUtilDG->ShowDG(*dbgPrintCtrl, CWPrintCtrl);
        }
    });
    // An exception, or still fewer than two columns, gives the same message; FormShow then stops
    // early.
    if (!ok || dbgPrintCtrl->columns().count() < 2) {
        ui::seam().message(problem);
        return;
    }
    // A title stored as the bare field name shows the column's label.
    for (int i = 0; i < dbgPrintCtrl->columns().count(); ++i) {
        const data::ColumnSpec c = dbgPrintCtrl->columns().at(i);
        // For example a stored title "PrintCtrlCopies" on field PrintCtrlCopies is cleared, so the
        // column's own label shows instead.
        if (!c.fieldName.isEmpty() && c.title.compare(c.fieldName, Qt::CaseInsensitive) == 0)
            dbgPrintCtrl->columns().setTitle(i, QString());
    }
    CWPrintCtrl.resize(35, 0);
    // Column 2 is the identification text. When IdentFlag is set it is shown, the window widens by
    // its stored width, and its menu entry and separator N2 appear; otherwise all three are
    // hidden.
    if (dbgPrintCtrl->columns().count() > 2) {
        const bool flag = rules_->IdentFlag();
        dbgPrintCtrl->columns().setVisible(2, flag);
        if (flag) resize(width() + CWPrintCtrl[2], height());
        EditIdentificationText1->setEnabled(flag);
        EditIdentificationText1->setVisible(flag);
        N2->setVisible(flag);
    }
}

void TfrmPrintCtrl::FormShow()
{
    // Output is set back to paper each time the window opens, before any layout or setup work.
    if (rules_->gQuickRep) rules_->gQuickRep->setOutput(TPrintedReport::OutputKind::Paper);
    raise();
    bbnPrint->setFocus();
    // The layout is applied on the first show; if it still fails, setup loading and selection
    // reset are skipped.
    if (dbgPrintCtrl->columns().count() < 2) {
        applyLayout();
        if (dbgPrintCtrl->columns().count() < 2) return;
    }
    guarded([this] {
        rules_->GetSetup();
        // The paper source entry and its separator appear only when the setup allows printing to a
        // bin.
        PaperSource1->setVisible(rules_->gsPrintToBin);
        N1->setVisible(rules_->gsPrintToBin);
        cbBin->hide();
    });
    // The window opens with nothing selected and focus ends on View.
    dbgPrintCtrl->clearSelection();
    DisplaySelectedCount();
    bbnView->setFocus();
}

void TfrmPrintCtrl::FormClose()
{
    rules_->ClearEmailAddress();
}

void TfrmPrintCtrl::reject()
{
    // Escape and closing the window both come through reject, so each gives Cancelled like the
    // Cancel button.
    done(Cancelled);
}

void TfrmPrintCtrl::bbnCancelClick()
{
    done(Cancelled);
}

void TfrmPrintCtrl::bbnPrintClick()
{
    // Print always ends the dialog, with Printed or NotPrinted as PrintSelected reports.
    const bool printed = rules_->PrintSelected();
    done(printed ? Printed : NotPrinted);
}

void TfrmPrintCtrl::bbnViewClick()
{
    if (rules_->gQuickRep) report::preview(*rules_->gQuickRep);
}

void TfrmPrintCtrl::bbnSetupClick()
{
    const QList<int> rows = rules_->selectedRows();
    QString printer;
    int copies = 1;
    // The setup dialog is preset from the row only when exactly one non-e-mail row is selected.
    // The row's stored printer name is matched against the installed names; otherwise the dialog
    // opens with no printer and one copy.
    if (rows.size() == 1 && !rules_->isEmailRow(rows.first())) {
        QStringList names;
        for (const print::Printer &p : print::printers()) names << p.name;
        printer = TPrintControl::MatchPrinter(names, rules_->rowValue(rows.first(), fPrinter).toString());
        copies = rules_->rowValue(rows.first(), fCopies).toInt();
    }
    std::unique_ptr<TqrPrintCtrl> own;
    // Uses the program's qrPrintCtrl when there is one, else a temporary one that is destroyed on
    // return.
    TqrPrintCtrl *qr = qrPrintCtrl;
    if (!qr) {
        own = std::make_unique<TqrPrintCtrl>();
        qr = own.get();
    }
    // Cancel changes nothing.
    if (!qr->PrinterSetup(printer, copies)) return;
    gsPrinterName = TPrintControl::SpecialTrim(printer);
    // A name left empty by SpecialTrim changes no row.
    if (gsPrinterName.isEmpty()) return;
    guarded([this, copies] { rules_->LocatePrinter(gsPrinterName, copies); });
    DisplaySelectedCount();
}

void TfrmPrintCtrl::bbnDeleteClick()
{
    // Nothing happens without a current row. After the delete, whether or not it succeeded, both
    // the rules' and the grid's selections are cleared.
    if (rules_->currentRow() < 0) return;
    guarded([this] { rules_->DeleteCurrentRow(); });
    rules_->setSelectedRows({});
    dbgPrintCtrl->clearSelection();
    DisplaySelectedCount();
}

void TfrmPrintCtrl::btnSaveAsPDFClick()
{
    if (!rules_->gQuickRep) return;
    QString file = ui::seam().saveFileName(QStringLiteral("Save As"), QCoreApplication::applicationDirPath(),
                                           QStringLiteral("Adobe PDF (*.pdf *.PDF)"));
    if (file.isEmpty()) return;
    // A name without an extension gets ".PDF", so "report" becomes "report.PDF"; a name with any
    // extension is kept as typed.
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".PDF");
    rules_->SaveAsPdf(file);
}

void TfrmPrintCtrl::ModifyCopies(int pIncrement)
{
    // The selection count is refreshed even when the change fails.
    guarded([this, pIncrement] { rules_->ModifyCopies(pIncrement); });
    DisplaySelectedCount();
}

void TfrmPrintCtrl::EditIdentificationText1Click()
{
    const int row = rules_->currentRow();
    if (row < 0) return;
    // The text lives in the member pcIdentificationText, which ShowUtilForm edits; it is written
    // to the row only on Accepted.
    pcIdentificationText = rules_->rowValue(row, fIdent).toString();
    std::unique_ptr<TfrmUtilForm> own;
    TfrmUtilForm *form = frmUtilForm;
    if (!form) {
        own = std::make_unique<TfrmUtilForm>();
        form = own.get();
    }
    if (form->ShowUtilForm(rules_->rowValue(row, fPrinter).toString(), QStringLiteral("Identification Text"),
                           pcIdentificationText) == QDialog::Accepted)
        guarded([this] { rules_->SetIdentificationText(pcIdentificationText); });
    DisplaySelectedCount();
}

void TfrmPrintCtrl::PaperSource1Click()
{
    const int row = rules_->currentRow();
    if (row < 0) return;
    const QRect cell = dbgPrintCtrl->visualRect(dbgPrintCtrl->model()->index(row, 0));
    const QPoint gridTop = dbgPrintCtrl->viewport()->mapTo(this, QPoint(0, 0));
    const QPoint gridLeft = dbgPrintCtrl->mapTo(this, QPoint(0, 0));
    // Places the combo on the current row's line, its right edge 35 pixels inside the grid's right
    // edge. The vertical origin is the viewport, so the header height is counted.
    cbBin->move(gridLeft.x() + dbgPrintCtrl->width() - cbBin->width() - 35, gridTop.y() + cell.top());
    const QVariant bin = rules_->rowValue(row, fBin);
    // A null bin shows no selection (-1).
    cbBin->setCurrentIndex(bin.isNull() ? -1 : bin.toInt());
    cbBin->show();
    cbBin->raise();
    cbBin->setFocus();
}

void TfrmPrintCtrl::cbBinChange(int index)
{
    guarded([this, index] { rules_->SetBin(index); });
    // The combo is hidden after every choice, whether SetBin succeeded or not.
    cbBin->hide();
}

void TfrmPrintCtrl::SaveDatagrid1Click()
{
    // Saving the widths is skipped when dmXUtilDG does not exist.
    if (dmXUtilDG) guarded([this] { dmXUtilDG->SaveGridWidth(objectName(), *dbgPrintCtrl); });
}

// ---- the program's port ------------------------------------------------------------

int TfrmPrintCtrlPort::PrnRptUser(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                                  bool pShowForm)
{
    // Each port call is handed to the global frmPrintCtrl; the port itself keeps no state.
    return frmPrintCtrl->PrnRptUser(pReport, pReportName, pUserName, pShowForm);
}

int TfrmPrintCtrlPort::PrnRptEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                                   const QString &pEmailAddresses, const QString &pPDFFileName)
{
    return frmPrintCtrl->PrnRptEmail(pReport, pReportName, pUserName, pEmailAddresses, pPDFFileName);
}

print::Result TfrmPrintCtrlPort::PrinterResume()
{
    return frmPrintCtrl->PrinterResume();
}

QString TfrmPrintCtrlPort::DocIdent() const
{
    // A window not made yet stands on no output.
    TfrmPrintCtrl *w = frmPrintCtrl.made();
    // An empty ident comes back with no window, with no current record (recNo 0), or when the
    // PrintCtrlDocIdent field is missing.
    if (!w || w->rules().mPrintCtrl->recNo() == 0) return {};
    const data::Field *f = w->rules().mPrintCtrl->findField(QStringLiteral("PrintCtrlDocIdent"));
    return f ? f->asString() : QString();
}
