/*
 * Handles test rows on a lab's chemistry view. A typed test is filled from the catalogue, given a
 * collection deadline and a price, and, when it is a group, expanded into member rows in one
 * database transaction. The lab's Total_due is recomputed from the chemistry prices, and a
 * customer's or source's due date is pushed on when a test links to one. FillFromCatalogue and
 * TestList both go through planGroup, which walks the testsub tree depth first, runs
 * CheckInfoUpdate for each test it visits and uses expanding_ to stop cycles. Then
 * inOneTransaction posts and addMembers appends the rows, and backTo returns to the group's row.
 * The helpers reopen the data module's shared views (Query_Tests, Query_TestSub, AdsQuery1), so a
 * call moves whatever row those views stood on.
 */
#include "samples/labs/LabTests.h"

#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/Dates.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

#include <functional>
#include <vector>

// The only columns a catalogue Linkfield may name; DueDateColumn returns the spelling used here.
const QStringList TLabTests::DueDateColumns{QStringLiteral("Next_inorganic_due_inlast"),
                                            QStringLiteral("Next_organic_due_orlast"),
                                            QStringLiteral("Next_Volatile_Organic"),
                                            QStringLiteral("Next_radiological_due_rad")};

namespace {

// A missing column yields empty text instead of an error, so optional catalogue columns can be
// read on any view.
QString text(const data::Dataset &ds, const char *field)
{
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

// Empty text is stored as no value.
void setText(data::Dataset &ds, const char *field, const QString &value)
{
    ds[QString::fromLatin1(field)].setValue(value.isEmpty() ? QVariant() : QVariant(value));
}

// The catalogue columns the rules read, from the current row of a Tests view.
struct CatalogueTest {
    bool exists = false;
    QString detLimit, certCode, certified, linkField;
    int pushDateBy = 0;
};

// The Tests view is left open on the found row, and FillFromCatalogue copies from that row, so any
// later call moves it. On no match, exists stays false and every text is empty.
CatalogueTest catalogueRow(data::QueryDataset &tests, const QString &code)
{
    tests.close();
    tests.setParam(TDataModule_Lab1::ParamTestCode, code);
    tests.open();
    CatalogueTest t;
    if (tests.isEmpty()) return t;
    t.exists = true;
    t.detLimit = text(tests, "TestsDetLimit");
    t.certCode = text(tests, "TestsCertCode");
    t.certified = text(tests, "Certified");
    t.linkField = text(tests, "Linkfield");
    t.pushDateBy = tests[QStringLiteral("PushDateby")].asInteger();
    return t;
}

struct Member {
    QString code, desc, method, limits, units, stateCode, certified, detLimit, certCode;
    data::Hundredths order;
};

// The members come back in the order the query returns them; the view is closed afterwards either
// way.
std::vector<Member> membersOf(data::QueryDataset &testSub, const QString &group)
{
    testSub.close();
    testSub.setParam(TDataModule_Lab1::ParamTestCode, group);
    testSub.open();
    std::vector<Member> out;
    for (testSub.first(); !testSub.eof(); testSub.next())
        out.push_back({text(testSub, "Sub_Code"), text(testSub, "Test_Desc"), text(testSub, "Method"),
                       text(testSub, "Limits"), text(testSub, "Units"), text(testSub, "StateCode"),
                       text(testSub, "Certified"), text(testSub, "TestsDetLimit"), text(testSub, "TestsCertCode"),
                       testSub[QStringLiteral("Test_order")].asHundredths()});
    testSub.close();
    return out;
}

}  // namespace

TLabTests::TLabTests(TDataModule_Lab1 &lab) : lab_(lab) {}

// ---- rules on values ----------------------------------------------------------------------

data::Money TLabTests::PriceOfCategory(const std::array<data::Money, 5> &levels, const QString &category)
{
    // An empty category counts as 1. From the chosen level it falls back to the nearest lower
    // level with a price: levels {10, 0, 0, 0, 0} and category "3" check 3, then 2, then 1, and
    // give 10. If every level is zero, the result is an empty Money.
    const QString cat = category.isEmpty() ? QStringLiteral("1") : category;
    bool ok = false;
    const int n = cat.trimmed().toInt(&ok);
    if (!ok || n < 1 || n > 5)
        throw data::DbError(data::ErrorKind::Conversion,
                            QStringLiteral("Price category '%1' is not a number from 1 to 5").arg(cat));
    for (int level = n; level >= 1; --level)
        if (!levels[size_t(level - 1)].isZero()) return levels[size_t(level - 1)];
    return data::Money();
}

QString TLabTests::CollectionTime(const QString &timeCollected)
{
    // Bare digits get a colon: "930" becomes "9:30" and "1430" becomes "14:30". Text that already
    // has a colon is returned as typed.
    if (timeCollected.contains(QLatin1Char(':'))) return timeCollected;
    if (timeCollected.size() == 3) return timeCollected.left(1) + QLatin1Char(':') + timeCollected.mid(1, 2);
    return timeCollected.left(2) + QLatin1Char(':') + timeCollected.mid(2, 2);
}

QDateTime TLabTests::CollectedAt(const QDate &dateCollected, const QString &timeCollected)
{
    const QString joined = data::formatDate(dateCollected) + QLatin1Char(' ') + CollectionTime(timeCollected);
    const auto at = data::parseDateTime(joined);
    // An unparsable date or time throws a conversion error, which is what stops a test being
    // filled on a lab with a bad collection time.
    if (!at || !at->isValid())
        throw data::DbError(data::ErrorKind::Conversion, QStringLiteral("'%1' is not a valid date and time").arg(joined));
    return *at;
}

QDate TLabTests::PushDate(const QDate &date, int years)
{
    QDate d = date;
    // Each year adds 365 days, plus one more when the day landed on falls in a leap year. Zero or
    // negative years return the date unchanged.
    for (int i = 0; i < years; ++i) {
        d = d.addDays(365);
        if (QDate::isLeapYear(d.year())) d = d.addDays(1);
    }
    return d;
}

QString TLabTests::DueDatePrompt(const QString &linkField, const QDate &from, const QDate &to)
{
    return QStringLiteral("Update - ") + linkField + QStringLiteral("? from ") + data::formatDate(from)
           + QStringLiteral(" to ") + data::formatDate(to);
}

QString TLabTests::DueDateColumn(const QString &linkField)
{
    // Matching ignores case and surrounding spaces; an empty result means the link names no due
    // date column.
    const QString name = linkField.trimmed();
    for (const QString &c : DueDateColumns)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    return {};
}

// ---- the lab's views ------------------------------------------------------------------------

QDateTime TLabTests::labCollectedAt() const
{
    data::Dataset &lab = *lab_.Query_Lab;
    ktuCheckActive(lab);
    // Throws when the lab view is inactive or its collection date and time do not parse.
    return CollectedAt(lab[QStringLiteral("Date_collected")].asDate(), lab[QStringLiteral("Time_Collected")].asString());
}

int TLabTests::GetWarningHours(const QString &testCode)
{
    data::QueryDataset &q = *lab_.AdsQuery1;
    // Uses AdsQuery1 and closes it again. Text that is not a number, and anything below 1, gives 0
    // hours.
    const QString hours = ktuSQLString(q, QStringLiteral("SELECT CollectedHours FROM Tests WHERE Test_Code = :code"),
                                       {{QStringLiteral("code"), testCode}});
    q.close();
    const int n = hours.toInt();
    return n < 1 ? 0 : n;
}

void TLabTests::setDeadline(const QDateTime &collected, int hours)
{
    data::Dataset &chem = *lab_.Query_LabChem;
    // With no row and no row being written there is nothing to set. The view is posted only when
    // this call started the edit itself; an insert or edit already under way is left for the
    // caller to post.
    if (!chem.inWriteState() && chem.isEmpty()) return;
    const bool edited = chem.state() == data::DsState::Browse;
    if (edited) chem.edit();
    // Holding times are elapsed time: a deadline across a clock change stays that many hours away.
    const QDateTime deadline = collected.addSecs(qint64(hours) * 3600);
    chem[QStringLiteral("DTTM1")].setValue(deadline);
    if (hours == 0) chem[QStringLiteral("DTTM2")].setValue(deadline);
    if (edited) chem.post();
}

void TLabTests::CalcWarningTime()
{
    const QDateTime collected = labCollectedAt();
    setDeadline(collected, GetWarningHours(text(*lab_.Query_LabChem, "Test_code")));
}

void TLabTests::Total_DueUpdate()
{
    data::Dataset &chem = *lab_.Query_LabChem;
    data::Dataset &lab = *lab_.Query_Lab;
    // The lab of the current chemistry row; with none left, the lab shown.
    QVariant labNo = chem.active() ? chem[QStringLiteral("LabNo")].value() : QVariant();
    ktuCheckActive(lab);
    if (labNo.isNull() && lab.findField(QStringLiteral("LabNo"))) labNo = lab[QStringLiteral("LabNo")].value();

    data::QueryDataset &sum = *lab_.Query_ChemPriceSUM;
    sum.close();
    sum.setParam(TDataModule_Lab1::ParamSumLab, labNo);
    sum.open();
    const data::Money total = sum[QStringLiteral("PriceSum")].asMoney();
    sum.close();

    // The sum is queried even when there is no lab row, but it is written only when there is one.
    if (!lab.inWriteState() && lab.isEmpty()) return;  // no lab row to hold it
    const bool wasWriting = lab.inWriteState();
    data::Field &totalDue = lab[QStringLiteral("Total_due")];
    data::Field &balance = lab[QStringLiteral("Balance")];
    const QVariant oldTotal = totalDue.value(), oldBalance = balance.value();
    // On failure, a lab that was not in edit is cancelled. One that was already in edit keeps its
    // edit with Total_due and Balance back at their earlier values. The error is rethrown in both
    // cases.
    ktuCheckEdit(lab);
    try {
        totalDue.setValue(QVariant::fromValue(total));
        lab.post();
    } catch (...) {
        if (!wasWriting) {
            lab.cancel();
        } else if (lab.inWriteState()) {
            totalDue.setValue(oldTotal);
            balance.setValue(oldBalance);
        }
        throw;
    }
}

void TLabTests::EditTotal_dueChange()
{
    data::Dataset &lab = *lab_.Query_Lab;
    // Balance = Total_due − Paid is set only while the lab's source is enabled and there is a row.
    // The row is put into edit but not posted.
    if (!lab_.DataSource_Lab->enabled() || !lab.active()) return;
    if (!lab.inWriteState() && lab.isEmpty()) return;
    ktuCheckEdit(lab);
    lab[QStringLiteral("Balance")].setValue(
        QVariant::fromValue(lab[QStringLiteral("Total_due")].asMoney() - lab[QStringLiteral("Paid")].asMoney()));
}

data::Money TLabTests::PriceBreak()
{
    // The BeforePricing hook runs first, so it can change the row or PriceCat before Price_1 to
    // Price_5 are read.
    if (BeforePricing) BeforePricing();
    const data::Dataset &chem = *lab_.Query_LabChem;
    std::array<data::Money, 5> levels;
    for (int i = 0; i < 5; ++i) levels[size_t(i)] = chem[QStringLiteral("Price_%1").arg(i + 1)].asMoney();
    return PriceOfCategory(levels, PriceCat);
}

// A member row to add: the member, what it takes from the catalogue, and its
// depth below the group typed (1: a member of that group).
struct TLabTests::Planned {
    Member member;
    QString detLimit, labId;
    int depth = 1;
};

// Runs for any chemistry row being written. Only a row typed by hand is filled and posted, with
// its group's members added in the same transaction. Other rows just get the lab's customer and
// lab number.
void TLabTests::FillFromCatalogue(const QString &testCode)
{
    if (!lab_.DataSource_LabChem->enabled()) return;
    ui::BusyCursor busy;
    data::Dataset &chem = *lab_.Query_LabChem;
    data::Dataset &lab = *lab_.Query_Lab;
    const CatalogueTest test = catalogueRow(*lab_.Query_Tests, testCode);

    const QString desc = text(chem, "Test_desc");
    // Member rows get a description with a leading space (see addMembers), so they pass this check
    // and are stopped by typedRow instead.
    if (!desc.isEmpty() && desc.at(0) > QLatin1Char(' ')) return;  // filled already
    // Rows that addMembers appends always carry a Test_Order, so a zero order marks a row typed by
    // hand.
    const bool typedRow = chem[QStringLiteral("Test_Order")].asHundredths().isZero();
    // Checked before anything is copied: a test typed too early is not saved half-filled.
    const QDateTime collected = typedRow ? labCollectedAt() : QDateTime();

    ktuCheckEdit(chem);
    chem[QStringLiteral("Customer_code")].setValue(lab[QStringLiteral("Customer_code")].value());
    chem[QStringLiteral("LabNo")].setValue(lab[QStringLiteral("LabNo")].value());
    // Rows that are not typed are left in edit here, unposted.
    if (!typedRow) return;

    // The fill completes or leaves no row: a row that cannot be filled or
    // priced is dropped, not kept half-filled to be saved later.
    std::vector<Planned> members;
    try {
        // Copies from the Tests row that catalogueRow opened above; nothing touches that view in
        // between.
        CopyFieldbyFieldExclude(*lab_.Query_Tests, chem, QStringLiteral("Test_Code"));
        setDeadline(collected, GetWarningHours(testCode));
        setText(chem, "DetLimit", test.detLimit);
        // The cert lab falls back to CurrentCertLabID when the test has no cert code.
        setText(chem, "LabID", test.certCode.isEmpty() ? CurrentCertLabID() : test.certCode);
        setText(chem, "Certified", test.certified);

        // The state code of the test's group memberships, when exactly one names one.
        data::QueryDataset &q = *lab_.AdsQuery1;
        // Only when exactly one membership names a state code does the query stand on that row,
        // with StateCode as its field 0.
        if (ktuSQLRecordCount(q, QStringLiteral("SELECT StateCode FROM testsub WHERE Sub_Code = :code AND StateCode IS NOT NULL"),
                              {{QStringLiteral("code"), testCode}})
            == 1)
            chem[QStringLiteral("StateCode")].setValue(q.field(0).value());
        q.close();

        // A price already on the row is kept.
        if (chem[QStringLiteral("Price")].asMoney().isZero())
            chem[QStringLiteral("Price")].setValue(QVariant::fromValue(PriceBreak()));
        // A group is expanded only when the row has a description after the copy. Planning may ask
        // due-date questions before anything is posted.
        if (!text(chem, "Test_desc").isEmpty()) planGroup(testCode, 0, members);
    } catch (...) {
        if (chem.inWriteState()) chem.cancel();
        throw;
    }
    const QVariant customer = chem[QStringLiteral("Customer_code")].value();
    const QVariant labNo = chem[QStringLiteral("LabNo")].value();
    const data::Hundredths groupOrder = chem[QStringLiteral("Test_Order")].asHundredths();
    // posted tells inOneTransaction whether the typed row's own post went through. If only that
    // post failed, the row stays on screen as typed.
    data::Bookmark groupRow = 0;
    bool posted = false;
    inOneTransaction(
        [&] {
            chem.post();
            posted = true;
            groupRow = chem.bookmark();
            if (!members.empty()) addMembers(members, groupOrder, customer, labNo, collected);
        },
        &posted);
    if (!members.empty()) backTo(groupRow);
}

bool TLabTests::orderInUse(const QVariant &labNo, data::Hundredths order)
{
    data::Db &db = *lab_.Query_LabChem->db();
    // The database is asked, not the view, so rows posted earlier in the same addMembers loop are
    // counted.
    return db.rowCount(QStringLiteral("SELECT LabsChemRowID FROM LabsChem WHERE LabNo = :lab AND Test_Order = :o")
                           + db.limitClause(1),
                       {{QStringLiteral("lab"), labNo}, {QStringLiteral("o"), QVariant::fromValue(order)}})
           > 0;
}

void TLabTests::planGroup(const QString &testCode, int depth, std::vector<Planned> &plan)
{
    // Runs for every test visited, leaves included, before it is known whether the test is a
    // group.
    CheckInfoUpdate(testCode);
    const std::vector<Member> members = membersOf(*lab_.Query_TestSub, testCode);
    if (members.empty()) return;  // no group
    // expanding_ holds the path of groups being expanded. For example, with A containing B and B
    // containing A, the plan is B at depth 1 and A at depth 2. A is warned about with the path "A
    // > B > A" and is not expanded again.
    expanding_ << testCode;
    try {
        for (const Member &m : members) {
            const CatalogueTest test = catalogueRow(*lab_.Query_Tests, m.code);
            // Each member's row is planned before its own members, so the plan lists each row
            // ahead of the rows below it. The detection limit and lab id come from testsub first,
            // then the catalogue, then CurrentCertLabID.
            Planned p{m, m.detLimit, m.certCode, depth + 1};
            if (test.exists && p.detLimit.isEmpty()) p.detLimit = test.detLimit;
            if (p.labId.isEmpty() && test.exists) p.labId = test.certCode;
            if (p.labId.isEmpty()) p.labId = CurrentCertLabID();
            plan.push_back(p);
            if (expanding_.contains(m.code)) {
                ui::seam().message(QStringLiteral("Test group %1 contains itself (%2); it is expanded only once.")
                                       .arg(m.code, (expanding_ + QStringList{m.code}).join(QLatin1String(" > "))),
                                   ui::Seam::Icon::Warning);
                continue;
            }
            planGroup(m.code, depth + 1, plan);
        }
    } catch (...) {
        // The path is unwound on errors too, so a later expansion does not see stale groups.
        expanding_.removeLast();
        throw;
    }
    expanding_.removeLast();
}

void TLabTests::addMembers(const std::vector<Planned> &plan, data::Hundredths groupOrder, const QVariant &customer,
                           const QVariant &labNo, const QDateTime &collected)
{
    // With the source off, FillFromCatalogue returns at its first check, so appended rows are not
    // filled again.
    data::SourceOff off(*lab_.DataSource_LabChem);
    data::Dataset &chem = *lab_.Query_LabChem;
    // The order of the last row added at each depth: a member follows its group's row.
    std::vector<data::Hundredths> lastAt{groupOrder};
    for (const Planned &p : plan) {
        lastAt.resize(size_t(p.depth));
        data::Hundredths order = lastAt.back() + p.member.order;
        while (orderInUse(labNo, order)) order += data::Hundredths::fromRaw(1);

        chem.append();
        chem[QStringLiteral("Customer_code")].setValue(customer);
        chem[QStringLiteral("LabNo")].setValue(labNo);
        chem[QStringLiteral("Test_Order")].setValue(QVariant::fromValue(order));
        setText(chem, "Test_code", p.member.code);
        setText(chem, "Test_desc", QLatin1Char(' ') + p.member.desc);
        setText(chem, "Method", p.member.method);
        setText(chem, "Limits", p.member.limits);
        setText(chem, "Units", p.member.units);
        setText(chem, "StateCode", p.member.stateCode);
        setText(chem, "LabID", p.labId);
        setText(chem, "Certified", p.member.certified);
        setText(chem, "DetLimit", p.detLimit);
        setDeadline(collected, GetWarningHours(p.member.code));
        chem.post();
        lastAt.push_back(order);
    }
}

// Writes the tests in one immediate transaction, so they all land or none do.
void TLabTests::inOneTransaction(const std::function<void()> &write, const bool *rowPosted)
{
    data::Dataset &chem = *lab_.Query_LabChem;
    data::Dataset &lab = *lab_.Query_Lab;
    // The lab's own pending changes go first: a failure below takes back only the tests.
    if (lab.inWriteState()) lab.post();
    try {
        data::Transaction tx(*lab_.Query_LabChem->db(), data::Transaction::Mode::Immediate);
        write();
        tx.commit();
    } catch (...) {
        // Taken back whole: the views read again what the database holds.
        try {
            // A filled row whose own post was refused stays as typed, unsaved, to be saved again.
            const bool keepRow = rowPosted && !*rowPosted && chem.state() == data::DsState::Insert;
            if (!keepRow && chem.inWriteState()) chem.cancel();
            if (lab.inWriteState()) lab.cancel();
            lab.refresh();
            if (!keepRow) chem.refresh();
        } catch (const std::exception &) {
        }
        throw;
    }
}

void TLabTests::backTo(const data::Bookmark &groupRow)
{
    // The rows as they are read: in Test_Order, on the group's row.
    data::Dataset &chem = *lab_.Query_LabChem;
    // An unusable bookmark leaves the view where it is.
    if (!chem.bookmarkValid(groupRow)) return;
    chem.gotoBookmark(groupRow);
    chem.refresh();
}

// Expands a group below the current chemistry row, using that row's customer, lab and order
// without filling or posting the row itself.
void TLabTests::TestList(const QString &testCode)
{
    data::Dataset &chem = *lab_.Query_LabChem;
    const QVariant customer = chem[QStringLiteral("Customer_code")].value();
    const QVariant labNo = chem[QStringLiteral("LabNo")].value();
    const data::Hundredths groupOrder = chem[QStringLiteral("Test_Order")].asHundredths();
    const data::Bookmark groupRow = chem.bookmark();
    std::vector<Planned> members;
    planGroup(testCode, 0, members);
    if (members.empty()) return;
    // The collection time is read after planning, so a bad time throws only after any due-date
    // questions.
    const QDateTime collected = labCollectedAt();
    inOneTransaction([&] { addMembers(members, groupOrder, customer, labNo, collected); });
    backTo(groupRow);
}

// Returns true only when the sources view ends up on the lab's source row. A different source
// being edited is never left.
bool TLabTests::labSourceRow(const QString &customer, const QString &sourceId)
{
    data::QueryDataset &sources = *dmCust->Query_Source;
    const auto isLabSource = [&] {
        return sources.active() && (sources.inWriteState() || !sources.isEmpty())
               && text(sources, "WSFSTATECODE") == sourceId;
    };
    if (sources.active() && sources.param(TdmCust::ParamSource).toString() == customer) {
        if (isLabSource()) return true;
        if (sources.inWriteState()) return false;  // another source is being edited: not moved off it
        if (sources.locate(QStringLiteral("WSFSTATECODE"), sourceId)) return true;
    }
    // The view holds another customer's sources, or is narrowed to another source.
    dmCust->Sync_SourceID(customer, sourceId);
    return isLabSource();
}

void TLabTests::CheckInfoUpdate(const QString &testCode)
{
    // The Tests view is closed again straight away. Tests that are missing or have no Linkfield
    // change nothing.
    const CatalogueTest test = catalogueRow(*lab_.Query_Tests, testCode);
    lab_.Query_Tests->close();
    if (!test.exists || test.linkField.trimmed().isEmpty()) return;
    const QString column = DueDateColumn(test.linkField);
    if (column.isEmpty()) {
        ui::seam().message(QStringLiteral("Test %1 links to \"%2\", which is no due date of a customer or source; "
                                          "no due date was changed.")
                               .arg(testCode, test.linkField),
                           ui::Seam::Icon::Warning);
        return;
    }
    // The customer module may be absent; then no due date is touched.
    if (!dmCust) return;
    data::Dataset &lab = *lab_.Query_Lab;
    const QString sourceId = lab.active() ? text(lab, "SourceID") : QString();
    const bool onSource = !sourceId.isEmpty();
    if (onSource && !labSourceRow(text(lab, "Customer_code"), sourceId)) return;
    // Labs with a SourceID update the source's due date; others update the customer's.
    data::Dataset &target = onSource ? static_cast<data::Dataset &>(*dmCust->Query_Source)
                                     : static_cast<data::Dataset &>(*dmCust->Query_Customer);
    if (!target.active() || (!target.inWriteState() && target.isEmpty())) return;
    data::Field *due = target.findField(column);
    // A null due date is left alone.
    if (!due || due->isNull()) return;

    const QDate from = due->asDate();
    const QDate to = PushDate(from, test.pushDateBy);
    const int yesNo = ui::Seam::Button::Yes | ui::Seam::Button::No;
    // The user confirms each push, with Yes as the default. A pushDateBy of 0 still asks, with
    // from and to equal.
    if (ui::seam().message(DueDatePrompt(test.linkField, from, to), ui::Seam::Icon::Question, yesNo, {},
                           ui::Seam::Button::Yes)
        != ui::Seam::Button::Yes)
        return;
    const bool wasWriting = target.inWriteState();
    ktuCheckEdit(target);
    try {
        due->setValue(to);
        target.post();
    } catch (const data::DbError &e) {
        if (!wasWriting) target.cancel();
        else due->setValue(from);
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    }
}
