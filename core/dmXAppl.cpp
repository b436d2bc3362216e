#include "core/dmXAppl.h"
#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "core/ktuStringUtils.h"

#include "platform/data/ChangeNotices.h"
#include "platform/data/Dates.h"
#include "platform/data/SchemaScript.h"
#include "platform/ui/Seam.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

TdmXAppl *dmXAppl = nullptr;

namespace {

constexpr int kLockWaitMs = 1000;  // busy/lock timeout of one attempt, and the pause after it
constexpr int kLockAttempts = 3;
constexpr int kCreateWaitMs = 120000;  // how long the creation of a counter waits out others' locks

// A value of a one-row-layout column as program text, or converted back.
QString columnText(const data::ColumnInfo &column, const QVariant &raw)
{
    data::MemDataset scratch;
    data::Field &f = scratch.addField({column.name, column.type, column.width});
    return f.format(f.fromDb(raw), false);
}

QVariant columnValue(const data::ColumnInfo &column, const QString &text)
{
    data::MemDataset scratch;
    data::Field &f = scratch.addField({column.name, column.type, column.width});
    f.truncate = true;
    return f.normalize(text);
}

// SQLite: the connection's busy timeout for a scope, restored afterwards (set
// on the connection's handle: no statement). PostgreSQL needs none (the
// counter connection has its lock timeout).
class BusyTimeout {
public:
    BusyTimeout(data::Db &db, int ms) : db_(db)
    {
        if (db_.engine() != data::Engine::SQLite) return;
        previous_ = db_.lockTimeout();
        db_.setLockTimeout(ms);
        active_ = true;
    }
    ~BusyTimeout()
    {
        if (active_) db_.setLockTimeout(previous_);
    }
    BusyTimeout(const BusyTimeout &) = delete;
    BusyTimeout &operator=(const BusyTimeout &) = delete;

private:
    data::Db &db_;
    int previous_ = 0;
    bool active_ = false;
};

// The program file's date and time: short date and long time.
QString programTimeStamp()
{
    const QFileInfo exe(QCoreApplication::applicationFilePath());
    return data::formatLegacy(QStringLiteral("ddddd tt"), exe.lastModified());
}

// Takes a counter's number and stamps its row. By name (case-free, its
// index): the first time; by key and exact name: after, the statement of
// the bare counter, falling back by name when the row is gone or renamed.
QString takeNumberSql(const data::Db &db, bool byKey)
{
    return QStringLiteral(
               "UPDATE Key SET KeyNextNumber = COALESCE(KeyNextNumber, 0) + :step, "
               "KeyZRowUpdate = :stamp, "
               "KeyZRowUpdateCnt = COALESCE(KeyZRowUpdateCnt, 0) + 1, "
               "KeyZUserString = CASE WHEN KeyZUserString IS NULL OR KeyZUserString = '' THEN :user ELSE KeyZUserString END "
               "WHERE %1 RETURNING KeyNextNumber - :back, KeyID, KeyFieldName")
        .arg(byKey ? QStringLiteral("KeyID = :id AND KeyFieldName = :stored")
                   : db.lowerExpr(QStringLiteral("KeyFieldName")) + QStringLiteral(" = ") +
                         db.lowerExpr(QStringLiteral(":name")));
}

// The payment transaction counter of the system-control row.
const QString kTakeControlNo = QStringLiteral(
    "UPDATE sysctrl SET ControlNo = COALESCE(ControlNo, 0) + 1 "
    "WHERE SysCtrlRowID = (SELECT MIN(SysCtrlRowID) FROM sysctrl) RETURNING ControlNo - 1");

// Serializes the creation of counters on PostgreSQL: each new row takes the
// largest KeyID plus one (SQLite's single writer serializes them anyway).
constexpr qint64 kCreateCounterLock = 0x76656c4b6579LL;  // "velKey"

// Where log rows wait while the database refuses them: a file of the
// operator's own per database, so they outlive the program, also a crash.
QString spoolFile(const data::Db &db)
{
    const QByteArray id = QCryptographicHash::hash(db.dataSetting().toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    // The program's data folder, named here so that every program of the
    // laboratory on this account finds the same file.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Velmora");
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("errlog-%1.pending").arg(QString::fromLatin1(id)));
}

}  // namespace

