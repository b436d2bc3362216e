/*
 * The lab window's data: a live query for one lab by its number, with its chemistry result rows
 * and water rows as detail datasets of DataSource_Lab, plus a price sum, a test-code pick list,
 * the system control row and other lookup and cleanup queries. A write to a result row and the
 * lab's new total share one transaction, and a renumbered lab takes its result rows along. Field
 * handlers are attached in the afterOpen events because fields exist only once a query opens.
 * Typed text and edits emit labEditBegun, and TLabTests does the catalogue fill, totals and
 * warning hours.
 */
#include "samples/labs/DataModule_Lab1.h"

#include "platform/ui/Seam.h"
#include "samples/labs/LabTests.h"


// The program's instance; the destructor clears it only when it still points at the module being
// destroyed.
TDataModule_Lab1 *DataModule_Lab1 = nullptr;

// Parameter names: getlab in Query_Lab, stLab in Query_ChemPriceSUM, TestCode in Query_Tests and
// Query_TestSub.
const QString TDataModule_Lab1::ParamLab = QStringLiteral("getlab");
const QString TDataModule_Lab1::ParamSumLab = QStringLiteral("stLab");
const QString TDataModule_Lab1::ParamTestCode = QStringLiteral("TestCode");

namespace {

// Query_LabChem: a row written to the database (insert, update or delete)
// and what the write brings about (the lab's new total) share one transaction.
class LabChemQuery : public data::QueryDataset {
public:
    using data::QueryDataset::QueryDataset;
    // Runs after the row is written but before the commit, so its own writes join that
    // transaction; the constructor sets it to Total_DueUpdate.
    std::function<void()> afterWrite;

protected:
    void doInsert(Row &row) override
    {
        written([&] { data::QueryDataset::doInsert(row); });
    }
    void doUpdate(Row &row) override
    {
        if (!changed(row)) return;  // a row posted unchanged writes nothing, the total neither
        written([&] { data::QueryDataset::doUpdate(row); });
    }
    void doDelete(const Row &row) override
    {
        written([&] { data::QueryDataset::doDelete(row); });
    }

private:
    // Only data fields are compared, value against original, so a row whose only change is in a
    // field that is not a data field counts as unchanged.
    bool changed(const Row &row) const
    {
        for (const data::Field *f : fields())
            if (f->isData() && !data::sameValue(row.values.value(f->index()), row.orig.value(f->index()))) return true;
        return false;
    }

    // Opens an immediate transaction, writes, runs afterWrite, then commits; if the write or
    // afterWrite throws, commit is never reached.
    template <typename Write>
    void written(Write write)
    {
        data::Transaction tx(database(), data::Transaction::Mode::Immediate);
        write();
        if (afterWrite) afterWrite();
        tx.commit();
    }
};

// Query_Lab: a lab whose number changes takes its result rows along, in one
// transaction; a number in use by another lab is refused and nothing moves.
class LabQuery : public data::QueryDataset {
public:
    using data::QueryDataset::QueryDataset;

protected:
    // Example: lab 1001 changed to 1002 updates the Labs row, then moves every LabsChem and
    // LabsH2o row from 1001 to 1002 and commits. If 1002 already exists, the unique violation is
    // rethrown with a readable message; any other error is rethrown unchanged.
    void doUpdate(Row &row) override
    {
        data::Field *labNo = findField(QStringLiteral("LabNo"));
        const QVariant from = labNo ? row.orig.value(labNo->index()) : QVariant();
        const QVariant to = labNo ? row.values.value(labNo->index()) : QVariant();
        // A missing LabNo field, a null original number (a new row) or an unchanged number takes
        // the plain update with no transaction here; numbers are compared as text.
        if (!labNo || from.isNull() || to.toString() == from.toString()) {
            data::QueryDataset::doUpdate(row);
            return;
        }
        data::Db &db = database();
        const data::Params move{{QStringLiteral("to"), to}, {QStringLiteral("from"), from}};
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        try {
            data::QueryDataset::doUpdate(row);
            db.exec(QStringLiteral("UPDATE LabsChem SET LabNo = :to WHERE LabNo = :from"), move).finish();
            db.exec(QStringLiteral("UPDATE LabsH2o SET LabNo = :to WHERE LabNo = :from"), move).finish();
        } catch (const data::DbError &e) {
            if (e.kind() != data::ErrorKind::UniqueViolation) throw;
            throw data::DbError(e.kind(),
                                QStringLiteral("Lab number %1 is in use by another lab; lab %2 keeps its number.")
                                    .arg(to.toString(), from.toString()),
                                e.nativeCode());
        }
        tx.commit();
        setParam(TDataModule_Lab1::ParamLab, to);  // a refresh finds the lab under its new number
    }
};

// Columns whose typed text marks the lab window's Save button.
const QStringList labTyped{
    "Customer_code", "LabNo",       "Invoice_no",   "Month",         "Date_collected", "Time_Collected", "Col_by",
    "Container",     "Date_received", "Time_received", "Recvd_by",   "Date_analysis",  "Time_analysis",  "Location",
    "Po",            "Comments",    "Cust_cat",     "Id",            "Tech",           "Cc_oshd",        "County",
    "Total_due",     "Paid",        "Date_Paid",    "Balance",       "Billing_type",   "Report_nox",     "TestType",
    "Customer_id",   "Date_reported", "Reported_by", "Control_no",   "SourceID"};
// Result and water columns. TestLookup is listed, but chemOpened replaces its handler right after
// markTyped, as labOpened does for Total_due and Paid.
const QStringList chemTyped{"Test_Order", "Test_code", "Test_desc", "Price",  "Results",   "Test_Date",
                            "Tech",       "Method",    "Units",     "Limits", "StateCode", "TestLookup"};
const QStringList h2oTyped{"Type_of_sample", "Method",   "Hr24",       "Hr48",      "Residual_CL2",
                           "TC_Abs_Prs",     "Fecal_Abs_Prs", "Ecoli_Abs_Prs", "Nitrate", "Date_Start",
                           "Time_Start",     "Tech",     "Prev_date"};

}  // namespace

