/*
 * Edits the lab, water and chemistry datasets of a TDataModule_Lab1 in answer to field changes,
 * field exits and commands, reporting problems through ui::seam(). Residual chlorine text is
 * checked while typed by ResidualTyping and normalised on exit by ResidualStored, both built on
 * readNumber; nitrate and location are rewritten on exit. Settings from TdmXAppl are read lazily
 * and reread when their generation changes. A private in-memory buffer filled by CopyChem holds
 * one chemistry line for the paste commands, and VerifyLabData and DoAnalysisDate serve a
 * chemistry print.
 */
#include "samples/labs/LabResults.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/Dataset.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"

#include <QRegularExpression>

namespace {

const QString kNA = QStringLiteral("N/A");
const QString kND = QStringLiteral("ND@0.1");

// A plain decimal number as typed ("5", "0.2", "1.", ".5", "-3"), blanks
// around it allowed. hundredths: rounded half away from zero; above100: the
// exact value is above 100.
struct Number {
    qint64 hundredths = 0;
    bool above100 = false;
};

std::optional<Number> readNumber(const QString &text)
{
    // Sign, whole digits and fraction are captured separately; "5", ".5" and "1." match, while
    // "1e3" and "1,5" do not.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch()) return std::nullopt;
    QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    // A bare sign or point such as "-" or "." has no digits and is refused.
    if (whole.isEmpty() && fraction.isEmpty()) return std::nullopt;
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))) whole.remove(0, 1);
    // Leading zeros are stripped first, so only significant digits count toward the limit; a lone
    // "0" stays.
    if (whole.size() > 15) return std::nullopt;  // beyond the currency range
    const qint64 units = whole.isEmpty() ? 0 : whole.toLongLong();
    const QString two = (fraction + QStringLiteral("00")).left(2);
    qint64 h = units * 100 + two.toLongLong();
    // Only the third fraction digit decides rounding, and the sign is applied afterwards, giving
    // half away from zero: "1.235" makes 123 then 124, "-1.235" makes -124, and "1.2349" stays
    // 123.
    if (fraction.size() > 2 && fraction.at(2) >= QLatin1Char('5')) ++h;
    const bool anyFraction = fraction.contains(QRegularExpression(QStringLiteral("[1-9]")));
    const bool negative = m.captured(1) == QLatin1String("-");
    Number n;
    n.hundredths = negative ? -h : h;
    // "100" and "100.00" are not above 100, but "100.001" is; negative values never are.
    n.above100 = !negative && (units > 100 || (units == 100 && anyFraction));
    return n;
}

bool hasRow(const data::Dataset &ds)
{
    // A dataset being edited or inserted counts as having a row even when it is otherwise empty.
    return ds.active() && (ds.inWriteState() || !ds.isEmpty());
}

}  // namespace

TLabResults::TLabResults(TDataModule_Lab1 &lab, TdmXAppl &appl) : lab_(lab), appl_(appl) {}

TLabResults::~TLabResults() = default;

void TLabResults::ReadSettings()
{
    settingsAt_ = appl_.SettingsGeneration();
    ListBox_VerifyLabBeforePrint = appl_.ApplVarGetList(QStringLiteral("RequiredFieldsLabBeforePrint"));
    NitrateDefault = appl_.ApplVarWithDefault(QStringLiteral("NitrateDefault"), QString());
}

void TLabResults::RefreshSettings()
{
    // Settings are read on first use and afterwards only when the application reports a different
    // generation.
    if (!settingsAt_ || *settingsAt_ != appl_.SettingsGeneration()) ReadSettings();
}

// ---- microbiology results ------------------------------------------------------------------