// ---- module ------------------------------------------------------------------------

TdmXAppl::TdmXAppl(data::Db *db, QObject *parent) : QObject(parent), db_(db)
{
    setObjectName(QStringLiteral("dmXAppl"));
    auto table = [this, db](const char *name, const char *tableName, const char *index) {
        auto *t = new data::TableDataset(db, QString::fromLatin1(name), QString::fromLatin1(tableName), this);
        t->setIndexFieldNames(QString::fromLatin1(index));
        return t;
    };
    tblAppl_ = table("tblAppl_", "Appl", "ApplControlGroup;ApplControlGroupSeq");
    tblKey_ = table("tblKey_", "Key", "KeyID");
    tblOwner_ = table("tblOwner_", "Owner", "OwnerID");
    tblMessages_ = table("tblMessages_", "OwnInv", "OwnInvLocation");
    tblApplDG_ = table("tblApplDG_", "ApplDG", "DGGrid;DGColumn");
    tblPrintCtrl_ = table("tblPrintCtrl_", "printctrl", "PrintCtrlID");

    qTemp = new data::QueryDataset(db, QStringLiteral("qTemp"), this);
    const QString menus = QStringLiteral("SELECT * FROM uMUser WHERE uMUserName = :uMNamesName");
    qUserMenus_ = new data::QueryDataset(db, QStringLiteral("qUserMenus_"), this);
    qUserMenus_->setSql(menus);
    qMenuSecurity_ = new data::QueryDataset(db, QStringLiteral("qMenuSecurity_"), this);
    qMenuSecurity_->setSql(menus);

    dsKey_ = new data::DataSource(tblKey_, QStringLiteral("dsKey_"), this);
    dsAppl_ = new data::DataSource(tblAppl_, QStringLiteral("dsAppl_"), this);
    dsOwner_ = new data::DataSource(tblOwner_, QStringLiteral("dsOwner_"), this);
    dsMessages_ = new data::DataSource(tblMessages_, QStringLiteral("dsMessages_"), this);
    dsApplDG_ = new data::DataSource(tblApplDG_, QStringLiteral("dsApplDG_"), this);
    dsPrintCtrl_ = new data::DataSource(tblPrintCtrl_, QStringLiteral("dsPrintCtrl_"), this);

    for (data::Dataset *ds : findChildren<data::Dataset *>(Qt::FindDirectChildrenOnly))
        ds->beforeOpen = [this](data::Dataset &d) { dsBeforeOpen(d); };
    // The one-row layout has no group columns to order by.
    tblAppl_->beforeOpen = [this](data::Dataset &d) {
        dsBeforeOpen(d);
        tblAppl_->setIndexFieldNames(!OneRowPerSetting() ? QString()
                                                    : QStringLiteral("ApplControlGroup;ApplControlGroupSeq"));
    };
    tblKey_->afterClose = [this](data::Dataset &) {
        flushLog(true);  // exit: what waits is written now if it can be
        ReleaseKeyConnection();
    };
    spoolPath_ = db_ ? spoolFile(*db_) : QString();
    flushLog(true);  // rows a former run could not write
}

TdmXAppl::~TdmXAppl()
{
    // The program's connection may be gone already: only the module's own are closed.
    ReleaseKeyConnection();
    if (dmXAppl == this) dmXAppl = nullptr;
}

void TdmXAppl::setConnection(data::Db *db)
{
    for (auto *q : findChildren<data::QueryDataset *>(Qt::FindDirectChildrenOnly)) {
        q->close();
        q->setDb(db);
    }
    ReleaseKeyConnection();
    stampUser_.clear();
    db_ = db;
    spoolPath_ = db_ ? spoolFile(*db_) : QString();
    flushLog(true);  // rows a former run could not write
}

void TdmXAppl::ReleaseKeyConnection()
{
    takeQuery_.reset();
    takeByKeyQuery_.reset();
    counterRows_.clear();
    takeOn_ = nullptr;
    keyDb_.reset();
}

data::Db &TdmXAppl::database() const
{
    if (!db_ || !db_->isOpen())
        throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The database is not connected."));
    return *db_;
}

