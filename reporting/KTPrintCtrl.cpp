/*
 * The print control window lists where a report goes: the printctrl table's rows for one user and
 * one report, copied into the memory dataset mPrintCtrl and shown in a grid, plus at most one
 * pending e-mail row that lives only in memory. PrnRptUser and PrnRptEmail first set the report,
 * its name and the user (gQuickRep, gsReportName, gsUserName), which every later step reads.
 * PrintCtrlPrep then filters the table and rebuilds the rows. Printing runs PrintSelected or
 * PrintAll, then printRows, then PrintIt, which calls printOnPaper or emailPdf. A change to a
 * printer row is written to the table first and then copied into mPrintCtrl; selections survive
 * rebuilds through row keys.
 */
#include "reporting/KTPrintCtrl.h"

#include "core/dmXAppl.h"
#include "core/dmXUtilDG.h"
#include "core/ktUtil.h"
#include "core/ktUtilForm.h"
#include "platform/data/Dataset.h"
#include "platform/data/DataSource.h"
#include "platform/data/Dates.h"
#include "platform/data/DbGrid.h"
#include "platform/data/QueryDataset.h"
#include "platform/os/Os.h"
#include "platform/report/Output.h"
#include "platform/ui/Seam.h"
#include "reporting/ktUtilEmail.h"
#include "reporting/templates/qrPrintCtrl.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QThread>
#include <QVBoxLayout>

#include <memory>
#include <optional>

// Set to false by PrintIt and FormShow, and to the "Sig on Email" box's state by emailPdf.
bool isPDF = false;
// Reset, together with prnIndex, each time SetDefaultPrinter looks up a printer.
bool prnSet = false;
int prnIndex = -1;
// Cleared by the destructor only when it points at the window being destroyed.
TfrmPrintCtrl *frmPrintCtrl = nullptr;

namespace {

// The selection key of the e-mail row, which has no row ID; printer rows are keyed by their row ID
// as text, so the two kinds of key never collide.
const QString kEmailKey = QStringLiteral("email");

// Columns of mPrintCtrl.
const QString fRowID = QStringLiteral("PrintCtrlRowID");
// Apart from IsEmail, the same names also address the printctrl table's columns in rebuildRows,
// setRowValue, LocatePrinter and setFilterOnTable.
const QString fID = QStringLiteral("PrintCtrlID");
const QString fUser = QStringLiteral("PrintCtrlUserName");
const QString fReport = QStringLiteral("PrintCtrlReportName");
const QString fPrinter = QStringLiteral("PrintCtrlPrinterName");
const QString fCopies = QStringLiteral("PrintCtrlCopies");
const QString fIdent = QStringLiteral("PrintCtrlDocIdent");
const QString fBin = QStringLiteral("PrintCtrlBin");
// Exists only in mPrintCtrl: true marks the e-mail row, and rebuildRows never reads it from the
// table.
const QString fIsEmail = QStringLiteral("IsEmail");

// The paper sources with the keyword CUPS gives a printer's paper source of
// that name (its own names for Upper, Lower, Middle, Auto, LargeCapacity and
// Cassette; the others in its lower-case, hyphenated form). First is Upper and
// Last is Cassette, as on the system the names come from.
struct Bin {
    // The name shown in cbBin; the entry's position in kBins is the number stored in PrintCtrlBin.
    const char *name;
    // Passed to the print job as its media source.
    const char *source;
};
// Index order is the stored meaning: a row with bin 2 prints from "bottom" (Lower), and 0 and 1
// both print from "top". Reordering or inserting entries changes what every stored bin number
// means. Valid numbers are 0 to 13.
constexpr Bin kBins[] = {
    {"First", "top"},          {"Upper", "top"},
    {"Lower", "bottom"},       {"Middle", "middle"},
    {"Manual", "manual"},      {"Envelope", "envelope"},
    {"EnvManual", "env-manual"}, {"Auto", "auto"},
    {"Tractor", "tractor"},    {"SmallFormat", "small-format"},
    {"LargeFormat", "large-format"}, {"LargeCapacity", "large-capacity"},
    {"Cassette", "main"},      {"Last", "main"},
};

// The message of a database or report error, otherwise what(), read in the local 8-bit encoding.
QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const data::DbError *>(&e)) return db->message();
    if (const auto *rpt = dynamic_cast<const report::Error *>(&e)) return rpt->message();
    return QString::fromLocal8Bit(e.what());
}

// Takes the icon from the desktop theme by name, or the style's standard icon when the theme has
// none. Turning autoDefault off keeps a focused button from becoming the dialog's default for
// Enter.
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

// A name with nothing but dots would name a folder, not a file.
bool usableFileName(const QString &name)
{
    // An empty name fails as well, because the loop never runs: "" and "..." are unusable, "a.pdf"
    // is usable.
    for (const QChar c : name)
        if (c != QLatin1Char('.')) return true;
    return false;
}

// Creates folder/name, or name_2, name_3, ... when it exists; the file is
// made empty so that no other writer takes the name. Empty on failure.
QString claimFile(const QString &folder, const QString &name, QString *error)
{
    // Splitting the name into base and suffix builds the numbered names: "rep.pdf" gives
    // rep_2.pdf, rep_3.pdf; "a.b.pdf" gives a.b_2.pdf; "rep" gives rep_2. At most 9999 names are
    // tried.
    const QFileInfo fi(name);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix);
        const QString path = QDir(folder).absoluteFilePath(candidate);
        QFile f(path);
        // NewOnly fails when the file already exists, so a success means this call created it. The
        // empty file stays behind when f closes at the end of the pass.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        // The open failed although no file is there, so the reason is not a taken name (e.g. no
        // write permission), and trying more numbers would not help.
        if (!f.exists()) {
            *error = QStringLiteral("Could not create %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
            return {};
        }
    }
    *error = QStringLiteral("Too many files named %1 in %2").arg(name, QDir::toNativeSeparators(folder));
    return {};
}

// A PDF of the report through the e-mail module's export settings.
print::Result writePdf(TReportTemplate &rpt, const QString &path)
{
    // Sets the report's layout for this output: true here, false in printOnPaper before paper
    // printing.
    TfrmUtilEmail::PlainPaperLayout(&rpt, true);
    QString target = path;
    // When the e-mail module exists, it opens its PDF export on the path, and the book is written
    // to the file name that export holds, which may differ from path. Without the module, the PDF
    // goes straight to path.
    if (frmUtilEmail) {
        frmUtilEmail->OpenPDF(path, rpt.title, -10, -20);
        target = frmUtilEmail->PDFFilt->FileName;
    }
    report::PdfBook book(target, rpt.title);
    print::Result r = book.add(rpt);
    // The book is finished only after a successful add, so the result is the first failure. The
    // export is closed in every case.
    if (r) r = book.finish();
    if (frmUtilEmail) frmUtilEmail->ClosePDF();
    return r;
}

}  // namespace