TLabResults::Typed TLabResults::ResidualTyping(const QString &text)
{
    static const QString refused = QStringLiteral("ABCDEFGHIJKLMOPQRSTUVWXYZ,/)(-_+=[]{}\\|!@#$%^&*");
    Typed t{text, {}};
    if (text.size() == 1) {
        const QString up = text.toUpper();
        if (up != QLatin1String("N") && refused.contains(up)) {
            t.text.clear();
            t.message = QStringLiteral("Only N/A and numeric results allowed");
            return t;
        }
    }
    if (text.size() == 2) {
        const QString up = text.toUpper();
        if (up == kNA.left(2)) return {kNA, {}};
        if (up == kND.left(2)) return {kND, {}};
    }
    // Text not starting with a digit or point, such as "N/A" or "-1", comes back unchanged and
    // unreported.
    if (text.isEmpty() || !(text.at(0).isDigit() || text.at(0) == QLatin1Char('.'))) return t;
    const std::optional<Number> n = readNumber(text);
    if (!n) {
        // The last character is taken as the one that broke the number: "1.2." becomes "1.2".
        t.text.chop(1);
        t.message = QStringLiteral("N/A, ND@0.1 or 99.99 style only");
    } else if (n->above100) {
        // A value above 100 is kept; only the warning is shown.
        t.message = QStringLiteral("Value must be less than 100.");
    }
    return t;
}

std::optional<QString> TLabResults::ResidualStored(const QString &value)
{
    if (value == kNA || value == kND) return value;
    const std::optional<Number> n = readNumber(value);
    if (!n) return std::nullopt;
    return data::Money::fromRaw(n->hundredths * 100).format(QStringLiteral("00.00"));
}

QString TLabResults::EditResidual_CL2Change(const QString &text)
{
    data::Dataset &h2o = *lab_.Query_LabsH2o;
    // Outside an edit the text is passed back untouched; in an edit the field is written only when
    // the check changed the text, and the returned text is what the editor should show.
    if (!h2o.inWriteState()) return text;
    const Typed t = ResidualTyping(text);
    if (t.text != text) h2o[QStringLiteral("Residual_CL2")].setAsString(t.text);
    if (!t.message.isEmpty()) ui::seam().message(t.message);
    return t.text;
}

void TLabResults::EditResidual_CL2Exit()
{
    data::Dataset &h2o = *lab_.Query_LabsH2o;
    if (!hasRow(h2o)) return;
    data::Field &f = h2o[QStringLiteral("Residual_CL2")];
    const std::optional<QString> stored = ResidualStored(f.asString());
    if (!stored) {
        ui::seam().message(QStringLiteral("Invalid input - N/A or xx.xx"));
        return;
    }
    // An unchanged value starts no edit, so merely leaving the field does not put the dataset into
    // edit state.
    if (*stored == f.asString()) return;
    ktuCheckEdit(h2o);
    f.setAsString(*stored);
}

QString TLabResults::NitrateStored(const QString &value, const QString &nitrateDefault)
{
    // Only the exact text "ND" is replaced; with no NitrateDefault setting the default is empty
    // and the field is cleared.
    return value == QLatin1String("ND") ? nitrateDefault : value;
}

void TLabResults::EditNitrateExit()
{
    data::Dataset &h2o = *lab_.Query_LabsH2o;
    if (!hasRow(h2o)) return;
    data::Field &f = h2o[QStringLiteral("Nitrate")];
    // Refreshing first lets a changed NitrateDefault setting take effect.
    RefreshSettings();
    const QString stored = NitrateStored(f.asString(), NitrateDefault);
    if (stored == f.asString()) return;
    ktuCheckEdit(h2o);
    f.setAsString(stored);
}

// ---- the lab row ------------------------------------------------------------------------------

std::pair<QString, QString> TLabResults::SplitLocation(const QString &text)
{
    // The first 20 characters go to Location and up to 999 more to Location2: 25 characters split
    // 20 and 5.
    return {text.left(20), text.mid(20, 999)};
}

bool TLabResults::edLocationExit(const QString &text)
{
    // An empty entry leaves both columns as they are and reports false.
    if (text.isEmpty()) return false;
    data::Dataset &lab = *lab_.Query_Lab;
    if (!hasRow(lab)) return false;
    const auto [first, rest] = SplitLocation(text);
    ktuCheckEdit(lab);
    lab[QStringLiteral("Location")].setAsString(first);
    lab[QStringLiteral("Location2")].setAsString(rest);
    return true;
}

// ---- chemistry lines ----------------------------------------------------------------------------

