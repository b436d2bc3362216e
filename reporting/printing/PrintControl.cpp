/*
 * Keeps the printer rows each user has stored for each report in the printctrl table, mirrors them
 * into the in-memory dataset mPrintCtrl for the grid, and prints or e-mails the report on them.
 * Begin or BeginEmail records the report, report name and user key, and PrintCtrlPrep filters the
 * table to that pair, rereads the rows and stores the default printer on first use. Edits go
 * through setRowValue, which writes the table first and refuses when another desk changed the row,
 * then mirrors the value into mPrintCtrl. The selection is kept as row keys (row id text, or
 * "email" for the memory-only e-mail row), so it survives every reread, and shownSelections_
 * remembers it per user and report for later silent prints. PrintSelected and PrintAll hand rows
 * to printRows, which sends each through PrintIt to printOnPaper or emailPdf.
 */
#include "reporting/printing/PrintControl.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Dataset.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/Dates.h"
#include "platform/data/QueryDataset.h"
#include "platform/os/Os.h"
#include "platform/report/Output.h"
#include "platform/ui/Seam.h"
#include "reporting/printing/PrintedReport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QThread>

#include <optional>

bool prnSet = false;
int prnIndex = -1;

namespace {

// Selection key of the e-mail row; printer rows use their PrintCtrlRowID as text, which is made of
// digits, so the two kinds of key never meet.
const QString kEmailKey = QStringLiteral("email");

// Columns of mPrintCtrl.
const QString fRowID = QStringLiteral("PrintCtrlRowID");
// These are also the printctrl table's column names: rebuildRows, addPrinterRow and PrintPdfFile
// look the same names up in the table and in SQL.
const QString fID = QStringLiteral("PrintCtrlID");
const QString fUser = QStringLiteral("PrintCtrlUserName");
const QString fReport = QStringLiteral("PrintCtrlReportName");
const QString fPrinter = QStringLiteral("PrintCtrlPrinterName");
const QString fCopies = QStringLiteral("PrintCtrlCopies");
const QString fIdent = QStringLiteral("PrintCtrlDocIdent");
const QString fBin = QStringLiteral("PrintCtrlBin");
// Exists only in mPrintCtrl; rows copied from the table get the RowValues default of false.
const QString fIsEmail = QStringLiteral("IsEmail");

// The paper sources with the keyword CUPS gives a printer's paper source of
// that name (its own names for Upper, Lower, Middle, Auto, LargeCapacity and
// Cassette; the others in its lower-case, hyphenated form). First is Upper and
// Last is Cassette, as on the system the names come from.
struct Bin {
    const char *name;
    const char *source;
};
// A row's PrintCtrlBin value is an index into this table, and BinNames lists the names in the same
// order. For example, bin 2 is "Lower" and sends the source "bottom".
constexpr Bin kBins[] = {
    {"First", "top"},          {"Upper", "top"},
    {"Lower", "bottom"},       {"Middle", "middle"},
    {"Manual", "manual"},      {"Envelope", "envelope"},
    {"EnvManual", "env-manual"}, {"Auto", "auto"},
    {"Tractor", "tractor"},    {"SmallFormat", "small-format"},
    {"LargeFormat", "large-format"}, {"LargeCapacity", "large-capacity"},
    {"Cassette", "main"},      {"Last", "main"},
};

// Prefers the message of the database and report error types and falls back to what(), decoded as
// local 8-bit text.
QString errorText(const std::exception &e)
{
    if (const auto *db = dynamic_cast<const data::DbError *>(&e)) return db->message();
    if (const auto *rpt = dynamic_cast<const report::Error *>(&e)) return rpt->message();
    return QString::fromLocal8Bit(e.what());
}

// A name with nothing but dots would name a folder, not a file.
bool usableFileName(const QString &name)
{
    // Returns true as soon as one character is not a dot, so "a.pdf" passes and "", "." and ".."
    // do not.
    for (const QChar c : name)
        if (c != QLatin1Char('.')) return true;
    return false;
}

// Creates folder/name, or name_2, name_3, ... when it exists; the file is
// made empty so that no other writer takes the name. Empty on failure.
QString claimFile(const QString &folder, const QString &name, QString *error)
{
    // For "report.pdf" the base is "report" and the suffix ".pdf", so the loop tries report.pdf,
    // report_2.pdf, report_3.pdf and so on up to report_9999.pdf.
    const QFileInfo fi(name);
    const QString base = fi.completeBaseName();
    const QString suffix = fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix();
    for (int n = 1; n < 10000; ++n) {
        const QString candidate = n == 1 ? name : QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix);
        const QString path = QDir(folder).absoluteFilePath(candidate);
        QFile f(path);
        // NewOnly fails when the file exists, so a successful open means this call created it; the
        // QFile closes when it goes out of scope and leaves an empty file under the name.
        if (f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return path;
        // The open failed although no file is there, so the cause is not a taken name and trying
        // further names would fail too.
        if (!f.exists()) {
            *error = QStringLiteral("Could not create %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
            return {};
        }
    }
    *error = QStringLiteral("Too many files named %1 in %2").arg(name, QDir::toNativeSeparators(folder));
    return {};
}

}  // namespace

// One row's column values, read from the table or from mPrintCtrl and passed to appendRow; email
// marks a row that has no printctrl row behind it.
struct TPrintControl::RowValues {
    QVariant rowId, id, user, report, printer, copies, ident, bin;
    bool email = false;
};

// clock is the time source for generated PDF names. The row id and IsEmail columns are hidden from
// the grid, and the identification text is limited to 50 characters.
TPrintControl::TPrintControl(TdmXAppl *appl, QObject *parent)
    : QObject(parent), clock([] { return QDateTime::currentDateTime(); }), appl_(appl)
{
    mPrintCtrl = new data::MemDataset(this);
    mPrintCtrl->setObjectName(QStringLiteral("mPrintCtrl"));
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
    field(fIdent, data::ColType::Text, 50, QStringLiteral("Identification Text"), true);
    field(fBin, data::ColType::Integer, 0, QStringLiteral("Paper Source"), true);
    field(fIsEmail, data::ColType::Boolean, 0, QStringLiteral("Email"), false);
    // Opened at once, so rows can be appended before any preparation.
    mPrintCtrl->open();
}

TPrintControl::~TPrintControl() = default;

// Throws a DbError instead of using a null module; table() and every setting read go through here.
TdmXAppl &TPrintControl::appl() const
{
    if (!appl_)
        throw data::DbError(data::ErrorKind::Other, QStringLiteral("The application data module is not created."));
    return *appl_;
}

data::TableDataset &TPrintControl::table() const
{
    return *appl().tblPrintCtrl_;
}

// Forgets the prepared key and every remembered selection, so PrepareSilent returns false for
// every user and report until a window is shown again.
void TPrintControl::DropRows()
{
    preparedKey_.clear();
    shownSelections_.clear();
    pcEmailAddresses.clear();
    pcPDFFileName.clear();
    mPrintCtrl->emptyTable();
    selection_.clear();
    emit selectionChanged();
}

bool TPrintControl::IdentFlag()
{
    // The setting is trimmed and defaults to FALSE; when it is true, LocatePrinter adds a new row
    // for each printer choice instead of reusing the printer's row.
    return data::textIsTrue(
        appl().ApplVarWithDefault(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), QStringLiteral("FALSE")).trimmed());
}