// Every dataset and data source is created as a child of this module, so setConnection can find
// the queries later; tests_ gets a reference back to the module.
TDataModule_Lab1::TDataModule_Lab1(data::Db *db, QObject *parent)
    : QObject(parent), db_(db), tests_(std::make_unique<TLabTests>(*this))
{
    setObjectName(QStringLiteral("DataModule_Lab1"));

    Query_Lab = new LabQuery(db, QStringLiteral("Query_Lab"), this);
    Query_Lab->setSql(QStringLiteral("SELECT * FROM Labs WHERE LabNo = :getlab"));
    Query_Lab->setRequestLive(true);
    DataSource_Lab = new data::DataSource(Query_Lab, QStringLiteral("DataSource_Lab"), this);

    auto *chem = new LabChemQuery(db, QStringLiteral("Query_LabChem"), this);
    Query_LabChem = chem;
    // A row without an order counts as order 0: first, on both engines.
    Query_LabChem->setSql(
        QStringLiteral("SELECT * FROM LabsChem WHERE LabNo = :LabNo ORDER BY Test_Order NULLS FIRST, LabsChemRowID"));
    Query_LabChem->setRequestLive(true);
    // Result rows and water rows both take DataSource_Lab as their master source.
    Query_LabChem->setMasterSource(DataSource_Lab);
    DataSource_LabChem = new data::DataSource(Query_LabChem, QStringLiteral("DataSource_LabChem"), this);

    Query_LabsH2o = new data::QueryDataset(db, QStringLiteral("Query_LabsH2o"), this);
    Query_LabsH2o->setSql(QStringLiteral("SELECT * FROM LabsH2o WHERE LabNo = :LabNo"));
    Query_LabsH2o->setRequestLive(true);
    Query_LabsH2o->setMasterSource(DataSource_Lab);
    DataSource_H2o = new data::DataSource(Query_LabsH2o, QStringLiteral("DataSource_H2o"), this);

    Query_ChemPriceSUM = new data::QueryDataset(db, QStringLiteral("Query_ChemPriceSUM"), this);
    // Rows tagged 'Chem3' are left out of the sum; the IS NULL test keeps untagged rows, since <>
    // against NULL is never true in SQL.
    Query_ChemPriceSUM->setSql(QStringLiteral("SELECT SUM(Price) AS PriceSum FROM LabsChem WHERE LabNo = :stLab "
                                            "AND (LabsChemZUserString IS NULL OR LabsChemZUserString <> 'Chem3')"));
    Query_ChemPriceSUM->addField({QStringLiteral("PriceSum"), data::ColType::Money});

    Query_TestsLookup = new data::QueryDataset(db, QStringLiteral("Query_TestsLookup"), this);
    Query_TestsLookup->setSql(QStringLiteral(
        "SELECT Test_Code, Test_Desc FROM Tests WHERE TestsZDeleteFlag IS NULL OR NOT TestsZDeleteFlag ORDER BY Test_Code"));
    DataSource_TestsLookup = new data::DataSource(Query_TestsLookup, QStringLiteral("DataSource_TestsLookup"), this);
    // TestLookup matches a row's Test_code against Test_Code in Query_TestsLookup and shows that
    // Test_Code, 20 characters wide.
    Query_LabChem->addLookupField(QStringLiteral("TestLookup"), data::ColType::Text, QStringLiteral("Test_code"),
                                  Query_TestsLookup, QStringLiteral("Test_Code"), QStringLiteral("Test_Code"), 20);

    Table_SysControl = new data::TableDataset(db, QStringLiteral("Table_SysControl"), QStringLiteral("sysctrl"), this);
    Table_SysControl->addCalculatedField(QStringLiteral("CityStZip"), data::ColType::Text, 50);
    // Example: City "Dover", St "DE", Zip "19901" gives "Dover,  DE   19901", with two spaces
    // after the comma and three before the zip.
    Table_SysControl->onCalcFields = [](data::Dataset &ds) {
        ds[QStringLiteral("CityStZip")].setValue(ds[QStringLiteral("City")].asString() + QLatin1String(",  ")
                                                 + ds[QStringLiteral("St")].asString() + QLatin1String("   ")
                                                 + ds[QStringLiteral("Zip")].asString());
    };
    DataSource_SysControl = new data::DataSource(Table_SysControl, QStringLiteral("DataSource_SysControl"), this);

    Table_Method = new data::TableDataset(db, QStringLiteral("Table_Method"), QStringLiteral("H2oMethod"), this);
    DataSource_Method = new data::DataSource(Table_Method, QStringLiteral("DataSource_Method"), this);

    Query_LabWarn1 = new data::QueryDataset(db, QStringLiteral("Query_LabWarn1"), this);
    Datasource_LabWarn1 = new data::DataSource(Query_LabWarn1, QStringLiteral("Datasource_LabWarn1"), this);
    Query_LabWarn2 = new data::QueryDataset(db, QStringLiteral("Query_LabWarn2"), this);
    Datasource_LabWarn2 = new data::DataSource(Query_LabWarn2, QStringLiteral("Datasource_LabWarn2"), this);

    Query_h2oDelete = new data::QueryDataset(db, QStringLiteral("Query_h2oDelete"), this);
    // Water rows whose lab has TestType 'C', in lab-number order.
    Query_h2oDelete->setSql(QStringLiteral(
        "SELECT LabNo FROM LabsH2o WHERE LabNo IN (SELECT LabNo FROM Labs WHERE TestType = 'C') ORDER BY LabNo"));
    Query_h2oDelete->setRequestLive(true);
    DataSource_H2oDel = new data::DataSource(Query_h2oDelete, QStringLiteral("DataSource_H2oDel"), this);
    Query_ChemDelete = new data::QueryDataset(db, QStringLiteral("Query_ChemDelete"), this);
    // Chemistry rows whose lab has TestType 'M'; unlike the water query, this one is not set live.
    Query_ChemDelete->setSql(QStringLiteral(
        "SELECT LabNo FROM LabsChem WHERE LabNo IN (SELECT LabNo FROM Labs WHERE TestType = 'M') ORDER BY LabNo"));
    DataSource_ChemDel = new data::DataSource(Query_ChemDelete, QStringLiteral("DataSource_ChemDel"), this);

    AdsQuery1 = new data::QueryDataset(db, QStringLiteral("AdsQuery1"), this);

    Query_Tests = new data::QueryDataset(db, QStringLiteral("Query_Tests"), this);
    Query_Tests->setSql(QStringLiteral("SELECT * FROM Tests WHERE Test_Code = :TestCode"));
    Query_TestSub = new data::QueryDataset(db, QStringLiteral("Query_TestSub"), this);
    Query_TestSub->setSql(
        QStringLiteral("SELECT * FROM testsub WHERE Test_Code = :TestCode ORDER BY Test_order, TestSubRowID"));

    // Events.
    Query_Lab->afterOpen = [this](data::Dataset &) { labOpened(); };
    Query_LabChem->afterOpen = [this](data::Dataset &) { chemOpened(); };
    Query_LabsH2o->afterOpen = [this](data::Dataset &) { h2oOpened(); };
    for (data::Dataset *ds : {Query_Lab, Query_LabChem, Query_LabsH2o})
        ds->afterEdit = [this](data::Dataset &d) { SetSaveLab1(d); };
    Query_Lab->onEditError = [this](data::Dataset &ds, const data::DbError &e) { Query_LabEditError(ds, e); };
    // The lab's total is recomputed inside each result-row write transaction, so the row and the
    // total commit together.
    chem->afterWrite = [this] { Total_DueUpdate(); };
}