void TdmXAppl::DoOnOpenTable(const QString &text)
{
    if (OnOpenTable) OnOpenTable(QStringLiteral("Opening ") + text);
}

void TdmXAppl::dsBeforeOpen(data::Dataset &dataSet)
{
    DoOnOpenTable(dataSet.objectName());
}

// ---- settings ------------------------------------------------------------------------

bool TdmXAppl::OneRowPerSetting()
{
    return !database().hasColumn(QStringLiteral("Appl"), QStringLiteral("ApplID"));
}

void TdmXAppl::prepareAppl()
{
    ktuCheckActive(*tblAppl_);
    if (tblAppl_->filtered()) tblAppl_->setFiltered(false);
}

void TdmXAppl::showSettingRow(const QString &name)
{
    if (!tblAppl_->active() || !OneRowPerSetting()) return;
    data::LocateOptions opts;
    opts.caseInsensitive = true;
    tblAppl_->locate(QStringLiteral("ApplControlName"), name, opts);
}

void TdmXAppl::settingsChanged(const QString &name)
{
    // The statement made tblAppl_ stale: locating the row reads it again.
    showSettingRow(name);
}

QString TdmXAppl::fit(const QString &tableName, const QString &column, const QString &text)
{
    const data::ColumnInfo *c = database().table(tableName).column(column);
    return c && c->width > 0 ? text.left(c->width) : text;
}

TdmXAppl::Setting TdmXAppl::readSetting(const QString &name, bool memo)
{
    data::Db &db = database();
    Setting s;
    if (!OneRowPerSetting()) {
        const data::TableInfo &t = db.table(QStringLiteral("Appl"));
        const data::ColumnInfo *c = t.column(name);
        if (!c) return s;
        s.exists = true;
        QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM %2").arg(data::quotedName(c->name), data::quotedName(t.name))
                              + db.limitClause(1));
        if (q.next()) s.value = columnText(*c, q.value(0));
        q.finish();
        return s;
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT ApplControlType, ApplControlAsString, ApplControlMemo FROM Appl "
                                         "WHERE %1 = %2")
                                  .arg(db.lowerExpr(QStringLiteral("ApplControlName")), db.lowerExpr(QStringLiteral(":name")))
                              + db.limitClause(1),
                          {{QStringLiteral("name"), name}});
    if (q.next()) {
        s.exists = true;
        const bool isMemo = memo || q.value(0).toString().toUpper() == QLatin1String("MEMO");
        s.value = q.value(isMemo ? 2 : 1).toString();
    }
    q.finish();
    return s;
}

bool TdmXAppl::createSetting(const QString &name, const QString &description, const QString &group,
                             const QString &type, const QString *asString)
{
    data::Db &db = database();
    const QString appl = QStringLiteral("Appl");
    QSqlQuery q = db.exec(
        QStringLiteral("INSERT INTO Appl (ApplControlName, ApplControlDescription, ApplControlGroup, "
                       "ApplControlType, ApplControlAsString) VALUES (:name, :description, :grp, :type, :value) "
                       "ON CONFLICT DO NOTHING"),
        {{QStringLiteral("name"), fit(appl, QStringLiteral("ApplControlName"), name)},
         {QStringLiteral("description"), fit(appl, QStringLiteral("ApplControlDescription"), description)},
         {QStringLiteral("grp"), group},
         {QStringLiteral("type"), type},
         {QStringLiteral("value"),
          asString ? QVariant(fit(appl, QStringLiteral("ApplControlAsString"), *asString)) : QVariant()}});
    const bool made = q.numRowsAffected() > 0;
    q.finish();
    if (made) settingsChanged(name);
    return made;
}

QString TdmXAppl::withDefault(const QString &name, const QString &defaultText, const QString &type)
{
    prepareAppl();
    Setting s = readSetting(name, false);
    if (s.exists) showSettingRow(name);
    if (!s.value.isEmpty()) return s.value;
    if (s.exists || !OneRowPerSetting()) return defaultText;
    if (createSetting(name, QStringLiteral("** ") + SpreadUpper(name), QStringLiteral("Default"), type, &defaultText))
        return defaultText;
    // Another program made the row first: its value wins.
    s = readSetting(name, false);
    if (s.exists) showSettingRow(name);
    return s.value.isEmpty() ? defaultText : s.value;
}