void TPrintControl::GetSetup()
{
    // Only when PrintToBin is set do print jobs get a media source from a row's bin.
    gsPrintToBin = appl().ApplVarWithDefaultB(QStringLiteral("PrintToBin"), false);
    // Kept with the paper-source settings; the rows carry their own source.
    appl().ApplVarWithDefault(QStringLiteral("DefaultBin"), QStringLiteral("8"));
}

// ---- rules -----------------------------------------------------------------------------

QString TPrintControl::SpecialTrim(const QString &sName)
{
    // Cuts everything after the first ')': "Laser (Room 2) on host" becomes "Laser (Room 2)"; a
    // name without ')' is kept whole.
    const qsizetype close = sName.indexOf(QLatin1Char(')'));
    return close < 0 ? sName : sName.left(close + 1);
}

QString TPrintControl::Cleanse(const QString &rFileName)
{
    // Trims, lowers the case and removes the characters a file name may not hold: " My:Report?.PDF
    // " becomes "myreport.pdf".
    QString s = rFileName.trimmed().toLower();
    for (const QChar c : {u'|', u'"', u':', u'\\', u'<', u'>', u'/', u'*', u'?'}) s.remove(c);
    return s;
}

QString TPrintControl::GeneratedPdfName(const QString &hint, const QString &reportName, const QDateTime &at)
{
    // Hint, report name and date-time text are joined before Cleanse, so separators of the
    // date-time text that are among the removed characters disappear, and remaining spaces become
    // underscores.
    return Cleanse(hint + reportName + data::formatDateTime(at) + QStringLiteral(".pdf"))
        .replace(QLatin1Char(' '), QLatin1Char('_'));
}

QStringList TPrintControl::SplitCommaText(const QString &text)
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
        // An empty quoted item "" is dropped, as are empty items between two commas.
        if (!item.isEmpty()) items << item;
        skipBlanks();
        if (i < n && text[i] == QLatin1Char(',')) {
            ++i;
            skipBlanks();
        }
    }
    return items;
}

const QStringList &TPrintControl::BinNames()
{
    // Built once, on the first call, in kBins order, so a name's position is its bin number.
    static const QStringList names = [] {
        QStringList l;
        for (const Bin &b : kBins) l << QString::fromLatin1(b.name);
        return l;
    }();
    return names;
}

QString TPrintControl::BinMediaSource(int bin)
{
    // An out-of-range bin gives an empty source.
    if (bin < 0 || bin >= int(std::size(kBins))) return {};
    return QString::fromLatin1(kBins[bin].source);
}

QString TPrintControl::SentPdfFolder()
{
    // The folder lies under the OS data folder; emailPdf creates it when needed.
    return QDir(os::dataDir()).absoluteFilePath(QStringLiteral("sent_pdf"));
}

QString TPrintControl::MatchPrinter(const QStringList &installed, const QString &name)
{
    // An exact, case-sensitive match wins; otherwise the first installed name that contains the
    // name. With installed {"HP Laser (2)", "HP"}, "HP" gives "HP" and "Laser" gives "HP Laser
    // (2)". An empty name matches nothing.
    if (name.isEmpty()) return {};
    if (installed.contains(name, Qt::CaseSensitive)) return name;
    for (const QString &p : installed)
        if (p.contains(name, Qt::CaseSensitive)) return p;
    return {};
}