// One row's values as they move between the table and mPrintCtrl. The e-mail row leaves rowId, id,
// user and report empty and has email set.
struct TfrmPrintCtrl::RowValues {
    QVariant rowId, id, user, report, printer, copies, ident, bin;
    bool email = false;
};

// ---- window --------------------------------------------------------------------------

TfrmPrintCtrl::TfrmPrintCtrl(QWidget *parent) : QDialog(parent), CWPrintCtrl(35, 0)
{
    // CWPrintCtrl starts with 35 entries of 0; dmXUtilDG reads and writes the grid's column widths
    // through it. mPrintCtrl is opened before any row is appended, and the grid reads it through
    // dsmPrintCtrl.
    setObjectName(QStringLiteral("frmPrintCtrl"));
    setWindowTitle(QStringLiteral("Print Control"));

    mPrintCtrl = new data::MemDataset(this);
    mPrintCtrl->setObjectName(QStringLiteral("mPrintCtrl"));
    // Adds a column to mPrintCtrl; the visible flag marks whether the grid may show it, and only
    // the row ID and the e-mail flag are hidden.
    auto field = [this](const QString &name, data::ColType type, int size, const QString &label, bool visible) {
        data::Field &f = mPrintCtrl->addField({name, type, size});
        f.displayLabel = label;
        f.visible = visible;
    };
    field(fRowID, data::ColType::BigInt, 0, QStringLiteral("Row"), false);
    field(fID, data::ColType::Integer, 0, QStringLiteral("ID"), true);
    field(fUser, data::ColType::Text, 0, QStringLiteral("User"), true);
    field(fReport, data::ColType::Text, 0, QStringLiteral("Report"), true);
    field(fPrinter, data::ColType::Text, 0, QStringLiteral("Printer"), true);
    field(fCopies, data::ColType::Integer, 0, QStringLiteral("Copies"), true);
    // The identification text is limited to 50 characters in mPrintCtrl.
    field(fIdent, data::ColType::Text, 50, QStringLiteral("Identification Text"), true);
    field(fBin, data::ColType::Integer, 0, QStringLiteral("Paper Source"), true);
    field(fIsEmail, data::ColType::Boolean, 0, QStringLiteral("Email"), false);
    mPrintCtrl->open();
    dsmPrintCtrl = new data::DataSource(mPrintCtrl, QStringLiteral("dsmPrintCtrl"), this);

    // Top panel.
    auto *pnlTop = new QWidget(this);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    bbnView = makeButton(pnlTop, "bbnView", QStringLiteral("&View"), "document-print-preview",
                         QStyle::SP_FileDialogContentsView);
    bbnPrint = makeButton(pnlTop, "bbnPrint", QStringLiteral("&Print"), "document-print", QStyle::SP_DialogOkButton);
    bbnSetup = makeButton(pnlTop, "bbnSetup", QStringLiteral("&Setup"), "document-properties",
                          QStyle::SP_FileDialogDetailedView);
    // Checked by default. emailPdf copies its state into isPDF before each e-mail send.
    cbSig = new QCheckBox(QStringLiteral("Sig on Email"), pnlTop);
    cbSig->setObjectName(QStringLiteral("cbSig"));
    cbSig->setChecked(true);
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
    // Until applyLayout loads the stored layout, the grid has a single column without a field.
    // FormShow and applyLayout read "fewer than 2 columns" as "no layout yet".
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
    // The items follow kBins, so the combo's index is the bin number stored in a row.
    cbBin->setObjectName(QStringLiteral("cbBin"));
    cbBin->addItems(BinNames());
    cbBin->hide();

    // Popup menu of the grid; its shortcuts work in the whole window.
    pmPrintCtrl = new QMenu(this);
    // Actions with a shortcut are also added to the window itself. WidgetWithChildrenShortcut
    // makes Ctrl+I, Ctrl+D and Ctrl+T work wherever focus is inside the window, not only while the
    // menu is open.
    pmPrintCtrl->setObjectName(QStringLiteral("pmPrintCtrl"));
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
    connect(IncreaseCopies1, &QAction::triggered, this, &TfrmPrintCtrl::IncreaseCopies1Click);
    connect(DecreaseCopies1, &QAction::triggered, this, &TfrmPrintCtrl::DecreaseCopies1Click);
    connect(PaperSource1, &QAction::triggered, this, &TfrmPrintCtrl::PaperSource1Click);
    connect(EditIdentificationText1, &QAction::triggered, this, &TfrmPrintCtrl::EditIdentificationText1Click);
    connect(SaveDatagrid1, &QAction::triggered, this, &TfrmPrintCtrl::SaveDatagrid1Click);
    // activated fires only on the user's choice, so PaperSource1Click setting the current index to
    // the row's bin writes nothing.
    connect(cbBin, &QComboBox::activated, this, &TfrmPrintCtrl::cbBinChange);
    // A double-click on a row opens the printer setup, just as the Setup button does.
    connect(dbgPrintCtrl, &QAbstractItemView::doubleClicked, this, [this] { bbnSetupClick(); });
    connect(dbgPrintCtrl, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { pmPrintCtrl->popup(dbgPrintCtrl->viewport()->mapToGlobal(at)); });
    connect(dbgPrintCtrl->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { DisplaySelectedCount(); });
    // A column the user resizes reaches the layout store with CWPrintCtrl, but only when the
    // layout module exists.
    connect(dbgPrintCtrl, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgPrintCtrl, column, width, CWPrintCtrl);
    });
    // Starts the count label at 0.
    DisplaySelectedCount();
}

TfrmPrintCtrl::~TfrmPrintCtrl()
{
    if (frmPrintCtrl == this) frmPrintCtrl = nullptr;
}

// The db is ignored because the table comes from dmXAppl through table(). A new connection
// therefore only drops the pending addresses, the PDF name and the rows held in memory.
void TfrmPrintCtrl::setConnection(data::Db *)
{
    pcEmailAddresses.clear();
    pcPDFFileName.clear();
    mPrintCtrl->emptyTable();
    DisplaySelectedCount();
}

// Throws a DbError when dmXAppl does not exist; callers wrapped in guarded see it as a message.
data::TableDataset &TfrmPrintCtrl::table() const
{
    if (!dmXAppl)
        throw data::DbError(data::ErrorKind::Other, QStringLiteral("The application data module is not created."));
    return *dmXAppl->tblPrintCtrl_;
}

// Returns true only when the action ran to its end. data::Abort ends it without a message, any
// other std::exception is shown, and exceptions outside std::exception pass through.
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