QString TdmXAppl::ApplVar(const QString &name)
{
    prepareAppl();
    const Setting s = readSetting(name, false);
    if (s.exists) showSettingRow(name);
    return s.value;
}

QString TdmXAppl::ApplVarWithDefault(const QString &name, const QString &defaultValue)
{
    return withDefault(name, defaultValue, QStringLiteral("String"));
}

bool TdmXAppl::ApplVarWithDefaultB(const QString &name, bool defaultValue)
{
    const QString text = withDefault(name, defaultValue ? QStringLiteral("True") : QStringLiteral("False"),
                                     QStringLiteral("Boolean"));
    if (const std::optional<bool> value = data::parseBoolean(text)) return *value;
    throw data::DbError(data::ErrorKind::Conversion, QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

QStringList TdmXAppl::ApplVarGetList(const QString &name)
{
    prepareAppl();
    Setting s = readSetting(name, true);
    if (s.exists) {
        showSettingRow(name);
    } else if (OneRowPerSetting()
               && !createSetting(name, SpreadUpper(name), QStringLiteral("System"), QStringLiteral("MEMO"), nullptr)) {
        s = readSetting(name, true);  // another program made it first
        if (s.exists) showSettingRow(name);
    }
    return memoLines(s.value);
}

std::optional<QString> TdmXAppl::ApplVarFind(const QString &name)
{
    const Setting s = readSetting(name, false);
    if (!s.exists) return std::nullopt;
    return s.value;
}

const QString &CurrentCertLabID()
{
    static std::optional<quint64> readAt;
    static const TdmXAppl *readFrom = nullptr;
    if (dmXAppl && dmXAppl->connection()) {
        const quint64 generation = dmXAppl->SettingsGeneration();
        if (readFrom != dmXAppl || !readAt || *readAt != generation) {
            if (const std::optional<QString> v = dmXAppl->ApplVarFind(QStringLiteral("CertLabNbr"))) CertLabID = *v;
            readAt = generation;
            readFrom = dmXAppl;
        }
    }
    return CertLabID;
}

std::optional<QStringList> TdmXAppl::ApplVarFindList(const QString &name)
{
    prepareAppl();
    const Setting s = readSetting(name, true);
    if (!s.exists) return std::nullopt;
    showSettingRow(name);
    return memoLines(s.value);
}

QStringList TdmXAppl::ApplGetListByDescription(const QString &description)
{
    data::Dataset &t = *tblAppl_;
    ktuCheckActive(t);
    QString memo;
    if (OneRowPerSetting()) {
        if (t.locate(QStringLiteral("ApplControlDescription"), description))
            memo = t.fieldByName(QStringLiteral("ApplControlMemo")).asString();
    } else if (const data::Field *f = t.findField(description); f && !t.isEmpty()) {
        memo = f->asString();
    }
    return memoLines(memo);
}

void TdmXAppl::ApplSaveList(const QString &name, const QStringList &lines)
{
    data::Dataset &t = *tblAppl_;
    ktuCheckActive(t);
    data::Field *memo = nullptr;
    if (OneRowPerSetting()) {
        if (!t.locate(QStringLiteral("ApplControlName"), name)) return;
        memo = &t.fieldByName(QStringLiteral("ApplControlMemo"));
    } else {
        memo = t.findField(name);
        if (!memo || t.isEmpty()) return;
    }
    try {
        ktuCheckEdit(t);
        memo->setAsString(memoText(lines));
        t.post();
    } catch (...) {
        if (t.inWriteState()) t.cancel();
        throw;
    }
}

void TdmXAppl::ApplMakeList(const QString &name, const QString &group)
{
    prepareAppl();
    if (!OneRowPerSetting() || readSetting(name, true).exists) return;
    createSetting(name, name, group, QStringLiteral("MEMO"), nullptr);
}

void TdmXAppl::UpdateApplVar(const QString &name, const QString &value)
{
    prepareAppl();
    data::Db &db = database();
    int changed = 0;
    if (!OneRowPerSetting()) {
        const data::TableInfo &t = db.table(QStringLiteral("Appl"));
        const data::ColumnInfo *c = t.column(name);
        if (!c) return;
        QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET %2 = :value").arg(data::quotedName(t.name), data::quotedName(c->name)),
                              {{QStringLiteral("value"), columnValue(*c, value)}});
        changed = q.numRowsAffected();
        q.finish();
    } else {
        QSqlQuery q = db.exec(QStringLiteral("UPDATE Appl SET ApplControlAsString = :value WHERE %1 = %2")
                                  .arg(db.lowerExpr(QStringLiteral("ApplControlName")), db.lowerExpr(QStringLiteral(":name"))),
                              {{QStringLiteral("value"), fit(QStringLiteral("Appl"), QStringLiteral("ApplControlAsString"), value)},
                               {QStringLiteral("name"), name}});
        changed = q.numRowsAffected();
        q.finish();
    }
    if (changed > 0) settingsChanged(name);
}

quint64 TdmXAppl::SettingsGeneration()
{
    data::ChangeNotices *notices = db_ ? db_->notices() : nullptr;
    if (!notices) return ++unnoticed_;
    notices->poll();
    return notices->generation(QStringLiteral("Appl"));
}

QString TdmXAppl::GetListItem(const QStringList &lines, const QString &name)
{
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (line.left(eq).compare(name, Qt::CaseInsensitive) != 0) continue;
        return line.mid(line.lastIndexOf(QLatin1Char('=')) + 1).left(999);
    }
    return {};
}