QStringList TLabResults::PastedColumns(Paste kind)
{
    switch (kind) {
    case Paste::Results: return {QStringLiteral("Results"), QStringLiteral("Test_Date"), QStringLiteral("Tech")};
    case Paste::LabID: return {QStringLiteral("LabID"), QStringLiteral("Certified")};
    case Paste::Method: return {QStringLiteral("Method")};
    case Paste::Qualifier: return {QStringLiteral("Qualifier")};
    }
    // Reached only for a value outside the four kinds, which pastes nothing.
    return {};
}

bool TLabResults::copied() const
{
    if (copy_ && copy_->active() && !copy_->isEmpty()) return true;
    ui::seam().message(QStringLiteral("Please copy result line before pasteing"));
    return false;
}

void TLabResults::CopyChem()
{
    data::Dataset &chem = *lab_.Query_LabChem;
    if (!hasRow(chem)) return;
    // The buffer is built once from the data fields of the chemistry dataset and reused
    // afterwards; each copy empties it and leaves exactly one row.
    if (!copy_) {
        copy_ = std::make_unique<data::MemDataset>();
        copy_->setObjectName(QStringLiteral("tblCopyChem_"));
        for (const data::Field *f : chem.fields())
            if (f->isData()) copy_->addField({f->name(), f->type(), f->size()});
    }
    ktuCheckActive(*copy_);
    copy_->emptyTable();
    copy_->append();
    CopyFieldbyField(chem, *copy_);
    copy_->post();
}

void TLabResults::CloseCopyBuffer()
{
    if (copy_ && copy_->active()) copy_->close();
}

void TLabResults::pasteInto(Paste kind)
{
    data::Dataset &chem = *lab_.Query_LabChem;
    ktuCheckEdit(chem);
    // copy_ is dereferenced unchecked, so callers test copied() first; each paste is posted at
    // once.
    for (const QString &column : PastedColumns(kind)) chem[column].setValue((*copy_)[column].value());
    chem.post();
}

void TLabResults::PasteOne()
{
    if (!copied() || !hasRow(*lab_.Query_LabChem)) return;
    pasteInto(Paste::Results);
}

void TLabResults::PasteAll(Paste kind)
{
    if (!copied()) return;
    data::Dataset &chem = *lab_.Query_LabChem;
    if (!hasRow(chem)) return;
    // Rows are chosen by a non-empty Method column, or Qualifier for qualifier pastes, so a
    // Results or LabID paste-all also follows Method.
    const QString test = kind == Paste::Qualifier ? QStringLiteral("Qualifier") : QStringLiteral("Method");
    chem.checkBrowseMode();
    const data::DisabledControls quiet(chem);
    // The walk starts at the current row, not the first, and ends after the row whose recNo
    // reaches recordCount, with the controls disabled throughout.
    for (;;) {
        if (!chem[test].asString().isEmpty()) pasteInto(kind);
        if (chem.recNo() >= chem.recordCount()) break;
        chem.next();
    }
}

void TLabResults::GetDetectionLimits()
{
    data::Dataset &chem = *lab_.Query_LabChem;
    ktuCheckActive(chem);
    data::Db &db = *lab_.connection();
    chem.checkBrowseMode();
    {
        const data::DisabledControls quiet(chem);
        chem.first();
        while (!chem.eof()) {
            const QString code = chem[QStringLiteral("Test_code")].asString();
            // The first matching testsub row by test code, order and row id gives the limit; Tests
            // is asked only when that is empty, and DetLimit is written only for a non-empty value
            // that differs.
            QString limit = db.scalar(QStringLiteral("SELECT TestsDetLimit FROM testsub WHERE Sub_Code = :c "
                                                     "ORDER BY Test_Code, Test_order, TestSubRowID LIMIT 1"),
                                      {{QStringLiteral("c"), code}})
                                .toString();
            if (limit.isEmpty())
                limit = db.scalar(QStringLiteral("SELECT TestsDetLimit FROM Tests WHERE Test_Code = :c"),
                                  {{QStringLiteral("c"), code}})
                            .toString();
            if (!limit.isEmpty() && limit != chem[QStringLiteral("DetLimit")].asString()) {
                chem.edit();
                chem[QStringLiteral("DetLimit")].setAsString(limit);
                chem.post();
            }
            chem.next();
        }
    }
    chem.refresh();
}