// The setting ApplZPrintCtrlDocIdentFlag, "FALSE" when unset, trimmed and read as a truth value.
// When true, each setup adds its own row even for a printer already listed, and the identification
// text column is shown.
bool TfrmPrintCtrl::identFlag()
{
    return data::textIsTrue(
        dmXAppl->ApplVarWithDefault(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), QStringLiteral("FALSE")).trimmed());
}

// ---- rules -----------------------------------------------------------------------------

QString TfrmPrintCtrl::SpecialTrim(const QString &sName)
{
    // Keeps the name up to and including its first ")": "HP (Room 2) old" becomes "HP (Room 2)". A
    // name without ")" is unchanged.
    const qsizetype close = sName.indexOf(QLatin1Char(')'));
    return close < 0 ? sName : sName.left(close + 1);
}

QString TfrmPrintCtrl::Cleanse(const QString &rFileName)
{
    // Trims, lowers the case and removes the characters not allowed in file names, keeping spaces:
    // "Lab: A/B.pdf" becomes "lab ab.pdf".
    QString s = rFileName.trimmed().toLower();
    for (const QChar c : {u'|', u'"', u':', u'\\', u'<', u'>', u'/', u'*', u'?'}) s.remove(c);
    return s;
}

// The hint, the report name and the time run together, for example "Smith " + "Invoice" + time +
// ".pdf", which gives "smith_invoice" plus the cleansed time and ".pdf". Any ":" in the formatted
// time is removed by Cleanse.
QString TfrmPrintCtrl::GeneratedPdfName(const QString &hint, const QString &reportName, const QDateTime &at)
{
    return Cleanse(hint + reportName + data::formatDateTime(at) + QStringLiteral(".pdf"))
        .replace(QLatin1Char(' '), QLatin1Char('_'));
}

QStringList TfrmPrintCtrl::SplitCommaText(const QString &text)
{
    QStringList items;
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && text[i] <= QLatin1Char(' ')) ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        // A quote left open takes the rest of the text as the item.
        if (text[i] == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text[i] == QLatin1Char('"')) {
                    if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] > QLatin1Char(' ') && text[i] != QLatin1Char(',')) item += text[i++];
        }
        if (!item.isEmpty()) items << item;
        skipBlanks();
        // At most one comma is taken between items; a following comma yields an empty item, which
        // is dropped.
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

// Built once, on the first call, from kBins in its order.
const QStringList &TfrmPrintCtrl::BinNames()
{
    static const QStringList names = [] {
        QStringList l;
        for (const Bin &b : kBins) l << QString::fromLatin1(b.name);
        return l;
    }();
    return names;
}

QString TfrmPrintCtrl::BinMediaSource(int bin)
{
    // A number outside 0 to 13, negative included, gives an empty source.
    if (bin < 0 || bin >= int(std::size(kBins))) return {};
    return QString::fromLatin1(kBins[bin].source);
}

// PDFs for e-mail go to sent_pdf under the program's data folder.
QString TfrmPrintCtrl::SentPdfFolder()
{
    return QDir(os::dataDir()).absoluteFilePath(QStringLiteral("sent_pdf"));
}

// ---- rows ------------------------------------------------------------------------------

QVariant TfrmPrintCtrl::rowValue(int row, const QString &field) const
{
    // Reads by 0-based row index without moving the cursor. mPrintCtrl's recNo counts from 1 and
    // is 0 when there is no current row, hence the row + 1 and recNo() - 1 throughout.
    return mPrintCtrl->valueAt(row, mPrintCtrl->fieldByName(field).index());
}

bool TfrmPrintCtrl::isEmailRow(int row) const
{
    // False for printer rows, which appendRow always posts with email false.
    return rowValue(row, fIsEmail).toBool();
}

QString TfrmPrintCtrl::rowKey(int row) const
{
    return isEmailRow(row) ? kEmailKey : rowValue(row, fRowID).toString();
}

// Sorted ascending, so rows print top to bottom whatever order they were clicked in.
QList<int> TfrmPrintCtrl::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex &i : dbgPrintCtrl->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

QStringList TfrmPrintCtrl::selectionKeys() const
{
    QStringList keys;
    for (int row : selectedRows()) keys << rowKey(row);
    return keys;
}

// Replaces the grid's selection with whole rows whose key is listed. An empty list, or a grid with
// no columns, clears the selection. Callers capture keys before they change mPrintCtrl and restore
// them afterwards.
void TfrmPrintCtrl::selectKeys(const QStringList &keys)
{
    QItemSelection selection;
    const QAbstractItemModel *model = dbgPrintCtrl->model();
    const int last = model->columnCount() - 1;
    for (int row = 0; row < mPrintCtrl->recordCount() && last >= 0; ++row)
        if (keys.contains(rowKey(row))) selection.select(model->index(row, 0), model->index(row, last));
    dbgPrintCtrl->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    DisplaySelectedCount();
}

// Appends and posts in one step; the new row becomes current.
void TfrmPrintCtrl::appendRow(const RowValues &v)
{
    mPrintCtrl->append();
    (*mPrintCtrl)[fRowID].setValue(v.rowId);
    (*mPrintCtrl)[fID].setValue(v.id);
    (*mPrintCtrl)[fUser].setValue(v.user);
    (*mPrintCtrl)[fReport].setValue(v.report);
    (*mPrintCtrl)[fPrinter].setValue(v.printer);
    (*mPrintCtrl)[fCopies].setValue(v.copies);
    (*mPrintCtrl)[fIdent].setValue(v.ident);
    (*mPrintCtrl)[fBin].setValue(v.bin);
    (*mPrintCtrl)[fIsEmail].setValue(v.email);
    mPrintCtrl->post();
}