QString TdmXAppl::GetItemValue(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1).left(255);
}

QString TdmXAppl::GetItemName(const QString &line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq);
}

QString TdmXAppl::SpreadUpper(const QString &text)
{
    if (text.size() < 2) return text;
    QString out(text.at(0));
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) out += QLatin1Char(' ');
        out += c;
    }
    return out;
}

// ---- counters ---------------------------------------------------------------------

data::Db &TdmXAppl::counterConnection()
{
    data::Db &db = database();
    if (!db.isPostgres()) return db;
    if (!keyDb_ || !keyDb_->isOpen()) {
        ReleaseKeyConnection();
        // The operator's own name, so that the census counts this connection with the main one.
        auto k = data::Db::open(db.dataSetting(), db.applicationName());
        k->setLockTimeout(kLockWaitMs);
        keyDb_ = std::move(k);
    }
    return *keyDb_;
}

bool TdmXAppl::counterExists(data::Db &db, const QString &name)
{
    return db.scalar(QStringLiteral("SELECT 1 FROM Key WHERE %1 = %2")
                         .arg(db.lowerExpr(QStringLiteral("KeyFieldName")), db.lowerExpr(QStringLiteral(":name"))),
                     {{QStringLiteral("name"), name}})
        .isValid();
}

std::optional<int> TdmXAppl::runTakeStatement(data::Db &on, const QString &name, const data::Params &params)
{
    if (takeOn_ != &on || takeGeneration_ != on.generation()) {
        takeQuery_.reset();
        takeByKeyQuery_.reset();
        counterRows_.clear();
        takeOn_ = &on;
        takeGeneration_ = on.generation();
    }
    const auto row = counterRows_.constFind(name);
    const bool byKey = row != counterRows_.cend();
    std::unique_ptr<QSqlQuery> &kept = byKey ? takeByKeyQuery_ : takeQuery_;
    if (!kept) {
        auto q = std::make_unique<QSqlQuery>(on.qdb());
        q->setForwardOnly(false);  // PostgreSQL: the result whole, as Db::exec takes it
        if (!q->prepare(takeNumberSql(on, byKey))) {
            const data::DbError error = on.translate(q->lastError(), QStringLiteral("NextKey"));
            // Not run: the caller runs it again on a connection made anew.
            if (on.isPostgres() && error.kind() == data::ErrorKind::Connection)
                throw data::DbError(error.kind(), error.message(), QStringLiteral("57P01"));
            throw error;
        }
        kept = std::move(q);
    }
    QSqlQuery &q = *kept;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.bindValue(QLatin1Char(':') + it.key(), on.bindable(it.value()));
    if (byKey) {
        q.bindValue(QStringLiteral(":id"), row->first);
        q.bindValue(QStringLiteral(":stored"), row->second);
    } else {
        q.bindValue(QStringLiteral(":name"), name);
    }
    if (!q.exec()) {
        const data::DbError error = on.translate(q.lastError(), QStringLiteral("NextKey"));
        q.finish();
        if (error.kind() != data::ErrorKind::Locked) kept.reset();  // prepared afresh next time
        // A lost connection under it: it may have run (the number spent) unless it never reached the server.
        if (on.isPostgres() && error.kind() == data::ErrorKind::Connection && !data::neverRan(error))
            throw data::changeNotSaved(error);
        throw error;
    }
    on.noteWrite(QStringLiteral("Key"));  // the statement is the module's own, not Db::exec
    std::optional<int> number;
    if (q.next()) {
        number = q.value(0).toInt();
        counterRows_.insert(name, {q.value(1).toInt(), q.value(2).toString()});
    }
    q.finish();
    if (!number && byKey) {  // the row is gone or renamed: by name once more
        counterRows_.remove(name);
        return runTakeStatement(on, name, params);
    }
    return number;
}