TDataModule_Lab1::~TDataModule_Lab1()
{
    if (DataModule_Lab1 == this) DataModule_Lab1 = nullptr;
}

void TDataModule_Lab1::setConnection(data::Db *db)
{
    // Each query that is a direct child is closed before its connection changes; it must be opened
    // again afterwards.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
    db_ = db;
}

// ---- field handlers, set whenever a view opens (its fields are made then) -------------------

void TDataModule_Lab1::markTyped(data::Dataset &dataSet, const QStringList &fieldNames)
{
    for (const QString &name : fieldNames) {
        if (data::Field *f = dataSet.findField(name))
            f->onSetText = [this](data::Field &field, const QString &text) {
                field.storeText(text);
                SetSaveLab1(field.dataset());
            };
    }
}

void TDataModule_Lab1::labOpened()
{
    markTyped(*Query_Lab, labTyped);
    // Either amount changing runs EditTotal_dueChange, and these setText handlers replace the ones
    // markTyped just set.
    for (const char *name : {"Total_due", "Paid"}) {
        data::Field *f = Query_Lab->findField(QString::fromLatin1(name));
        if (!f) continue;
        f->onChange = [this](data::Field &) { tests_->EditTotal_dueChange(); };
        // An amount that leaves a balance beyond the range is refused before it is stored.
        f->onSetText = [this](data::Field &field, const QString &typed) {
            // Blank text counts as no amount. Typing Paid checks Total_due minus Paid, and typing
            // Total_due checks Total_due minus Paid; the difference is computed only so an
            // out-of-range balance throws before storeText runs.
            const QVariant amount = field.normalize(typed.trimmed().isEmpty() ? QVariant() : QVariant(typed));
            const bool isPaid = field.name().compare(QLatin1String("Paid"), Qt::CaseInsensitive) == 0;
            const data::Field *other = Query_Lab->findField(isPaid ? QStringLiteral("Total_due") : QStringLiteral("Paid"));
            const data::Money typedAmount = amount.isNull() ? data::Money() : amount.value<data::Money>();
            const data::Money otherAmount = other ? other->asMoney() : data::Money();
            (void)(isPaid ? otherAmount - typedAmount : typedAmount - otherAmount);  // throws beyond the range
            field.storeText(typed);
            SetSaveLab1(field.dataset());
        };
    }
}

