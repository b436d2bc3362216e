/*
 * Owns the program's main connection and the system-control table, a memory table of dates and two
 * scratch queries. The constructor builds every dataset and hooks each one's beforeOpen so that
 * OnOpenTable reports it. connect() closes what was open, then either takes a background opening
 * started for the same setting and name or opens and prepares at once. It then moves the queries
 * onto the new connection, registers presence in the users folder and emits connectionChanged.
 * admitDatabase runs before anything is written; prepareConnection upgrades the schema and
 * installs change notices, and a notice failure is only logged.
 */
#include "core/dmMain.h"
#include "core/OwnerAddress.h"
#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/SchemaScript.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcDmMain, "velmora.dmmain")

TdmxMain *dmxMain = nullptr;

TdmxMain::TdmxMain(data::Db *db, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(QStringLiteral("dmxMain"));
    using data::ColType;

    Table_SysControl = new data::TableDataset(db, QStringLiteral("Table_SysControl"), QStringLiteral("sysctrl"), this);
    // Returns the address of the field that addField made; the members below keep these addresses.
    auto field = [](data::Dataset *ds, const char *name, ColType type, int size = 0) {
        return &ds->addField({QString::fromLatin1(name), type, size});
    };
    Table_SysControlLabNo = field(Table_SysControl, "LabNo", ColType::Text, 14);
    Table_SysControlInvoiceNo = field(Table_SysControl, "InvoiceNo", ColType::Integer);
    Table_SysControlControlNo = field(Table_SysControl, "ControlNo", ColType::Integer);
    Table_SysControlName = field(Table_SysControl, "Name", ColType::Text, 35);
    Table_SysControlAddress = field(Table_SysControl, "Address", ColType::Text, 35);
    Table_SysControlCity = field(Table_SysControl, "City", ColType::Text, 20);
    Table_SysControlSt = field(Table_SysControl, "St", ColType::Text, 2);
    Table_SysControlZip = field(Table_SysControl, "Zip", ColType::Text, 10);
    Table_SysControlPhone = field(Table_SysControl, "Phone", ColType::Text, 20);
    Table_SysControlPO = field(Table_SysControl, "PO", ColType::Text, 35);
    Table_SysControlPOCity = field(Table_SysControl, "POCity", ColType::Text, 20);
    Table_SysControlPOSt = field(Table_SysControl, "POSt", ColType::Text, 2);
    Table_SysControlPOZip = field(Table_SysControl, "POZip", ColType::Text, 10);
    Table_SysControlFax = field(Table_SysControl, "Fax", ColType::Text, 20);
    Table_SysControlEmail = field(Table_SysControl, "Email", ColType::Text, 35);
    Table_SysControlPhone800 = field(Table_SysControl, "Phone800", ColType::Text, 20);
    Table_SysControlCertLabNo = field(Table_SysControl, "CertLabNo", ColType::Text, 20);
    Table_SysControlSysCtrlRowID = field(Table_SysControl, "SysCtrlRowID", ColType::BigInt);
    // The row key is never written through this field.
    Table_SysControlSysCtrlRowID->readOnly = true;

    DataSource_SysControl = new data::DataSource(Table_SysControl, QStringLiteral("DataSource_SysControl"), this);
    AdsQuery1 = new data::QueryDataset(db, QStringLiteral("AdsQuery1"), this);
    q1_ = new data::QueryDataset(db, QStringLiteral("q1_"), this);

    mGetDate_ = new data::MemDataset(this);
    mGetDate_->setObjectName(QStringLiteral("mGetDate_"));
    mGetDate_GetDate = field(mGetDate_, "GetDate", ColType::Date);
    dsGetDate_ = new data::DataSource(mGetDate_, QStringLiteral("dsGetDate_"), this);

    // Only datasets created above, as direct children, get the hook; one created after this loop
    // reports nothing.
    for (data::Dataset *ds : findChildren<data::Dataset *>(Qt::FindDirectChildrenOnly))
        ds->beforeOpen = [this](data::Dataset &d) { dsBeforeOpen(d); };
}