// Copies the filtered printctrl rows into mPrintCtrl, keeping a pending e-mail
// row at the end, the current row and (when asked) the selection.
void TfrmPrintCtrl::rebuildRows(bool keepSelection)
{
    // Captured before the table is emptied; without keepSelection the final selectKeys clears the
    // selection.
    const QStringList keys = keepSelection ? selectionKeys() : QStringList();
    const QString current = mPrintCtrl->recNo() > 0 ? rowKey(mPrintCtrl->recNo() - 1) : QString();
    std::optional<RowValues> email;
    // The e-mail row is not in the table, so its values are saved here and appended again after
    // the printer rows. If several such rows existed, the last one would be kept.
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row) {
        if (!isEmailRow(row)) continue;
        RowValues v;
        v.printer = rowValue(row, fPrinter);
        v.copies = rowValue(row, fCopies);
        v.ident = rowValue(row, fIdent);
        v.bin = rowValue(row, fBin);
        v.email = true;
        email = v;
    }

    // Fetched before disableControls, so a missing data module throws while the grid's controls
    // are still on.
    data::TableDataset &t = table();
    // The grid is not refreshed for every appended row. The catch turns the controls back on
    // before rethrowing, so a failure never leaves them off.
    mPrintCtrl->disableControls();
    try {
        mPrintCtrl->emptyTable();
        auto col = [&t](const QString &name) { return t.fieldByName(name).index(); };
        const int cRow = col(fRowID), cID = col(fID), cUser = col(fUser), cReport = col(fReport),
                  cPrinter = col(fPrinter), cCopies = col(fCopies), cIdent = col(fIdent), cBin = col(fBin);
        // An inactive table contributes no rows; only the e-mail row, if any, comes back.
        for (int r = 0; t.active() && r < t.recordCount(); ++r) {
            RowValues v;
            v.rowId = t.valueAt(r, cRow);
            v.id = t.valueAt(r, cID);
            v.user = t.valueAt(r, cUser);
            v.report = t.valueAt(r, cReport);
            v.printer = t.valueAt(r, cPrinter);
            v.copies = t.valueAt(r, cCopies);
            v.ident = t.valueAt(r, cIdent);
            v.bin = t.valueAt(r, cBin);
            appendRow(v);
        }
        if (email) appendRow(*email);
    } catch (...) {
        mPrintCtrl->enableControls();
        throw;
    }
    mPrintCtrl->enableControls();
    // The row that was current before becomes current again. When it is gone, or there was none,
    // the first row is taken.
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row)
        if (rowKey(row) == current) {
            mPrintCtrl->setRecNo(row + 1);
            break;
        }
    if (mPrintCtrl->recNo() == 0 && !mPrintCtrl->isEmpty()) mPrintCtrl->first();
    selectKeys(keys);
}

// Checks that the table is active, then returns false when no row with this row ID is present any
// more, for example after another user deleted it.
bool TfrmPrintCtrl::moveTableTo(const QVariant &rowId)
{
    data::TableDataset &t = table();
    ktuCheckActive(t);
    return t.locate(fRowID, rowId);
}

// Puts mPrintCtrl (and printctrl, for a printer row) on the row.
bool TfrmPrintCtrl::moveToRow(int row)
{
    // Out-of-range rows return false and change nothing. The e-mail row has no table record, so
    // only mPrintCtrl moves.
    if (row < 0 || row >= mPrintCtrl->recordCount()) return false;
    mPrintCtrl->setRecNo(row + 1);
    if (isEmailRow(row)) return true;
    return moveTableTo(rowValue(row, fRowID));
}

// Writes a value into the row: into printctrl first (a printer row), then into mPrintCtrl.
void TfrmPrintCtrl::setRowValue(int row, const QString &field, const QVariant &value)
{
    // The selection is saved first because editing mPrintCtrl below is followed by selectKeys.
    const QStringList keys = selectionKeys();
    if (!isEmailRow(row)) {
        // A failed locate stops before mPrintCtrl changes, so the grid never shows a value the
        // table does not hold.
        if (!moveTableTo(rowValue(row, fRowID)))
            throw data::DbError(data::ErrorKind::Changed,
                                QStringLiteral("The printer row was changed or deleted by another user."));
        data::TableDataset &t = table();
        t.edit();
        try {
            t[field].setValue(value);
            t.post();
        } catch (...) {
            // Cancel keeps the table from being left in edit mode after a failed write; the error
            // then reaches the caller.
            t.cancel();
            throw;
        }
    }
    // Written to mPrintCtrl only after the table's post succeeded; the e-mail row exists only
    // here.
    mPrintCtrl->setRecNo(row + 1);
    mPrintCtrl->edit();
    (*mPrintCtrl)[field].setValue(value);
    mPrintCtrl->post();
    selectKeys(keys);
}

// The printer column holds the shown text ("Email: ..."), with 1 copy and no bin; the row goes to
// the end.
void TfrmPrintCtrl::addEmailRow(const QString &name)
{
    const QStringList keys = selectionKeys();
    RowValues v;
    v.printer = name;
    v.copies = 1;
    v.email = true;
    appendRow(v);
    selectKeys(keys);
}

// ---- preparation -----------------------------------------------------------------------

void TfrmPrintCtrl::setFilterOnTable()
{
    // User and report are copied into the filter when it is set, so later changes to gsUserName or
    // gsReportName take effect only at the next call. Both comparisons are exact and
    // case-sensitive.
    data::TableDataset &t = table();
    const QString user = gsUserName, reportName = gsReportName;
    t.setFilter([user, reportName](data::Dataset &d) {
        return d[fUser].asString() == user && d[fReport].asString() == reportName;
    });
    t.setFiltered(true);
}

// Cuts the name to the stored width of the PrintCtrlUserName column, so the filter compares with
// what the table holds: with width 20, a 25-character name keeps its first 20. Without a
// connection, a known column or a positive width, the name is unchanged.
QString TfrmPrintCtrl::userKey(const QString &userName) const
{
    data::TableDataset &t = table();
    if (!t.db()) return userName;
    const data::ColumnInfo *column = t.db()->table(t.tableName()).column(fUser);
    return column && column->width > 0 ? userName.left(column->width) : userName;
}

// Fills empty names (the report's title, the system user name), then shortens the user to the
// column width before the table is checked and the default printer is read.
void TfrmPrintCtrl::PrintCtrlPrep()
{
    if (gsReportName.isEmpty() && gQuickRep) gsReportName = gQuickRep->ReportTitle();
    if (gsUserName.isEmpty()) ktuGetWindowsUserName(gsUserName);
    gsUserName = userKey(gsUserName);
    data::TableDataset &t = table();
    ktuCheckActive(t);
    {
        ui::BusyCursor busy;
        gsDefaultPrinter = print::defaultPrinter();
    }
    setFilterOnTable();

    // A new preparation forgets the pending e-mail and the selection.
    pcEmailAddresses.clear();
    pcPDFFileName.clear();
    mPrintCtrl->emptyTable();
    rebuildRows(false);
    // At this point only table rows are left, so an empty dataset means this user has no printer
    // for this report. The default printer is then added with 1 copy.
    if (mPrintCtrl->isEmpty() && !gsDefaultPrinter.isEmpty()) LocatePrinter(gsDefaultPrinter, 1);

    setWindowTitle(gsReportName);
    // Only reports marked as paginated are prepared here to count pages; 0 pages keeps the bare
    // title. A report error is shown, and any other error reaches the caller's guarded.
    if (gQuickRep && gQuickRep->HelpKeyword == QLatin1String(TReportTemplate::kUtilizesPagination)) {
        ui::BusyCursor busy;
        try {
            gQuickRep->prepare();
            const int pages = gQuickRep->pageCount();
            if (pages == 1) setWindowTitle(gQuickRep->ReportTitle() + QStringLiteral(" (1 page)"));
            else if (pages > 1) setWindowTitle(gQuickRep->ReportTitle() + QStringLiteral(" (%1 pages)").arg(pages));
        } catch (const report::Error &e) {
            ui::seam().message(e.message(), ui::Seam::Icon::Error);
        }
    }
}