// ---- rows ------------------------------------------------------------------------------

int TPrintControl::rowCount() const
{
    return mPrintCtrl->recordCount();
}

int TPrintControl::currentRow() const
{
    // recNo counts from 1 and is 0 when there is no current row, so -1 means none.
    return mPrintCtrl->recNo() - 1;
}

QVariant TPrintControl::rowValue(int row, const QString &field) const
{
    return mPrintCtrl->valueAt(row, mPrintCtrl->fieldByName(field).index());
}

bool TPrintControl::isEmailRow(int row) const
{
    return rowValue(row, fIsEmail).toBool();
}

// Keys come from stored row ids, so they stay valid when a reread moves rows to other positions.
QString TPrintControl::rowKey(int row) const
{
    return isEmailRow(row) ? kEmailKey : rowValue(row, fRowID).toString();
}

QList<int> TPrintControl::selectedRows() const
{
    // Indices come out in row order, not selection order; keys whose rows are gone are skipped.
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row)
        if (selection_.contains(rowKey(row))) rows << row;
    return rows;
}

void TPrintControl::setSelectedRows(const QList<int> &rows)
{
    // Indices outside the rows are dropped; unlike selectKeys, this emits no selectionChanged.
    QStringList keys;
    for (int row : rows)
        if (row >= 0 && row < rowCount()) keys << rowKey(row);
    selection_ = keys;
}

void TPrintControl::selectKeys(const QStringList &keys)
{
    selection_ = keys;
    emit selectionChanged();
}

void TPrintControl::appendRow(const RowValues &v)
{
    // Appends to mPrintCtrl only and leaves the new row current.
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
void TPrintControl::rebuildRows(bool keepSelection)
{
    // The current row's key is read before the dataset is emptied, and the e-mail row's values are
    // saved because that row exists only in memory and would otherwise be lost; with several
    // e-mail rows, the last one is kept.
    const QStringList keys = keepSelection ? selection_ : QStringList();
    const QString current = mPrintCtrl->recNo() > 0 ? rowKey(mPrintCtrl->recNo() - 1) : QString();
    std::optional<RowValues> email;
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

    data::TableDataset &t = table();
    {
        data::DisabledControls quiet(*mPrintCtrl);
        mPrintCtrl->emptyTable();
        auto col = [&t](const QString &name) { return t.fieldByName(name).index(); };
        const int cRow = col(fRowID), cID = col(fID), cUser = col(fUser), cReport = col(fReport),
                  cPrinter = col(fPrinter), cCopies = col(fCopies), cIdent = col(fIdent), cBin = col(fBin);
        // An inactive table gives no printer rows, leaving only a saved e-mail row, which is
        // always appended last.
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
    }
    // Puts the previously current row back by key; when it is gone the first row becomes current,
    // and an empty dataset stays at recNo 0.
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row)
        if (rowKey(row) == current) {
            mPrintCtrl->setRecNo(row + 1);
            break;
        }
    if (mPrintCtrl->recNo() == 0 && !mPrintCtrl->isEmpty()) mPrintCtrl->first();
    // With keepSelection false the list is empty, so the selection is cleared; selectionChanged is
    // emitted either way.
    selectKeys(keys);
}

bool TPrintControl::moveTableTo(const QVariant &rowId)
{
    data::TableDataset &t = table();
    ktuCheckActive(t);
    // False when the row is no longer stored.
    return t.locate(fRowID, rowId);
}

// Puts mPrintCtrl (and printctrl, for a printer row) on the row.
bool TPrintControl::moveToRow(int row)
{
    // The e-mail row has no stored row, so only mPrintCtrl moves for it.
    if (row < 0 || row >= mPrintCtrl->recordCount()) return false;
    mPrintCtrl->setRecNo(row + 1);
    if (isEmailRow(row)) return true;
    return moveTableTo(rowValue(row, fRowID));
}

// Writes a value into the row: into printctrl first (a printer row), then into mPrintCtrl.
// Refused because another desk changed or deleted the row: the rows show what is stored.
void TPrintControl::setRowValue(int row, const QString &field, const QVariant &value)
{
    // Saved because a refused write rereads the rows; the saved keys are reapplied after the
    // memory row is edited.
    const QStringList keys = selection_;
    if (!isEmailRow(row)) {
        if (!moveTableTo(rowValue(row, fRowID))) {
            rebuildRows(true);
            throw data::DbError(data::ErrorKind::Changed,
                                QStringLiteral("The printer row was changed or deleted by another user."));
        }
        data::TableDataset &t = table();
        // The value is worked out from what the rows show; another desk's since is not overwritten.
        if (!data::sameValue(t[field].value(), rowValue(row, field))) {
            rebuildRows(true);
            throw data::DbError(data::ErrorKind::Changed, data::changedMeanwhileMessage());
        }
        t.edit();
        try {
            t[field].setValue(value);
            t.post();
        } catch (const data::DbError &e) {
            t.cancel();
            if (e.kind() == data::ErrorKind::Changed) t.refresh();  // the notice may not have come yet
            rebuildRows(true);
            throw;
        } catch (...) {
            t.cancel();
            rebuildRows(true);
            throw;
        }
    }
    // mPrintCtrl changes only after the store accepted the value, so the grid never shows a value
    // the store lacks.
    mPrintCtrl->setRecNo(row + 1);
    mPrintCtrl->edit();
    (*mPrintCtrl)[field].setValue(value);
    mPrintCtrl->post();
    selectKeys(keys);
}