std::optional<int> TdmXAppl::onCounterConnection(const std::function<std::optional<int>(data::Db &)> &take)
{
    data::Db &db = database();
    if (db.isPostgres()) {
        // A take that never reached the server (its session ended before it)
        // runs once more on a connection made anew; one that may have run is
        // refused with the data layer's message: the number may be spent.
        for (int attempt = 0;; ++attempt) {
            data::Db &keys = counterConnection();
            try {
                return take(keys);
            } catch (const data::DbError &e) {
                if (e.kind() != data::ErrorKind::Connection) throw;
                ReleaseKeyConnection();
                if (attempt == 0 && data::neverRan(e)) continue;
                try {
                    counterConnection();  // made again for the next take, as the message says
                } catch (const data::DbError &) {
                }
                throw data::neverRan(e) ? data::changeNotSaved(e) : e;
            }
        }
    }
    BusyTimeout wait(db, kLockWaitMs);
    // One statement: on its own it is its own transaction, and one inside
    // the caller's transaction takes the number there.
    return take(db);
}

int TdmXAppl::takeWithRetries(const QString &name, const std::function<std::optional<int>()> &take)
{
    std::optional<int> number;
    bool locked = false;
    lastTakeFailed_ = true;  // until a number comes back
    {
        ui::BusyCursor busy;
        for (int attempt = 1;; ++attempt) {
            try {
                number = take();
                break;
            } catch (const data::DbError &e) {
                if (e.kind() != data::ErrorKind::Locked) throw;
            }
            QThread::msleep(kLockWaitMs);
            if (attempt == kLockAttempts) {
                locked = true;
                break;
            }
        }
    }
    if (locked) {
        const QString text = QStringLiteral("Record for key ") + name + QStringLiteral(" is locked.");
        ui::seam().message(text + QStringLiteral(" (KEY5035)"));
        WriteErrLog(QStringLiteral("KEY5035"), text);
        return 0;
    }
    if (!number) {
        ui::seam().message(QStringLiteral("Could not find key :") + name + QStringLiteral(" (APP0901)"));
        return 0;
    }
    lastTakeFailed_ = false;
    flushLogSoon();
    return *number;
}

int TdmXAppl::NextKey(const QString &name)
{
    return NextKeyBlock(name, 1);
}

int TdmXAppl::NextKeyBlock(const QString &name, int count)
{
    if (count < 1) throw std::invalid_argument("NextKeyBlock: a block of at least one number");
    ktuCheckActive(*tblKey_);
    data::Db &db = database();
    if (stampUser_.isEmpty()) stampUser_ = fit(QStringLiteral("Key"), QStringLiteral("KeyZUserString"), db.userName());
    const data::Params params{{QStringLiteral("stamp"), QDateTime::currentDateTime()},
                              {QStringLiteral("user"), stampUser_},
                              {QStringLiteral("step"), count},
                              {QStringLiteral("back"), count}};
    return takeWithRetries(name, [&] {
        return onCounterConnection([&](data::Db &on) { return runTakeStatement(on, name, params); });
    });
}