TdmxMain::~TdmxMain()
{
    // Leaves the presence registry so other programs stop counting this one.
    presence_.leave();
    if (dmxMain == this) dmxMain = nullptr;
}

void TdmxMain::setConnection(data::Db *db)
{
    // Each query is closed before it is switched, so none keeps rows from the former connection.
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
    db_ = db;
}

namespace {

// The tables that make a database the program's.
const QStringList &ownTables()
{
    // The same list serves the version check and the upgrade.
    static const QStringList tables{QStringLiteral("sysctrl"), QStringLiteral("Appl"), QStringLiteral("Key"),
                                    QStringLiteral("errlog"), QStringLiteral("Owner"), QStringLiteral("ApplDG")};
    return tables;
}

// Before anything is written: a database that is not the program's, or of a
// newer schema, is refused as it is.
void admitDatabase(data::Db &db)
{
    data::checkSchemaVersion(db, data::findSchemaDir(), ownTables());
}

// A database of an older schema is brought up to date; one made before the
// change notices, or with tables added since, gets them now.
void prepareConnection(data::Db &db)
{
    const QString copy = data::upgradeSchema(db, data::findSchemaDir(), ownTables());
    // A non-empty path means the schema changed and a copy of the earlier file was kept.
    if (!copy.isEmpty())
        qCInfo(lcDmMain).noquote() << "The database was brought up to date; the file as it was is kept in" << copy;
    try {
        // A failure here is only logged: the connection is still used, without live notices of
        // others' changes.
        data::installChangeNotices(db, TdmXAppl::tablesWithoutNotices());
    } catch (const data::DbError &e) {
        qCWarning(lcDmMain).noquote() << "Changes made at other desks will not show at once:" << e.message();
    }
}

}  // namespace

std::unique_ptr<data::DbOpening> TdmxMain::startOpening(const QString &dataSetting, const QString &appName)
{
    // Passes the same preparation and admission as connect(), so a taken opening matches one
    // opened directly.
    return std::make_unique<data::DbOpening>(dataSetting, appName, prepareConnection, admitDatabase);
}

void TdmxMain::connect(const QString &dataSetting, const QString &appName, std::unique_ptr<data::DbOpening> opening)
{
    disconnect();
    // An opening made for another setting or name is not used and is destroyed when this call
    // returns.
    if (opening && opening->isFor(dataSetting, appName)) {
        own_ = opening->take();
    } else {
        // Admission happens during the open, before prepareConnection writes anything.
        own_ = data::Db::open(dataSetting, appName, data::Db::OpenMode::Existing, admitDatabase);
        prepareConnection(*own_);
    }
    setConnection(own_.get());
    // An empty folder means no presence registration for this database.
    const QString folder = ktuUsersFolder(dataSetting);
    if (!folder.isEmpty()) {
        QString error;
        // Failing to join is only logged; the connection stays in use.
        if (!presence_.join(folder, appName, &error))
            qCWarning(lcDmMain).noquote() << "Other programs will not see this one:" << error;
    }
    emit connectionChanged(db_);
}

void TdmxMain::disconnect()
{
    for (auto *ds : findChildren<data::Dataset *>(Qt::FindDirectChildrenOnly)) {
        // Skips the memory table, which the connection change does not affect.
        if (qobject_cast<data::MemDataset *>(ds)) continue;  // holds no database rows
        ds->close();
    }
    presence_.leave();
    // Only the connection that connect() opened is closed; one passed in by the caller stays open.
    if (own_ && db_ == own_.get()) own_->close();
}

void TdmxMain::DoOnOpenTable(const QString &text)
{
    // Nothing is reported when no callback is set.
    if (OnOpenTable) OnOpenTable(QStringLiteral("Opening ") + text);
}

void TdmxMain::dsBeforeOpen(data::Dataset &dataSet)
{
    DoOnOpenTable(dataSet.objectName());
}

// Uses dmXAppl's owner table, so dmXAppl must exist and be connected.
void TdmxMain::FormatOwnerAddress(QStringList &memo)
{
    ::FormatOwnerAddress(*dmXAppl->tblOwner_, memo);
}