void TPrintControl::addEmailRow(const QString &name)
{
    const QStringList keys = selection_;
    RowValues v;
    v.printer = name;
    // One copy, so PrintAll includes the e-mail row; it has no row id, user or report.
    v.copies = 1;
    v.email = true;
    appendRow(v);
    selectKeys(keys);
}

void TPrintControl::ModifyCopies(int pIncrement)
{
    const int row = currentRow();
    if (row < 0) return;
    const int copies = rowValue(row, fCopies).toInt() + pIncrement;
    // Copies never go below 0: a row at 0 with -1 is left unchanged. Rows at 0 copies are skipped
    // by PrintAll and PrintIt.
    if (copies >= 0) setRowValue(row, fCopies, copies);
}

void TPrintControl::SetIdentificationText(const QString &text)
{
    const int row = currentRow();
    if (row >= 0) setRowValue(row, fIdent, text);
}

void TPrintControl::SetBin(int bin)
{
    const int row = currentRow();
    // A negative bin is ignored.
    if (row >= 0 && bin >= 0) setRowValue(row, fBin, bin);
}

void TPrintControl::DeleteCurrentRow()
{
    const int row = currentRow();
    if (row < 0) return;
    // The e-mail row is only removed from memory, and its addresses with it; a printer row is
    // deleted from the store when still there, then all rows are reread. Either way the selection
    // is cleared.
    if (isEmailRow(row)) {
        pcEmailAddresses.clear();
        mPrintCtrl->setRecNo(row + 1);
        mPrintCtrl->remove();
    } else {
        if (moveTableTo(rowValue(row, fRowID))) table().remove();
        rebuildRows(false);
    }
    selectKeys({});
}

void TPrintControl::ClearEmailAddress()
{
    pcEmailAddresses.clear();
    // Removes the first e-mail row found and drops the "email" key from the selection.
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row) {
        if (!isEmailRow(row)) continue;
        QStringList keys = selection_;
        keys.removeAll(kEmailKey);
        mPrintCtrl->setRecNo(row + 1);
        mPrintCtrl->remove();
        selectKeys(keys);
        break;
    }
}

// ---- a call -----------------------------------------------------------------------------

void TPrintControl::Begin(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName)
{
    // The report is kept by pointer, so it must stay alive for the printing that follows.
    gQuickRep = &pReport;
    gsReportName = pReportName.isEmpty() ? pReport.ReportTitle() : pReportName;
    gsUserName = pUserName;
    if (gsUserName.isEmpty()) ktuGetWindowsUserName(gsUserName);
    // userKey cuts the name to the stored column's width, so the filter compares with what the
    // store keeps: with a width of 8, "operator12345" becomes "operator".
    gsUserName = userKey(gsUserName);
}

void TPrintControl::BeginEmail(TPrintedReport &pReport, const QString &pReportName, const QString &pUserName,
                               const QString &pEmailAddresses, const QString &pPDFFileName)
{
    gQuickRep = &pReport;
    gsReportName = pReportName;
    gsUserName = pUserName;
    // Runs before the addresses are read, because it clears pcEmailAddresses and pcPDFFileName.
    PrintCtrlPrep();
    pcPDFFileName = Cleanse(pPDFFileName).replace(QLatin1Char(' '), QLatin1Char('_'));
    // Comma text; an item holding several addresses joined by ";" counts as those.
    for (const QString &item : SplitCommaText(pEmailAddresses))
        for (const QString &address : item.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!address.trimmed().isEmpty()) pcEmailAddresses << address.trimmed();
    QString row = QStringLiteral("Email: ") + pcEmailAddresses.value(0);
    if (pcEmailAddresses.size() > 1) row += QStringLiteral(",...");
    addEmailRow(row);
    if (!usableFileName(pcPDFFileName)) pcPDFFileName = GeneratedPdfName(pReport.Hint, pReportName, clock());
}

void TPrintControl::setFilterOnTable()
{
    data::TableDataset &t = table();
    const QString user = gsUserName, reportName = gsReportName;
    // The lambda holds copies of user and report, so a later change of gsUserName or gsReportName
    // has no effect until the filter is set again.
    t.setFilter([user, reportName](data::Dataset &d) {
        return d[fUser].asString() == user && d[fReport].asString() == reportName;
    });
    t.setFiltered(true);
}

QString TPrintControl::userKey(const QString &userName) const
{
    data::TableDataset &t = table();
    // Without a database the name is used whole.
    if (!t.db()) return userName;
    const data::ColumnInfo *column = t.db()->table(t.tableName()).column(fUser);
    return column && column->width > 0 ? userName.left(column->width) : userName;
}

