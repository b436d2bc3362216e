#pragma once
// The application data module: the named settings (table Appl), the counters
// (table Key), the error log (errlog) and the owner record, with the table
// components that the settings window and print control bind to.
//
// Table Appl comes in two layouts: one row per setting (ApplControlName,
// ApplControlAsString, ApplControlMemo, ...), or, when it has a column ApplID,
// one wide row whose columns are the settings. Every operation looks for
// ApplID first (OneRowPerSetting). Setting and counter names match without
// regard to case, except in the list services of the settings window
// (ApplGetListByDescription, ApplSaveList).
//
// No widgets: the settings shown in a combo box or read from a list box are in
// core/ApplControls.h.
//
// Counters: a number is taken by one atomic UPDATE ... RETURNING. On
// PostgreSQL it runs on a connection of its own in autocommit mode with a
// 1-second lock timeout, so a number handed out stays spent whatever the
// caller's transaction does, and no counter row stays locked. On SQLite it
// runs in an immediate transaction with a 1-second busy timeout, or inside the
// caller's transaction when there is one (SQLite has one writer, so a second
// connection would wait on the caller).
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSqlQuery;

class TdmXAppl : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TdmXAppl(data::Db *db = nullptr, QObject *parent = nullptr);
    explicit TdmXAppl(data::Db &db, QObject *parent = nullptr) : TdmXAppl(&db, parent) {}
    ~TdmXAppl() override;

    data::Db *connection() const { return db_; }
    // Puts the module's datasets on db (closing them first) and drops the
    // counter connection made for the previous one.
    void setConnection(data::Db *db);
    // Closes the separate counter connection (PostgreSQL) and drops the
    // prepared counter statement. Closing tblKey_ does the same, so the exit's
    // ActivateDataSets(dmXAppl, false) ends them before the connection closes
    // and the census of connected users runs.
    void ReleaseKeyConnection();

    // ---- settings --------------------------------------------------------------
    // True for the layout of one row per setting, false for the one wide row
    // (a column ApplID). Needs the connection.
    bool OneRowPerSetting();
    // The stored value; empty when there is none. Opens tblAppl_ when closed,
    // switches its filter off and moves it to the setting's row.
    QString ApplVar(const QString &name);
    // The stored value when it is not empty, else the default. A missing
    // setting (row layout) is created holding the default; when another
    // program created it first, its value wins.
    QString ApplVarWithDefault(const QString &name, const QString &defaultValue);
    // As ApplVarWithDefault for a Boolean: "True"/"False" in any case or a
    // number (non-zero is true); other text throws data::DbError (Conversion).
    bool ApplVarWithDefaultB(const QString &name, bool defaultValue);
    // The stored value of a setting that exists (empty or not); nullopt for a
    // missing one, which is not created.
    std::optional<QString> ApplVarFind(const QString &name);
    // The lines of a list setting; a missing one (row layout) is created empty.
    QStringList ApplVarGetList(const QString &name);
    // The lines of a list setting that exists, tblAppl_ moved to its row;
    // nullopt for a missing one, which is not created.
    std::optional<QStringList> ApplVarFindList(const QString &name);
    // The lines of the list setting whose description is description
    // (case-sensitive; tblAppl_ moves to its row); one-row layout: the memo
    // column of that name. Empty when nothing matches.
    QStringList ApplGetListByDescription(const QString &description);
    // Stores the lines as the memo of the setting named name (case-sensitive)
    // through tblAppl_, and posts; one-row layout: into the column name.
    // Nothing is written when there is no such setting.
    void ApplSaveList(const QString &name, const QStringList &lines);
    // Makes a missing list setting (row layout): empty, in group, its
    // description equal to its name, so that both list services find it. A
    // setting of that name is left as it is.
    void ApplMakeList(const QString &name, const QString &group);
    // Writes the value of an existing setting (ApplControlAsString in the row
    // layout, whatever its kind); a missing one is neither created nor reported.
    void UpdateApplVar(const QString &name, const QString &value);

    // Moves whenever the settings (table Appl) may have changed, on this desk or
    // another: the change notices' generation of Appl, taken in now. Without
    // notices it moves at every call, so a reader that keeps settings until it
    // moves reads them at every use.
    quint64 SettingsGeneration();

    // Lines of name-equals-value items.
    // The text after the last "=" of the first line whose name (text before
    // the first "=") equals name without regard to case; at most 999 characters.
    static QString GetListItem(const QStringList &lines, const QString &name);
    // The text after the first "=" (at most 255 characters); empty without "=".
    static QString GetItemValue(const QString &line);
    // The text before the first "="; empty without "=".
    static QString GetItemName(const QString &line);
    // A blank before every capital A-Z but the first character ("CertLabNbr" ->
    // "Cert Lab Nbr"); texts shorter than two characters unchanged.
    static QString SpreadUpper(const QString &text);

    // ---- counters and error log -------------------------------------------------
    // Hands out the counter's next number. 0 after "Could not find key :<name>
    // (APP0901)" for a missing counter, or after "Record for key <name> is
    // locked. (KEY5035)" and an error-log row when the row stays locked
    // through 3 attempts 1 s apart. Other database errors are thrown.
    int NextKey(const QString &name);
    // As NextKey, count consecutive numbers in one statement: returns the
    // first (the counter moves on by count), 0 as NextKey.
    int NextKeyBlock(const QString &name, int count);
    // The counters' table sends no change notices (data::installChangeNotices):
    // every number taken would wake every desk, and no window shows counters as
    // they move; a counter edited over a moved value is refused at its post.
    static QStringList tablesWithoutNotices() { return {QStringLiteral("Key")}; }
    // Creates a missing counter holding start (text of a whole number; empty:
    // no value), then NextKey. The start value applies only on creation.
    // The counter is created race-free; a name longer than KeyFieldName is
    // refused (data::DbError TooLong) before anything is written.
    int NextKeyWithDefault(const QString &name, const QString &start);
    // The payment transaction counter sysctrl.ControlNo, taken as NextKey
    // takes a number (one UPDATE ... RETURNING, the same connection, lock
    // rules and messages, under the name "ControlNo"): returns the stored
    // value and leaves it one higher; 0 when there is no sysctrl row or it
    // stays locked.
    int NextControlNo();
    // As NextControlNo, but nullopt where NextControlNo answers 0 after its
    // message (no sysctrl row, or it stays locked): a batch 0 is a real one.
    std::optional<int> TakeControlNo();
    // Appends a row to errlog: code, message, time stamp and user cut to 8,
    // 255, 20 and 12 characters; an empty time stamp is the program file's
    // date and time, an empty user the operator's name. While the database is
    // locked (SQLite: another program writing), not connected or the
    // connection is lost, whoever the caller, the
    // row waits in a file of the operator's own (one per database, in the
    // data folder), so it outlives the program; it is written with the next
    // log row or counter number, when the module gets its connection (the
    // next start) or when the counter table closes (exit).
    void WriteErrLog(const QString &code, const QString &message, const QString &exeTimeStamp = {},
                     const QString &user = {});
    // Rows still waiting to be written.
    int pendingErrLogRows() const;

    // ---- status callback --------------------------------------------------------
    std::function<void(const QString &)> OnOpenTable;
    void DoOnOpenTable(const QString &text);
    void dsBeforeOpen(data::Dataset &dataSet);

    // ---- components, in creation order ---------------------------------------
    data::TableDataset *tblAppl_;       // Appl, ordered by group and sequence
    data::TableDataset *tblKey_;        // Key
    data::TableDataset *tblOwner_;      // Owner
    data::TableDataset *tblMessages_;   // OwnInv, opened at start only
    data::TableDataset *tblApplDG_;     // ApplDG
    data::TableDataset *tblPrintCtrl_;  // printctrl
    data::QueryDataset *qTemp;          // scratch query
    data::QueryDataset *qUserMenus_;    // never opened
    data::QueryDataset *qMenuSecurity_; // never opened
    data::DataSource *dsKey_;
    data::DataSource *dsAppl_;
    data::DataSource *dsOwner_;
    data::DataSource *dsMessages_;
    data::DataSource *dsApplDG_;
    data::DataSource *dsPrintCtrl_;