int TdmXAppl::NextControlNo()
{
    return takeWithRetries(QStringLiteral("ControlNo"), [this] {
        return onCounterConnection([](data::Db &on) -> std::optional<int> {
            const QVariant n = on.scalar(kTakeControlNo);
            if (!n.isValid()) return std::nullopt;
            return n.toInt();
        });
    });
}

std::optional<int> TdmXAppl::TakeControlNo()
{
    const int number = NextControlNo();
    if (lastTakeFailed_) return std::nullopt;
    return number;
}

int TdmXAppl::NextKeyWithDefault(const QString &name, const QString &start)
{
    ktuCheckActive(*tblKey_);  // its closing ends the counter connection
    // A name the column cannot hold would be cut, and the counter never found again.
    const data::ColumnInfo *column = database().table(QStringLiteral("Key")).column(QStringLiteral("KeyFieldName"));
    if (column && column->width > 0 && name.size() > column->width)
        throw data::DbError(data::ErrorKind::TooLong, QStringLiteral("The counter name %1 is longer than %2 characters.")
                                                          .arg(name)
                                                          .arg(column->width));
    data::Db &db = counterConnection();
    bool made = false;
    // New counters take the largest KeyID plus one. On PostgreSQL creators
    // take turns through an advisory lock; SQLite has one writer. The insert
    // does nothing when another program made the counter first. A lock that
    // another desk or creator holds (at any statement, its preparation
    // included) is waited out, up to kCreateWaitMs: a race never fails.
    QDeadlineTimer patience(kCreateWaitMs);
    for (int attempt = 0;;) {
        try {
            if (counterExists(db, name)) break;
            if (attempt == 10)
                throw data::DbError(data::ErrorKind::Other, QStringLiteral("The counter %1 could not be created.").arg(name));
            QVariant startValue;
            if (!start.trimmed().isEmpty()) {
                bool ok = false;
                startValue = start.trimmed().toInt(&ok);
                if (!ok)
                    throw data::DbError(data::ErrorKind::Conversion,
                                        QStringLiteral("'%1' is not a valid integer value").arg(start));
            }
            const data::Params lock{{QStringLiteral("lock"), kCreateCounterLock}};
            // A session lock on the autocommit counter connection: the insert
            // after it reads the largest KeyID with every earlier creator's
            // row committed.
            if (db.isPostgres()) db.exec(QStringLiteral("SELECT pg_advisory_lock(:lock)"), lock).finish();
            auto unlock = qScopeGuard([&] {
                if (!db.isPostgres()) return;
                try {
                    db.exec(QStringLiteral("SELECT pg_advisory_unlock(:lock)"), lock).finish();
                } catch (const data::DbError &) {
                    ReleaseKeyConnection();  // a lost connection takes its locks with it
                }
            });
            QSqlQuery q = db.exec(
                QStringLiteral("INSERT INTO Key (KeyID, KeyFieldName, KeyNextNumber, KeyZUserString) "
                               "SELECT COALESCE(MAX(KeyID), 0) + 1, :name, CAST(:start AS INTEGER), :user FROM Key "
                               "WHERE TRUE ON CONFLICT DO NOTHING"),
                {{QStringLiteral("name"), name},
                 {QStringLiteral("start"), startValue},
                 {QStringLiteral("user"), QStringLiteral("dmxappl1")}});
            made = made || q.numRowsAffected() > 0;
            q.finish();
            ++attempt;
        } catch (const data::DbError &e) {
            if (e.kind() != data::ErrorKind::Locked || patience.hasExpired()) throw;
            // Another's turn: try again.
        }
    }
    if (made && tblKey_->active()) tblKey_->refresh();
    return NextKey(name);
}

// ---- error log ------------------------------------------------------------------------

bool TdmXAppl::insertLogRow(const LogRow &row)
{
    data::Db &db = database();
    BusyTimeout wait(db, kLockWaitMs);
    try {
        ktuExecSQL(*qTemp,
                   QStringLiteral("insert into errlog (ErrNbr, ErrMsg, ErrExeTS, ErrDTTM, ErrUser) "
                                  "values (:ErrNbr, :ErrMsg, :ErrExeTS, %1, :ErrUser)")
                       .arg(db.nowExpr()),
                   {{QStringLiteral("ErrNbr"), row.code},
                    {QStringLiteral("ErrMsg"), row.message},
                    {QStringLiteral("ErrExeTS"), row.timeStamp},
                    {QStringLiteral("ErrUser"), row.user}});
    } catch (const data::DbError &e) {
        if (e.kind() == data::ErrorKind::Locked || e.kind() == data::ErrorKind::Connection) return false;
        throw;
    }
    return true;
}