void TPrintControl::PrintCtrlPrep()
{
    // Blank names are filled here from the report title and the operator's user name.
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
    // A first use stores the default printer, unless another desk has just stored a row.
    if (mPrintCtrl->isEmpty() && !gsDefaultPrinter.isEmpty()) {
        addPrinterRow(gsDefaultPrinter, 1, AddUnless::AnyRow);
        rebuildRows(false);
    }

    // PrepareSilent compares this key with the one of a silent call to learn whether the rows
    // already belong to that user and report.
    preparedKey_ = gsUserName + u'\n' + gsReportName;
    Caption = gsReportName;
    // Only reports marked with kUtilizesPagination are prepared to count pages: 3 pages gives
    // "Title (3 pages)", and 0 pages keeps the report name. A report error is shown and the
    // preparation still completes.
    if (gQuickRep && gQuickRep->HelpKeyword == QLatin1String(TPrintedReport::kUtilizesPagination)) {
        ui::BusyCursor busy;
        try {
            gQuickRep->prepare();
            const int pages = gQuickRep->pageCount();
            if (pages == 1) Caption = gQuickRep->ReportTitle() + QStringLiteral(" (1 page)");
            else if (pages > 1) Caption = gQuickRep->ReportTitle() + QStringLiteral(" (%1 pages)").arg(pages);
        } catch (const report::Error &e) {
            ui::seam().message(e.message(), ui::Seam::Icon::Error);
        }
    }
}

bool TPrintControl::CatchUpRows()
{
    data::TableDataset &t = table();
    // Rereads only when the table is active and refreshIfStale reports new data; returns whether
    // the rows were reread.
    if (!t.active() || !t.refreshIfStale()) return false;
    rebuildRows(true);
    return true;
}

std::pair<QVariant, bool> TPrintControl::addPrinterRow(const QString &name, int copies, AddUnless unless)
{
    data::TableDataset &t = table();
    ktuCheckActive(t);
    data::Db &db = *t.db();
    QVariant rowId;
    bool added = false;
    // The search and the insert run inside db.exclusively under a key made from user and report.
    db.exclusively(QStringLiteral("printctrl\x1f%1\x1f%2").arg(gsUserName, gsReportName), [&] {
        if (unless != AddUnless::Never) {
            QSqlQuery q = db.exec(QStringLiteral("SELECT PrintCtrlRowID, PrintCtrlPrinterName FROM printctrl "
                                                 "WHERE PrintCtrlUserName = :user AND PrintCtrlReportName = :report "
                                                 "ORDER BY PrintCtrlID, PrintCtrlRowID"),
                                  {{QStringLiteral("user"), gsUserName}, {QStringLiteral("report"), gsReportName}});
            // Rows are checked in PrintCtrlID, then row id order; the first match wins, any row
            // for AnyRow and the same name ignoring case for SamePrinter.
            while (q.next() && !rowId.isValid())
                if (unless == AddUnless::AnyRow || q.value(1).toString().compare(name, Qt::CaseInsensitive) == 0)
                    rowId = q.value(0);
            q.finish();
            if (rowId.isValid()) return;
        }
        // A new row gets its PrintCtrlID from NextKey and the printer name cut by SpecialTrim; a
        // failed post is cancelled before the error leaves.
        const int id = appl().NextKey(QStringLiteral("PrintCtrlID"));
        t.append();
        try {
            t[fID].setValue(id);
            t[fUser].setValue(gsUserName);
            t[fReport].setValue(gsReportName);
            t[fPrinter].setValue(SpecialTrim(name));
            t[fCopies].setValue(copies);
            t.post();
        } catch (...) {
            t.cancel();
            throw;
        }
        rowId = t[fRowID].value();
        added = true;
    });
    // When an existing row was returned, the table is refreshed so it also holds a row another
    // desk stored.
    if (!added) t.refresh();  // another desk's row, perhaps not noticed yet
    return {rowId, added};
}

void TPrintControl::LocatePrinter(const QString &sPrinterName, int iCopies)
{
    CatchUpRows();
    // Without the flag, an existing row for the printer is reused; with it, every choice adds a
    // row.
    const bool eachChoiceAdds = IdentFlag();
    if (!eachChoiceAdds) {
        // The printer's row has its name (any case); a row whose name merely
        // begins with it belongs to another printer.
        int found = -1;
        for (int row = 0; row < mPrintCtrl->recordCount() && found < 0; ++row)
            if (!isEmailRow(row) && rowValue(row, fPrinter).toString().compare(sPrinterName, Qt::CaseInsensitive) == 0)
                found = row;
        if (found >= 0) {
            // A null copies value reads as 0, so the null test makes a choice of 0 copies store 0
            // there too.
            if (rowValue(found, fCopies).toInt() != iCopies || rowValue(found, fCopies).isNull())
                setRowValue(found, fCopies, iCopies);
            mPrintCtrl->setRecNo(found + 1);
            return;
        }
    }

    // Another desk may have added the printer's row since the rows were read: then it is that row.
    const auto [rowId, added] =
        addPrinterRow(sPrinterName, iCopies, eachChoiceAdds ? AddUnless::Never : AddUnless::SamePrinter);
    // Reread so the added or found row is in mPrintCtrl; a found row gets the chosen copies when
    // it holds other ones.
    rebuildRows(true);
    for (int row = 0; row < mPrintCtrl->recordCount(); ++row) {
        if (isEmailRow(row) || rowValue(row, fRowID).toLongLong() != rowId.toLongLong()) continue;
        if (!added && (rowValue(row, fCopies).isNull() || rowValue(row, fCopies).toInt() != iCopies))
            setRowValue(row, fCopies, iCopies);
        mPrintCtrl->setRecNo(row + 1);
        break;
    }
}