void TfrmPrintCtrl::LocatePrinter(const QString &sPrinterName, int iCopies)
{
    // Without identification texts, a printer is listed once per user and report. Choosing it
    // again only updates its copies.
    if (!identFlag()) {
        // The printer's row has its name (any case); a row whose name merely
        // begins with it belongs to another printer.
        int found = -1;
        // The match is on the whole name, ignoring case, and skips the e-mail row.
        for (int row = 0; row < mPrintCtrl->recordCount() && found < 0; ++row)
            if (!isEmailRow(row) && rowValue(row, fPrinter).toString().compare(sPrinterName, Qt::CaseInsensitive) == 0)
                found = row;
        if (found >= 0) {
            // A null copies value is also rewritten, even when toInt() would already read it as
            // the requested number.
            if (rowValue(found, fCopies).toInt() != iCopies || rowValue(found, fCopies).isNull())
                setRowValue(found, fCopies, iCopies);
            mPrintCtrl->setRecNo(found + 1);
            return;
        }
    }

    data::TableDataset &t = table();
    ktuCheckActive(t);
    // The new row takes the next key of the PrintCtrlID counter. Bin and identification text stay
    // empty.
    const int id = dmXAppl->NextKey(QStringLiteral("PrintCtrlID"));
    t.append();
    try {
        t[fID].setValue(id);
        t[fUser].setValue(gsUserName);
        t[fReport].setValue(gsReportName);
        t[fPrinter].setValue(SpecialTrim(sPrinterName));
        t[fCopies].setValue(iCopies);
        t.post();
    } catch (...) {
        t.cancel();
        throw;
    }
    // The row ID is read back after post. The rows are then rebuilt with the selection kept, and
    // the new row is made current by that ID.
    const QVariant newRow = t[fRowID].value();
    rebuildRows(true);
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row)
        if (!isEmailRow(row) && rowValue(row, fRowID) == newRow) mPrintCtrl->setRecNo(row + 1);
}

// ---- entry points ----------------------------------------------------------------------

int TfrmPrintCtrl::showWindow()
{
    // FormShow prepares the grid before the modal run, and FormClose afterwards removes the e-mail
    // row, so an e-mail row lasts for one showing only.
    FormShow();
    const int result = ui::seam().execModal(*this);
    FormClose();
    return result;
}

// An empty report name falls back to the report's title. Any error caught by guarded leaves the
// result at NotPrinted.
int TfrmPrintCtrl::PrnRptUser(TReportTemplate &pReport, const QString &pReportName, const QString &pUserName,
                              bool pShowForm)
{
    gQuickRep = &pReport;
    gsReportName = pReportName.isEmpty() ? pReport.ReportTitle() : pReportName;
    gsUserName = pUserName;
    int result = NotPrinted;
    guarded([&] {
        if (gsUserName.isEmpty()) ktuGetWindowsUserName(gsUserName);
        gsUserName = userKey(gsUserName);
        if (pShowForm) {
            PrintCtrlPrep();
            result = showWindow();
        } else {
            QThread::msleep(10);
            result = PrintSelected() ? Silent : NotPrinted;
        }
    });
    return result;
}

// The report name is stored as given; PrintCtrlPrep fills it from the report's title when it is
// empty.
int TfrmPrintCtrl::PrnRptEmail(TReportTemplate &pReport, const QString &pReportName, const QString &pUserName,
                               const QString &pEmailAddresses, const QString &pPDFFileName)
{
    gQuickRep = &pReport;
    gsReportName = pReportName;
    gsUserName = pUserName;
    int result = NotPrinted;
    guarded([&] {
        PrintCtrlPrep();
        // Cleansed and with spaces turned to underscores before the name is checked.
        pcPDFFileName = Cleanse(pPDFFileName).replace(QLatin1Char(' '), QLatin1Char('_'));
        // Comma text; an item holding several addresses joined by ";" counts as those.
        pcEmailAddresses.clear();
        for (const QString &item : SplitCommaText(pEmailAddresses))
            for (const QString &address : item.split(QLatin1Char(';'), Qt::SkipEmptyParts))
                if (!address.trimmed().isEmpty()) pcEmailAddresses << address.trimmed();
        QString row = QStringLiteral("Email: ") + pcEmailAddresses.value(0);
        if (pcEmailAddresses.size() > 1) row += QStringLiteral(",...");
        addEmailRow(row);
        // An empty or all-dot name is replaced by a generated one, built from the report's hint
        // and the name passed in.
        if (!usableFileName(pcPDFFileName))
            pcPDFFileName = GeneratedPdfName(pReport.Hint, pReportName, QDateTime::currentDateTime());
        result = showWindow();
    });
    return result;
}

// Pauses the system default printer's queue, not a row's printer. Failure is shown and also
// returned; PrinterResume below does the same for resuming.
print::Result TfrmPrintCtrl::PrinterPause()
{
    const QString printer = print::defaultPrinter();
    const print::Result r = printer.isEmpty() ? print::Result{false, QStringLiteral("There is no default printer.")}
                                              : print::pauseQueue(printer);
    if (!r) ui::seam().message(r.error, ui::Seam::Icon::Error);
    return r;
}

print::Result TfrmPrintCtrl::PrinterResume()
{
    const QString printer = print::defaultPrinter();
    const print::Result r = printer.isEmpty() ? print::Result{false, QStringLiteral("There is no default printer.")}
                                              : print::resumeQueue(printer);
    if (!r) ui::seam().message(r.error, ui::Seam::Icon::Error);
    return r;
}

// ---- printing --------------------------------------------------------------------------

void TfrmPrintCtrl::fail(const QString &code, const QString &logText, const QString &shown)
{
    // A failing log write goes only to the debug output, so logging never throws into printing or
    // hides the message. An empty shown text means log only.
    if (dmXAppl) {
        try {
            dmXAppl->WriteErrLog(code, logText);
        } catch (const std::exception &e) {
            os::debugOut(QStringLiteral("errlog: ") + errorText(e));
        }
    }
    if (!shown.isEmpty()) ui::seam().message(shown, ui::Seam::Icon::Warning);
}