void TDataModule_Lab1::chemOpened()
{
    markTyped(*Query_LabChem, chemTyped);
    if (data::Field *f = Query_LabChem->findField(QStringLiteral("Test_code")))
        f->onChange = [this](data::Field &field) { Query_LabChemTest_codeChange(field); };
    if (data::Field *f = Query_LabChem->findField(QStringLiteral("Price")))
        f->onChange = [this](data::Field &field) { SetSaveLab1(field.dataset()); };
    // The pick list of test codes: a code chosen or typed there becomes the row's test code.
    if (data::Field *f = Query_LabChem->findField(QStringLiteral("TestLookup")))
        f->onSetText = [this](data::Field &, const QString &text) {
            // The typed text is looked up as a Test_Code; if no test matches, the text itself is
            // stored as the test code.
            const QVariant code = Query_TestsLookup->lookup({QStringLiteral("Test_Code")}, {text},
                                                            QStringLiteral("Test_Code"));
            (*Query_LabChem)[QStringLiteral("Test_code")].storeText(code.isNull() ? text : code.toString());
            SetSaveLab1(*Query_LabChem);
        };
}

void TDataModule_Lab1::h2oOpened()
{
    markTyped(*Query_LabsH2o, h2oTyped);
}

// ---- the interface ------------------------------------------------------------------------

void TDataModule_Lab1::LabPostChanges()
{
    // Posts pending edits in order: the lab, then its result rows, then its water rows; a query
    // not in an edit or insert state is left alone.
    for (data::Dataset *ds : {Query_Lab, Query_LabChem, Query_LabsH2o})
        if (ds->inWriteState()) ds->post();
}

void TDataModule_Lab1::Query_LabChemTest_codeChange(data::Field &testCode)
{
    // The catalogue fill for the row's new test code is left to TLabTests.
    tests_->FillFromCatalogue(testCode.asString());
}

void TDataModule_Lab1::Total_DueUpdate()
{
    tests_->Total_DueUpdate();
}

void TDataModule_Lab1::CalcWarningTime()
{
    tests_->CalcWarningTime();
}

int TDataModule_Lab1::GetWarningHours(const QString &testCode)
{
    return tests_->GetWarningHours(testCode);
}

void TDataModule_Lab1::SetSaveLab1(data::Dataset &dataSet)
{
    // Emits true only while the dataset is in an edit or insert state and holds changes.
    emit labEditBegun(dataSet.inWriteState() && dataSet.modified());
}

void TDataModule_Lab1::Query_LabEditError(data::Dataset &, const data::DbError &)
{
    // The error's details are not shown; only a fixed message appears.
    ui::seam().message(QStringLiteral("on edit error"), ui::Seam::Icon::Error);
}