// ---- before a chemistry print --------------------------------------------------------------------

bool TLabResults::VerifyLabData(QDate &lastAnalysis)
{
    lastAnalysis = QDate();
    data::Dataset &lab = *lab_.Query_Lab;
    data::Db &db = *lab_.connection();
    RefreshSettings();
    bool ok = true;
    for (const QString &line : std::as_const(ListBox_VerifyLabBeforePrint)) {
        const QString name = line.trimmed();
        if (name.isEmpty()) continue;
        // A setting naming a column Labs lacks stops the whole check at once with a warning,
        // before any chemistry line is looked at.
        if (!db.hasColumn(QStringLiteral("Labs"), name)) {
            ui::seam().message(QStringLiteral("Setting RequiredFieldsLabBeforePrint names \"%1\", which is not a "
                                              "column of Labs. Correct the setting.")
                                   .arg(name),
                               ui::Seam::Icon::Warning);
            return false;
        }
        // Without a lab row every listed column is reported missing; each missing value gets its
        // own message and the check goes on.
        const data::Field *f = hasRow(lab) ? lab.findField(name) : nullptr;
        if (f && !f->asString().isEmpty()) continue;
        ui::seam().message(name + QStringLiteral(" - is a Required before Printing.  It must have a value."));
        ok = false;
    }

    data::Dataset &chem = *lab_.Query_LabChem;
    ktuCheckActive(chem);
    chem.checkBrowseMode();
    // The data source is disabled for the walk and enabled again on both the normal and the
    // exception path.
    lab_.DataSource_LabChem->setEnabled(false);
    const data::Bookmark here = chem.bookmark();
    try {
        chem.first();
        while (!chem.eof()) {
            const QDate tested = chem[QStringLiteral("Test_Date")].asDate();
            if (!chem[QStringLiteral("Method")].asString().isEmpty() && !tested.isValid()) {
                ui::seam().message(QStringLiteral("Not all lab results are reported / ")
                                   + chem[QStringLiteral("Test_desc")].asString() + QLatin1Char('\n')
                                   + QStringLiteral("If an analyte has a method it must have results"));
                ok = false;
            }
            // lastAnalysis ends as the Test_Date of the last row walked, which may be invalid,
            // rather than the latest date.
            lastAnalysis = tested;
            chem.next();
        }
        // The old position is restored only while its bookmark is still valid.
        if (here && chem.bookmarkValid(here)) chem.gotoBookmark(here);
    } catch (...) {
        lab_.DataSource_LabChem->setEnabled(true);
        throw;
    }
    lab_.DataSource_LabChem->setEnabled(true);
    return ok;
}

void TLabResults::DoAnalysisDate(const QDate &d)
{
    data::Dataset &lab = *lab_.Query_Lab;
    if (!d.isValid() || !hasRow(lab)) return;
    // Only an empty Date_analysis on a chemistry lab is filled; an existing date is left as it is.
    if (!lab[QStringLiteral("Date_analysis")].isNull()) return;
    if (lab[QStringLiteral("TestType")].asString() != QLatin1String("C")) return;
    ktuCheckEdit(lab);
    lab[QStringLiteral("Date_analysis")].setValue(d);
}

void TLabResults::DeleteBlankRec(const QString &table, const QString &column, const QString &column2)
{
    data::Db &db = *lab_.connection();
    // Table and column names pass checkTable and checkColumn before being spliced in; with column2
    // a row is deleted only when both columns are NULL.
    const QString t = db.checkTable(table);
    QString where = db.checkColumn(t, column) + QStringLiteral(" IS NULL");
    if (!column2.isEmpty()) where += QStringLiteral(" AND ") + db.checkColumn(t, column2) + QStringLiteral(" IS NULL");
    ktuExecSQL(*lab_.AdsQuery1, QStringLiteral("DELETE FROM %1 WHERE %2").arg(t, where));
}