bool TfrmPrintCtrl::PrintSelected()
{
    // The table goes to browse mode before printing; a failure is shown and printing still goes
    // on.
    if (dmXAppl && table().active()) guarded([this] { table().checkBrowseMode(); });
    const QList<int> rows = selectedRows();
    // No selection means every row with copies.
    if (rows.isEmpty()) return PrintAll();
    bool failed = false;
    const int printed = printRows(rows, QStringLiteral("PrintSelected"), failed);
    // Failures were already shown row by row, so this message appears only when nothing went out
    // and nothing failed. The result is true only when at least one row went out and none failed.
    if (printed == 0 && !failed) ui::seam().message(QStringLiteral("Nothing printed. (PCTL002)"));
    return printed > 0 && !failed;
}

bool TfrmPrintCtrl::PrintAll()
{
    // An empty grid is reported with PCTL001. Rows with 0 copies are left out; the e-mail row has
    // 1 copy, so it is included.
    const int n = mPrintCtrl->recordCount();
    if (n == 0) {
        ui::seam().message(QStringLiteral("No printers showing. (PCTL001)"));
        return false;
    }
    QList<int> rows;
    for (int row = 0; row < n; ++row)
        if (rowValue(row, fCopies).toInt() > 0) rows << row;
    bool failed = false;
    const int printed = printRows(rows, QStringLiteral("PrintAll"), failed);
    if (printed == 0 && !failed) ui::seam().message(QStringLiteral("Nothing printed. (PCTL002)"));
    return printed > 0 && !failed;
}

// Prints the rows one by one; a failing row is shown and logged and the
// others still print. Returns the number of rows that went out.
int TfrmPrintCtrl::printRows(const QList<int> &rows, const QString &where, bool &failed)
{
    // Each row is made current in mPrintCtrl and, for a printer row, in the table before it
    // prints. An exception from one row is logged as PCTRL001, counted as a failure, and the loop
    // goes on with the next row.
    int printed = 0;
    for (int row : rows) {
        const QString printer = rowValue(row, fPrinter).toString();
        try {
            moveToRow(row);
            switch (PrintIt(printer, rowValue(row, fCopies).toInt(), rowValue(row, fBin), isEmailRow(row))) {
            case Outcome::Done: ++printed; break;
            case Outcome::Failed: failed = true; break;
            case Outcome::Skipped: break;
            }
        } catch (const std::exception &e) {
            failed = true;
            fail(QStringLiteral("PCTRL001"), QStringLiteral("Exception in TfrmPrintCtrl.%1: %2").arg(where, errorText(e)),
                 QStringLiteral("The report was not printed on \"%1\": %2").arg(printer, errorText(e)));
        }
    }
    return printed;
}

// isPDF is reset for every row. A selected row with 0 or fewer copies is skipped and counts
// neither as printed nor as failed. An e-mail row ignores printer, copies and bin.
TfrmPrintCtrl::Outcome TfrmPrintCtrl::PrintIt(const QString &pPrinterName, int pCopies, const QVariant &pBin,
                                              bool email)
{
    isPDF = false;
    if (pCopies <= 0) return Outcome::Skipped;
    if (!gQuickRep) {
        fail(QStringLiteral("PCTRL001"), QStringLiteral("Exception in TfrmPrintCtrl.PrintIt: no report"),
             QStringLiteral("There is no report to print."));
        return Outcome::Failed;
    }
    return email ? emailPdf() : printOnPaper(pPrinterName, pCopies, pBin);
}

// The error text is cleared first. An empty name returns at once without listing printers;
// otherwise a listing problem is left in error.
QString TfrmPrintCtrl::findQueue(const QString &name, QString *error) const
{
    if (error) error->clear();
    if (name.isEmpty()) return {};
    QStringList names;
    for (const print::Printer &p : print::printers(error)) names << p.name;
    return MatchPrinter(names, name);
}

// An exact match wins; otherwise the first installed name that contains the name, case-sensitive.
// With "Office HP" and "HP" installed, "HP" gives "HP" and "Office" gives "Office HP".
QString TfrmPrintCtrl::MatchPrinter(const QStringList &installed, const QString &name)
{
    if (name.isEmpty()) return {};
    if (installed.contains(name, Qt::CaseSensitive)) return name;
    for (const QString &p : installed)
        if (p.contains(name, Qt::CaseSensitive)) return p;
    return {};
}

// Only looks up the queue: gsPrintQueue gets the match, printerListError_ any listing error, and
// the result tells whether a queue was found.
bool TfrmPrintCtrl::SetDefaultPrinter(const QString &sPrinterName)
{
    prnIndex = -1;
    prnSet = false;
    osVersion = os::osVersion();
    gsPrintQueue = findQueue(sPrinterName, &printerListError_);
    return !gsPrintQueue.isEmpty();
}