std::vector<TdmXAppl::LogRow> TdmXAppl::spooledRows() const
{
    std::vector<LogRow> rows;
    if (spoolPath_.isEmpty()) return rows;
    QFile f(spoolPath_);
    if (!f.open(QIODevice::ReadOnly)) return rows;
    while (!f.atEnd()) {
        const QJsonArray a = QJsonDocument::fromJson(f.readLine()).array();
        if (a.size() == 4)
            rows.push_back({a.at(0).toString(), a.at(1).toString(), a.at(2).toString(), a.at(3).toString()});
    }
    return rows;
}

// After a number: rows this program spooled are written at once; rows that
// another run of the operator's left are looked for at most once a second
// (a look is a file system call, and numbers are taken many a second).
void TdmXAppl::flushLogSoon()
{
    if (!spooledHere_ && spoolLook_.isValid() && spoolLook_.elapsed() < 1000) return;
    spoolLook_.start();
    spooledHere_ = false;
    flushLog(true);
}

void TdmXAppl::spool(const std::vector<LogRow> &rows, bool append)
{
    const QString &path = spoolPath_;
    if (!append && rows.empty()) {
        QFile::remove(path);
        return;
    }
    spooledHere_ = true;
    QByteArray text;
    for (const LogRow &r : rows)
        text += QJsonDocument(QJsonArray{r.code, r.message, r.timeStamp, r.user}).toJson(QJsonDocument::Compact) + '\n';
    bool ok = false;
    if (append) {
        QFile f(path);
        ok = f.open(QIODevice::Append) && f.write(text) == text.size() && f.flush();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    } else {
        QSaveFile f(path);
        ok = f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.commit();
        QFile(path).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    if (!ok) qWarning("Error-log rows cannot be kept in %s", qPrintable(path));
}

int TdmXAppl::pendingErrLogRows() const
{
    return int(spooledRows().size());
}

void TdmXAppl::flushLog(bool quiet)
{
    if (!db_ || !db_->isOpen() || spoolPath_.isEmpty() || !QFileInfo::exists(spoolPath_)) return;
    std::vector<LogRow> rows = spooledRows();
    if (rows.empty()) return;
    size_t done = 0;
    try {
        while (done < rows.size() && insertLogRow(rows[done])) ++done;
    } catch (const data::DbError &) {
        if (!quiet) {
            rows.erase(rows.begin(), rows.begin() + qsizetype(done));
            spool(rows, false);
            throw;
        }
    }
    if (done == 0) return;
    rows.erase(rows.begin(), rows.begin() + qsizetype(done));
    spool(rows, false);
}

void TdmXAppl::WriteErrLog(const QString &code, const QString &message, const QString &exeTimeStamp,
                           const QString &user)
{
    const QString stamp = exeTimeStamp.isEmpty() ? programTimeStamp() : exeTimeStamp;
    QString who = user;
    if (who.isEmpty()) ktuGetWindowsUserName(who);
    const LogRow row{code.left(8), message.left(255), stamp.left(20), who.left(12)};
    // A row the database cannot take now (not connected, locked, connection
    // lost) waits in the file, written by a later call or start.
    bool kept = false;
    if (db_ && db_->isOpen()) {
        try {
            flushLog(false);  // earlier rows first
            kept = pendingErrLogRows() == 0 && insertLogRow(row);
        } catch (const data::DbError &e) {
            if (e.kind() != data::ErrorKind::Connection && e.kind() != data::ErrorKind::Locked) throw;
        }
    }
    if (!kept) spool({row}, true);
    ktuODS(QStringLiteral("WriteErrLog(") + code + QLatin1Char(',') + message + QLatin1Char(',') + stamp
           + QLatin1Char(',') + who + QLatin1Char(')'));
}