namespace {

// Pauses or resumes the default printer's queue; a refusal is shown.
print::Result onDefaultQueue(print::Result (*operation)(const QString &))
{
    // Without a default printer the operation is not called and a failure is returned.
    const QString printer = print::defaultPrinter();
    const print::Result r = printer.isEmpty() ? print::Result{false, QStringLiteral("There is no default printer.")}
                                              : operation(printer);
    if (!r) ui::seam().message(r.error, ui::Seam::Icon::Error);
    return r;
}

}  // namespace

print::Result TPrintControl::PrinterPause()
{
    return onDefaultQueue(print::pauseQueue);
}

print::Result TPrintControl::PrinterResume()
{
    return onDefaultQueue(print::resumeQueue);
}

// ---- printing --------------------------------------------------------------------------

void TPrintControl::fail(const QString &code, const QString &logText, const QString &shown)
{
    // A failure to write the log goes to debug output and does not stop the shown message.
    if (appl_) {
        try {
            appl_->WriteErrLog(code, logText);
        } catch (const std::exception &e) {
            os::debugOut(QStringLiteral("errlog: ") + errorText(e));
        }
    }
    // An empty text logs without telling the operator.
    if (!shown.isEmpty()) ui::seam().message(shown, ui::Seam::Icon::Warning);
}

bool TPrintControl::PrintSilently()
{
    // Waits 10 ms and then prints on the selection.
    QThread::msleep(10);
    return PrintSelected();
}

bool TPrintControl::PrepareSilent()
{
    // Returns false when no window was shown for this user and report. When the rows belong to
    // another pair, they are prepared again and the remembered selection is reapplied: after a
    // shown "Invoice" and a later "Stock", a silent "Invoice" prepares "Invoice" again.
    const QString key = gsUserName + u'\n' + gsReportName;
    const auto shown = shownSelections_.constFind(key);
    if (shown == shownSelections_.cend()) return false;
    if (key != preparedKey_) {
        const QStringList keys = *shown;
        PrintCtrlPrep();
        selectKeys(keys);
    }
    return true;
}

void TPrintControl::RememberShown()
{
    // Without a preparation nothing is remembered.
    if (!preparedKey_.isEmpty()) shownSelections_.insert(preparedKey_, selection_);
}

bool TPrintControl::PrintSelected()
{
    // The counters start at zero on every call.
    LastPrinted = 0;
    LastOutputs = {};
    if (appl_ && table().active()) {
        try {
            // An abort is passed over quietly and other errors are shown; printing goes on with
            // the rows as they are.
            table().checkBrowseMode();
            CatchUpRows();  // the rows as stored now: another desk may have changed copies or printers
        } catch (const data::Abort &) {
        } catch (const std::exception &e) {
            ui::seam().message(errorText(e), ui::Seam::Icon::Error);
        }
    }
    const QList<int> rows = selectedRows();
    // No selection prints every row through PrintAll, which resets the counters again.
    if (rows.isEmpty()) return PrintAll();
    bool failed = false;
    const int printed = LastPrinted = printRows(rows, QStringLiteral("PrintSelected"), failed);
    if (printed == 0 && !failed) ui::seam().message(QStringLiteral("Nothing printed. (PCTL002)"));
    // True only when at least one row went out and none failed.
    return printed > 0 && !failed;
}

bool TPrintControl::PrintAll()
{
    LastPrinted = 0;
    LastOutputs = {};
    const int n = mPrintCtrl->recordCount();
    if (n == 0) {
        ui::seam().message(QStringLiteral("No printers showing. (PCTL001)"));
        return false;
    }
    QList<int> rows;
    for (int row = 0; row < n; ++row)
        if (rowValue(row, fCopies).toInt() > 0) rows << row;
    bool failed = false;
    const int printed = LastPrinted = printRows(rows, QStringLiteral("PrintAll"), failed);
    if (printed == 0 && !failed) ui::seam().message(QStringLiteral("Nothing printed. (PCTL002)"));
    return printed > 0 && !failed;
}

// Prints the rows one by one; a failing row is shown and logged and the
// others still print. Returns the number of rows that went out.
int TPrintControl::printRows(const QList<int> &rows, const QString &where, bool &failed)
{
    int printed = 0;
    // Each row is tried on its own: an exception counts as a failure of that row, is logged and
    // shown, and the following rows still print.
    for (int row : rows) {
        const QString printer = rowValue(row, fPrinter).toString();
        const bool email = isEmailRow(row);
        try {
            moveToRow(row);
            switch (PrintIt(printer, rowValue(row, fCopies).toInt(), rowValue(row, fBin), email)) {
            case Outcome::Done:
                ++printed;
                // Counted separately for e-mail and paper.
                ++(email ? LastOutputs.mailed : LastOutputs.printed);
                break;
            case Outcome::Failed:
                failed = true;
                ++(email ? LastOutputs.mailFailed : LastOutputs.printFailed);
                break;
            case Outcome::Skipped: break;
            }
        } catch (const std::exception &e) {
            failed = true;
            ++(email ? LastOutputs.mailFailed : LastOutputs.printFailed);
            fail(QStringLiteral("PCTRL001"), QStringLiteral("Exception in TfrmPrintCtrl.%1: %2").arg(where, errorText(e)),
                 QStringLiteral("The report was not printed on \"%1\": %2").arg(printer, errorText(e)));
        }
    }
    return printed;
}