// A printer list that could not be read fails at once, without offering another printer. A printer
// that is not found is logged silently and the user may print on the default printer instead; No,
// the default answer being Yes, fails the row.
TfrmPrintCtrl::Outcome TfrmPrintCtrl::printOnPaper(const QString &pPrinterName, int pCopies, const QVariant &pBin)
{
    QString queue;
    if (SetDefaultPrinter(pPrinterName)) {
        queue = gsPrintQueue;
    } else if (!printerListError_.isEmpty()) {
        fail(QStringLiteral("PCTRL003"), QStringLiteral("Print failed on <%1>: %2").arg(pPrinterName, printerListError_),
             QStringLiteral("The report was not printed on \"%1\": %2").arg(pPrinterName, printerListError_));
        return Outcome::Failed;
    } else {
        fail(QStringLiteral("PCTRL002"), QStringLiteral("Printer not found: <%1>").arg(pPrinterName), {});
        const auto answer = ui::seam().message(QStringLiteral("Printer \"%1\" not found. Would you like to print on "
                                                              "the default printer?")
                                                   .arg(pPrinterName),
                                               ui::Seam::Icon::Warning, ui::Seam::Button::Yes | ui::Seam::Button::No,
                                               {}, ui::Seam::Button::Yes);
        if (answer != ui::Seam::Button::Yes) return Outcome::Failed;
        queue = print::defaultPrinter();
    }

    TfrmUtilEmail::PlainPaperLayout(gQuickRep, false);
    print::JobOptions job;
    job.printer = queue;
    job.copies = pCopies;
    // A paper source is sent only when the PrintToBin setting is on and the row has a bin.
    if (gsPrintToBin && !pBin.isNull()) job.mediaSource = BinMediaSource(pBin.toInt());
    job.title = gQuickRep->title;
    print::JobResult r;
    {
        ui::BusyCursor busy;
        r = report::printReport(*gQuickRep, job);
    }
    if (!r) {
        // With no queue (no default printer when the row's printer was missing), the row's own
        // printer name appears in the message.
        const QString on = queue.isEmpty() ? pPrinterName : queue;
        fail(QStringLiteral("PCTRL003"), QStringLiteral("Print failed on <%1>: %2").arg(on, r.error),
             QStringLiteral("The report was not printed on \"%1\": %2").arg(on, r.error));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

// The recipients are joined before the list is cleared, so the log still names them. With shown
// set, the e-mail module has already shown the reason, and the failure is only logged.
TfrmPrintCtrl::Outcome TfrmPrintCtrl::emailPdf()
{
    isPDF = cbSig->isChecked();
    const QString recipients = pcEmailAddresses.join(QLatin1Char(','));
    auto failed = [&](const QString &reason, bool shown = false) {
        fail(QStringLiteral("PCTRL004"), QStringLiteral("Email to <%1> not sent: %2").arg(recipients, reason),
             shown ? QString() : QStringLiteral("The report was not e-mailed: ") + reason);
        return Outcome::Failed;
    };
    if (!frmUtilEmail) return failed(QStringLiteral("the e-mail module is not available."));

    // Subject and body come from the settings; either one empty fails before any file is written.
    QString subject = dmXAppl->ApplVar(QStringLiteral("EmailSubject"));
    QString body = dmXAppl->ApplVar(QStringLiteral("EmailBody"));
    if (subject.trimmed().isEmpty())
        return failed(QStringLiteral("the setting EmailSubject is empty. Fill it in the settings window."));
    if (body.trimmed().isEmpty())
        return failed(QStringLiteral("the setting EmailBody is empty. Fill it in the settings window."));
    subject.replace(QStringLiteral("<ReportTitle>"), gQuickRep->ReportTitle(), Qt::CaseInsensitive);

    // The PDF lands in sent_pdf under a claimed unique name, so an earlier send's file is never
    // overwritten. A failed write deletes the empty file that was claimed.
    const QString folder = SentPdfFolder();
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("the folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder)));
    const QString name = usableFileName(pcPDFFileName)
                             ? pcPDFFileName
                             : GeneratedPdfName(gQuickRep->Hint, gsReportName, QDateTime::currentDateTime());
    QString error;
    const QString path = claimFile(folder, name, &error);
    if (path.isEmpty()) return failed(error);
    print::Result written;
    {
        ui::BusyCursor busy;
        written = writePdf(*gQuickRep, path);
    }
    if (!written) {
        QFile::remove(path);
        return failed(written.error);
    }
    // The claimed path is remembered as LastPdfFile, and the body's <AttachedFilename> shows only
    // its file name.
    LastPdfFile = path;
    body.replace(QStringLiteral("<AttachedFilename>"), QFileInfo(path).fileName(), Qt::CaseInsensitive);

    // The recipients serve this one send.
    pcEmailAddresses.clear();
    const TEmailResult sent = frmUtilEmail->SendMailWithAttachment(recipients, subject, body, path);
    if (!sent.sent) return failed(sent.reason, sent.shown);
    return Outcome::Done;
}

// ---- window events and actions -------------------------------------------------------

void TfrmPrintCtrl::applyLayout()
{
    // Without the layout module, or when no stored or default layout gives at least two columns,
    // only this message appears and the grid keeps its one empty column.
    const QString problem = QStringLiteral("ktPrintCtrl: problem with APPLDG for dbgPrintCtrl");
    if (!dmXUtilDG) {
        ui::seam().message(problem);
        return;
    }
    const bool ok = guarded([this] {
        dmXUtilDG->ShowDG(*dbgPrintCtrl, CWPrintCtrl);
        // Fewer than two columns after loading means nothing was stored; the window's three
        // default columns are set and stored through a second ShowDG.
        if (dbgPrintCtrl->columns().count() < 2) {
            // No layout stored yet: the window's own, which the store then keeps.
            dbgPrintCtrl->columns().set({{fPrinter, {}, 300}, {fCopies, {}, 60}, {fIdent, {}, 200}});
            dmXUtilDG->ShowDG(*dbgPrintCtrl, CWPrintCtrl);
        }
    });
    if (!ok || dbgPrintCtrl->columns().count() < 2) {
        ui::seam().message(problem);
        return;
    }
    // A title stored as the bare field name shows the column's label.
    for (int i = 0; i < dbgPrintCtrl->columns().count(); ++i) {
        // A title equal to its field name, in any case, is cleared so the field's label shows:
        // "PrintCtrlCopies" appears as "Copies".
        const data::ColumnSpec c = dbgPrintCtrl->columns().at(i);
        if (!c.fieldName.isEmpty() && c.title.compare(c.fieldName, Qt::CaseInsensitive) == 0)
            dbgPrintCtrl->columns().setTitle(i, QString());
    }
    // Keeps CWPrintCtrl at 35 entries, so CWPrintCtrl[2] below is in range.
    CWPrintCtrl.resize(35, 0);
    // The third column (identification text in the default layout) shows only when identification
    // texts are on. Showing it widens the window by that column's stored width and enables Edit
    // Identification Text with its separator.
    if (dbgPrintCtrl->columns().count() > 2) {
        const bool flag = identFlag();
        dbgPrintCtrl->columns().setVisible(2, flag);
        if (flag) resize(width() + CWPrintCtrl[2], height());
        EditIdentificationText1->setEnabled(flag);
        EditIdentificationText1->setVisible(flag);
        N2->setVisible(flag);
    }
}

void TfrmPrintCtrl::FormShow()
{
    isPDF = false;
    raise();
    bbnPrint->setFocus();
    // The layout loads only once, while the grid still has its single empty column. If loading
    // fails, the setup and selection steps are left out.
    if (dbgPrintCtrl->columns().count() < 2) {
        applyLayout();
        if (dbgPrintCtrl->columns().count() < 2) return;
    }
    // Errors while reading the setup are shown. The selection is cleared afterwards, so Print
    // without a choice prints every row with copies.
    guarded([this] { GetSetup(); });
    dbgPrintCtrl->clearSelection();
    DisplaySelectedCount();
    bbnView->setFocus();
}

void TfrmPrintCtrl::GetSetup()
{
    gsPrintToBin = dmXAppl->ApplVarWithDefaultB(QStringLiteral("PrintToBin"), false);
    // Kept with the paper-source settings; the rows carry their own source.
    dmXAppl->ApplVarWithDefault(QStringLiteral("DefaultBin"), QStringLiteral("8"));
    // The Paper Source entry and its separator show only when the PrintToBin setting is on; an
    // open combo is hidden.
    PaperSource1->setVisible(gsPrintToBin);
    N1->setVisible(gsPrintToBin);
    cbBin->hide();
}

void TfrmPrintCtrl::FormClose()
{
    ClearEmailAddress();
}

// Drops the recipients and removes the first e-mail row found, keeping the selection of the other
// rows.
void TfrmPrintCtrl::ClearEmailAddress()
{
    pcEmailAddresses.clear();
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row) {
        if (!isEmailRow(row)) continue;
        QStringList keys = selectionKeys();
        keys.removeAll(kEmailKey);
        mPrintCtrl->setRecNo(row + 1);
        mPrintCtrl->remove();
        selectKeys(keys);
        break;
    }
}

// Escape and closing the window end with Cancelled, as the Cancel button does, not with QDialog's
// Rejected.
void TfrmPrintCtrl::reject()
{
    done(Cancelled);
}

void TfrmPrintCtrl::bbnCancelClick()
{
    done(Cancelled);
}

void TfrmPrintCtrl::bbnPrintClick()
{
    // The window closes after Print whether or not printing succeeded; the code tells the caller
    // which.
    const bool printed = PrintSelected();
    done(printed ? Printed : NotPrinted);
}

void TfrmPrintCtrl::bbnViewClick()
{
    if (gQuickRep) report::preview(*gQuickRep);
}

// With exactly one printer row selected, the setup starts on that row's matched queue and copies;
// otherwise it starts with no printer and 1 copy. The report's setup template is used when it
// exists, else a temporary one.
void TfrmPrintCtrl::bbnSetupClick()
{
    const QList<int> rows = selectedRows();
    QString printer;
    int copies = 1;
    if (rows.size() == 1 && !isEmailRow(rows.first())) {
        printer = findQueue(rowValue(rows.first(), fPrinter).toString());
        copies = rowValue(rows.first(), fCopies).toInt();
    }
    std::unique_ptr<TqrPrintCtrl> own;
    TqrPrintCtrl *qr = qrPrintCtrl;
    if (!qr) {
        own = std::make_unique<TqrPrintCtrl>();
        qr = own.get();
    }
    // Cancel changes nothing.
    if (!qr->PrinterSetup(printer, copies)) return;
    // The printer and copies, as they stand after the setup, go to LocatePrinter, which updates an
    // existing row or adds one. An empty name after trimming adds nothing.
    gsPrinterName = SpecialTrim(printer);
    if (gsPrinterName.isEmpty()) return;
    guarded([this, copies] { LocatePrinter(gsPrinterName, copies); });
    DisplaySelectedCount();
}

void TfrmPrintCtrl::bbnDeleteClick()
{
    // Deletes the current row, not the selection. The e-mail row goes from memory along with its
    // addresses. A printer row is removed from the table if it is still there, and the rebuild
    // drops it either way.
    const int row = mPrintCtrl->recNo() - 1;
    if (row < 0) return;
    guarded([this, row] {
        if (isEmailRow(row)) {
            pcEmailAddresses.clear();
            mPrintCtrl->setRecNo(row + 1);
            mPrintCtrl->remove();
        } else {
            if (moveTableTo(rowValue(row, fRowID))) table().remove();
            rebuildRows(false);
        }
    });
    dbgPrintCtrl->clearSelection();
    DisplaySelectedCount();
}

void TfrmPrintCtrl::btnSaveAsPDFClick()
{
    if (!gQuickRep) return;
    // Starts in the program's folder. A name without a suffix gets ".PDF". The file is written
    // through writePdf, as for e-mail.
    QString file = ui::seam().saveFileName(QStringLiteral("Save As"), QCoreApplication::applicationDirPath(),
                                           QStringLiteral("Adobe PDF (*.pdf *.PDF)"));
    if (file.isEmpty()) return;
    if (QFileInfo(file).suffix().isEmpty()) file += QStringLiteral(".PDF");
    print::Result r;
    {
        ui::BusyCursor busy;
        r = writePdf(*gQuickRep, file);
    }
    if (!r) ui::seam().message(r.error, ui::Seam::Icon::Error);
}

void TfrmPrintCtrl::ModifyCopies(int pIncrement)
{
    // Applies to the current row. A result below 0 is refused, so 0 is the floor: 1 - 1 = 0 is
    // written, 0 - 1 is not, and a row at 0 is skipped when printing.
    const int row = mPrintCtrl->recNo() - 1;
    if (row >= 0) {
        const int copies = rowValue(row, fCopies).toInt() + pIncrement;
        if (copies >= 0) guarded([this, row, copies] { setRowValue(row, fCopies, copies); });
    }
    DisplaySelectedCount();
}

void TfrmPrintCtrl::EditIdentificationText1Click()
{
    const int row = mPrintCtrl->recNo() - 1;
    if (row < 0) return;
    // pcIdentificationText starts with the row's text; after the form is accepted, its value is
    // written to the row.
    pcIdentificationText = rowValue(row, fIdent).toString();
    std::unique_ptr<TfrmUtilForm> own;
    TfrmUtilForm *form = frmUtilForm;
    if (!form) {
        own = std::make_unique<TfrmUtilForm>();
        form = own.get();
    }
    if (form->ShowUtilForm(rowValue(row, fPrinter).toString(), QStringLiteral("Identification Text"),
                           pcIdentificationText) == QDialog::Accepted)
        guarded([this, row] { setRowValue(row, fIdent, pcIdentificationText); });
    DisplaySelectedCount();
}

void TfrmPrintCtrl::PaperSource1Click()
{
    const int row = mPrintCtrl->recNo() - 1;
    if (row < 0) return;
    // The combo is placed at the current row's height, 35 pixels in from the grid's right edge. A
    // row without a bin shows no choice.
    const QRect cell = dbgPrintCtrl->visualRect(dbgPrintCtrl->model()->index(row, 0));
    const QPoint gridTop = dbgPrintCtrl->viewport()->mapTo(this, QPoint(0, 0));
    const QPoint gridLeft = dbgPrintCtrl->mapTo(this, QPoint(0, 0));
    cbBin->move(gridLeft.x() + dbgPrintCtrl->width() - cbBin->width() - 35, gridTop.y() + cell.top());
    const QVariant bin = rowValue(row, fBin);
    cbBin->setCurrentIndex(bin.isNull() ? -1 : bin.toInt());
    cbBin->show();
    cbBin->raise();
    cbBin->setFocus();
}

void TfrmPrintCtrl::cbBinChange(int index)
{
    const int row = mPrintCtrl->recNo() - 1;
    // Writes the chosen index as the row's bin; the combo hides whether or not a choice was made.
    if (row >= 0 && index >= 0) guarded([this, row, index] { setRowValue(row, fBin, index); });
    cbBin->hide();
}

void TfrmPrintCtrl::SaveDatagrid1Click()
{
    // Stores the column widths under the window's object name, "frmPrintCtrl".
    if (dmXUtilDG) guarded([this] { dmXUtilDG->SaveGridWidth(objectName(), *dbgPrintCtrl); });
}

void TfrmPrintCtrl::DisplaySelectedCount()
{
    // Counts the whole rows selected in the grid.
    lbSelectedCount->setText(QString::number(dbgPrintCtrl->selectionModel()->selectedRows().size()));
}