private:
    struct LogRow {
        QString code, message, timeStamp, user;
    };
    struct Setting {
        bool exists = false;
        QString value;
    };

    data::Db *db_ = nullptr;
    std::unique_ptr<data::Db> keyDb_;  // PostgreSQL: the counters' own connection
    std::unique_ptr<QSqlQuery> takeQuery_;       // the counter statement by name, prepared once
    std::unique_ptr<QSqlQuery> takeByKeyQuery_;  // ... by key and exact name
    QHash<QString, QPair<int, QString>> counterRows_;  // name asked -> KeyID and stored name
    data::Db *takeOn_ = nullptr;                 // the connection they are prepared on
    int takeGeneration_ = 0;                     // ... and that connection's generation
    QString stampUser_;                // database user for KeyZUserString
    QString spoolPath_;                // error-log rows waiting for the database
    bool spooledHere_ = false;         // this program spooled rows since its last look
    QElapsedTimer spoolLook_;          // since the last look for spooled rows after a number
    bool lastTakeFailed_ = false;      // the last number taken came back as 0 after a message
    quint64 unnoticed_ = 0;            // SettingsGeneration without change notices

    data::Db &database() const;
    data::Db &counterConnection();
    void prepareAppl();
    void showSettingRow(const QString &name);
    void settingsChanged(const QString &name);
    Setting readSetting(const QString &name, bool memo);
    bool createSetting(const QString &name, const QString &description, const QString &group,
                       const QString &type, const QString *asString);
    QString withDefault(const QString &name, const QString &defaultText, const QString &type);
    QString fit(const QString &table, const QString &column, const QString &text);
    std::optional<int> runTakeStatement(data::Db &on, const QString &name, const data::Params &params);
    std::optional<int> onCounterConnection(const std::function<std::optional<int>(data::Db &)> &take);
    int takeWithRetries(const QString &name, const std::function<std::optional<int>()> &take);
    std::vector<LogRow> spooledRows() const;
    void spool(const std::vector<LogRow> &rows, bool append);
    bool counterExists(data::Db &db, const QString &name);
    bool insertLogRow(const LogRow &row);
    void flushLog(bool quiet);
    void flushLogSoon();
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmXAppl *dmXAppl;