TPrintControl::Outcome TPrintControl::PrintIt(const QString &pPrinterName, int pCopies, const QVariant &pBin,
                                              bool email)
{
    // Output is set back to paper for every row, skipped ones too; emailPdf changes it for the
    // e-mail row.
    if (gQuickRep) gQuickRep->setOutput(TPrintedReport::OutputKind::Paper);
    // Zero or negative copies skip the row without a message.
    if (pCopies <= 0) return Outcome::Skipped;
    if (!gQuickRep) {
        fail(QStringLiteral("PCTRL001"), QStringLiteral("Exception in TfrmPrintCtrl.PrintIt: no report"),
             QStringLiteral("There is no report to print."));
        return Outcome::Failed;
    }
    return email ? emailPdf() : printOnPaper(pPrinterName, pCopies, pBin);
}

QString TPrintControl::findQueue(const QString &name, QString *error) const
{
    // Cleared first, so an empty result with an empty error means the printer was not found, not
    // that the printer list failed.
    if (error) error->clear();
    if (name.isEmpty()) return {};
    QStringList names;
    for (const print::Printer &p : print::printers(error)) names << p.name;
    return MatchPrinter(names, name);
}

bool TPrintControl::SetDefaultPrinter(const QString &sPrinterName)
{
    // Only resolves the printer's queue into gsPrintQueue; the shown code changes no system
    // setting.
    prnIndex = -1;
    prnSet = false;
    osVersion = os::osVersion();
    gsPrintQueue = findQueue(sPrinterName, &printerListError_);
    return !gsPrintQueue.isEmpty();
}

TPrintControl::Outcome TPrintControl::printOnPaper(const QString &pPrinterName, int pCopies, const QVariant &pBin)
{
    QString queue;
    // Three cases: the queue was found; the printer list could not be read, so the row fails; or
    // the printer is missing and the operator may print on the default printer instead, where No
    // fails the row.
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
        // The default printer may be empty; then the failure text names the row's printer.
        queue = print::defaultPrinter();
    }

    PlainPaperLayout(gQuickRep, false);
    print::JobOptions job;
    job.printer = queue;
    job.copies = pCopies;
    // The row's bin sets the media source only when PrintToBin is on and the row has a bin: bin 2
    // gives "bottom".
    if (gsPrintToBin && !pBin.isNull()) job.mediaSource = BinMediaSource(pBin.toInt());
    job.title = gQuickRep->title;
    print::JobResult r;
    {
        ui::BusyCursor busy;
        r = report::printReport(*gQuickRep, job);
    }
    if (!r) {
        const QString on = queue.isEmpty() ? pPrinterName : queue;
        fail(QStringLiteral("PCTRL003"), QStringLiteral("Print failed on <%1>: %2").arg(on, r.error),
             QStringLiteral("The report was not printed on \"%1\": %2").arg(on, r.error));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

TPrintControl::PdfPrint TPrintControl::PrintPdfFile(const QString &file, const QString &reportName,
                                                   const QString &userName)
{
    // Reads the stored rows for user and report straight from the database rather than from
    // mPrintCtrl, and runs one job per row with copies above 0.
    PdfPrint out;
    struct Target {
        QString printer;
        int copies;
        QVariant bin;
    };
    QList<Target> targets;
    // Cut like the stored names, so they compare equal.
    const QString user = userKey(userName.isEmpty() ? [] { QString u; ktuGetWindowsUserName(u); return u; }() : userName);
    try {
        data::Db *db = table().db();
        // No connection goes to the catch below and counts one failure.
        if (!db) throw std::runtime_error("no database connection");
        QSqlQuery q = db->exec(
            QStringLiteral("SELECT %1, %2, %3 FROM printctrl WHERE %4 = :user AND %5 = :report ORDER BY %6")
                .arg(fPrinter, fCopies, fBin, fUser, fReport, fRowID),
            {{QStringLiteral("user"), user}, {QStringLiteral("report"), reportName}});
        while (q.next())
            if (q.value(1).toInt() > 0) targets.append({q.value(0).toString(), q.value(1).toInt(), q.value(2)});
    } catch (const std::exception &e) {
        fail(QStringLiteral("PCTRL001"), QStringLiteral("Exception in TfrmPrintCtrl.PrintPdfFile: ") + errorText(e),
             QStringLiteral("The PDF was not printed: ") + errorText(e));
        ++out.failed;
        return out;
    }
    // With no stored rows the file prints once on the default printer.
    if (targets.isEmpty()) targets.append({QString(), 1, QVariant()});
    // Reads PrintToBin here, since this path does not go through a preparation.
    GetSetup();
    for (const Target &t : targets) {
        print::JobOptions job;
        QString queue;
        if (!t.printer.isEmpty()) {
            queue = findQueue(t.printer, &printerListError_);
            // A printer that is not found fails only its own job; the other rows still print.
            if (queue.isEmpty()) {
                const QString why = printerListError_.isEmpty() ? QStringLiteral("printer not found") : printerListError_;
                fail(QStringLiteral("PCTRL003"), QStringLiteral("Print failed on <%1>: %2").arg(t.printer, why),
                     QStringLiteral("The PDF was not printed on \"%1\": %2").arg(t.printer, why));
                ++out.failed;
                continue;
            }
        }
        job.printer = queue;
        job.copies = t.copies;
        if (gsPrintToBin && !t.bin.isNull()) job.mediaSource = BinMediaSource(t.bin.toInt());
        job.title = reportName;
        print::JobResult r;
        {
            ui::BusyCursor busy;
            r = print::printFile(file, job);
        }
        if (r) {
            ++out.printed;
        } else {
            const QString on = queue.isEmpty() ? QStringLiteral("the default printer") : queue;
            fail(QStringLiteral("PCTRL003"), QStringLiteral("Print failed on <%1>: %2").arg(on, r.error),
                 QStringLiteral("The PDF was not printed on \"%1\": %2").arg(on, r.error));
            ++out.failed;
        }
    }
    return out;
}

// A PDF of the report through the e-mail module's export settings.
print::Result TPrintControl::writePdf(const QString &path)
{
    PlainPaperLayout(gQuickRep, true);
    // The OpenPDF and ClosePDF hooks run around the book only when set; ClosePDF runs even when
    // writing failed.
    if (OpenPDF) OpenPDF(path, gQuickRep->title);
    report::PdfBook book(path, gQuickRep->title);
    print::Result r = book.add(*gQuickRep);
    // finish runs only when adding the report succeeded.
    if (r) r = book.finish();
    if (ClosePDF) ClosePDF();
    return r;
}

print::Result TPrintControl::SaveAsPdf(const QString &file)
{
    // Without a report the failure is returned, not shown.
    if (!gQuickRep) return {false, QStringLiteral("There is no report.")};
    print::Result r;
    {
        ui::BusyCursor busy;
        r = writePdf(file);
    }
    if (!r) ui::seam().message(r.error, ui::Seam::Icon::Error);
    return r;
}

TPrintControl::Outcome TPrintControl::emailPdf()
{
    // SigOnEmail chooses signed output instead of the plain e-mailed PDF.
    gQuickRep->setOutput(SigOnEmail ? TPrintedReport::OutputKind::SignedPdf : TPrintedReport::OutputKind::EmailedPdf);
    // Joined before the list is cleared, so the log and the send use the same text.
    const QString recipients = pcEmailAddresses.join(QLatin1Char(','));
    // shown true means the mail module already told the operator, so the reason is only logged.
    auto failed = [&](const QString &reason, bool shown = false) {
        fail(QStringLiteral("PCTRL004"), QStringLiteral("Email to <%1> not sent: %2").arg(recipients, reason),
             shown ? QString() : QStringLiteral("The report was not e-mailed: ") + reason);
        return Outcome::Failed;
    };
    // Every check up to the file claim returns before anything is written.
    if (!SendMailWithAttachment) return failed(QStringLiteral("the e-mail module is not available."));

    QString subject = appl().ApplVar(QStringLiteral("EmailSubject"));
    QString body = appl().ApplVar(QStringLiteral("EmailBody"));
    const auto empty = [](const QString &name) {
        return QStringLiteral("the setting %1 is empty. Fill it in the settings window: page Settings, tab \"Email\".")
            .arg(name);
    };
    if (subject.trimmed().isEmpty()) return failed(empty(QStringLiteral("EmailSubject")));
    if (body.trimmed().isEmpty()) return failed(empty(QStringLiteral("EmailBody")));
    // The placeholder matches in any case: "Report <reporttitle>" receives the report title.
    subject.replace(QStringLiteral("<ReportTitle>"), gQuickRep->ReportTitle(), Qt::CaseInsensitive);

    const QString folder = SentPdfFolder();
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("the folder %1 cannot be created.").arg(QDir::toNativeSeparators(folder)));
    const QString name = usableFileName(pcPDFFileName) ? pcPDFFileName
                                                       : GeneratedPdfName(gQuickRep->Hint, gsReportName, clock());
    QString error;
    // Earlier sent files are kept: a second send of "inv.pdf" becomes "inv_2.pdf".
    const QString path = claimFile(folder, name, &error);
    if (path.isEmpty()) return failed(error);
    print::Result written;
    {
        ui::BusyCursor busy;
        written = writePdf(path);
    }
    if (!written) {
        // The claimed, partly written file is removed.
        QFile::remove(path);
        return failed(written.error);
    }
    // Set only after the PDF was written, whether or not the send succeeds.
    LastPdfFile = path;
    body.replace(QStringLiteral("<AttachedFilename>"), QFileInfo(path).fileName(), Qt::CaseInsensitive);

    // The recipients serve this one send.
    pcEmailAddresses.clear();
    const TEmailResult sent = SendMailWithAttachment(recipients, subject, body, path);
    if (!sent.sent) return failed(sent.reason, sent.shown);
    return Outcome::Done;
}
