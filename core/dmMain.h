#pragma once
// The main data module: the program's one database connection, the
// system-control record, the memory table for typed dates and two scratch
// queries. Every dataset of the module reports "Opening <name>" through
// OnOpenTable before it opens.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/DbOpening.h"
#include "platform/data/QueryDataset.h"
#include "platform/os/Presence.h"

#include <QObject>
#include <functional>
#include <memory>

class TdmxMain : public QObject {
    Q_OBJECT
public:
    // db: a connection the caller keeps (tests); nullptr until connect().
    explicit TdmxMain(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmxMain() override;

    // Opens the connection named by the data setting (a file path or a
    // postgresql:// URI) as the operator appName, and makes the program known
    // to the census (PostgreSQL: application_name; SQLite: a presence file in
    // the folder beside the database). A connection open before is closed
    // first. Throws data::DbError when the database cannot be reached.
    // An opening started for the same setting and name (startOpening) is
    // taken instead of opening again.
    void connect(const QString &dataSetting, const QString &appName, std::unique_ptr<data::DbOpening> opening = {});
    // Starts opening the connection on a thread of its own, prepared as
    // connect() prepares it, for a later connect().
    static std::unique_ptr<data::DbOpening> startOpening(const QString &dataSetting, const QString &appName);
    // Closes the module's datasets and the connection the module opened; the
    // connection object stays (closed), so its data setting is still known.
    // A connection passed in by the caller is left open for its owner.
    void disconnect();
    bool connected() const { return db_ && db_->isOpen(); }

    // AdsConnection1: the connection every dataset of the program runs on.
    data::Db *AdsConnection1() const { return db_; }
    // Puts the module's datasets on db (closing them first); no connect.
    void setConnection(data::Db *db);

    // The laboratory's letterhead lines from the owner row of the settings store.
    void FormatOwnerAddress(QStringList &memo);

    // Status callback; the main window sets it at start-up.
    std::function<void(const QString &)> OnOpenTable;
    void DoOnOpenTable(const QString &text);
    void dsBeforeOpen(data::Dataset &dataSet);

    // Components, in creation order.
    data::TableDataset *Table_SysControl;
    data::DataSource *DataSource_SysControl;
    data::QueryDataset *AdsQuery1;
    data::QueryDataset *q1_;
    data::MemDataset *mGetDate_;
    data::DataSource *dsGetDate_;

    // Persistent fields of Table_SysControl.
    data::Field *Table_SysControlLabNo;
    data::Field *Table_SysControlInvoiceNo;
    data::Field *Table_SysControlControlNo;
    data::Field *Table_SysControlName;
    data::Field *Table_SysControlAddress;
    data::Field *Table_SysControlCity;
    data::Field *Table_SysControlSt;
    data::Field *Table_SysControlZip;
    data::Field *Table_SysControlPhone;
    data::Field *Table_SysControlPO;
    data::Field *Table_SysControlPOCity;
    data::Field *Table_SysControlPOSt;
    data::Field *Table_SysControlPOZip;
    data::Field *Table_SysControlFax;
    data::Field *Table_SysControlEmail;
    data::Field *Table_SysControlPhone800;
    data::Field *Table_SysControlCertLabNo;
    data::Field *Table_SysControlSysCtrlRowID;  // the row's key

    data::Field *mGetDate_GetDate;

signals:
    // After connect(): the connection the other modules' datasets run on.
    void connectionChanged(data::Db *db);

private:
    std::unique_ptr<data::Db> own_;  // the connection connect() opened
    data::Db *db_ = nullptr;
    os::PresenceRegistry presence_;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmxMain *dmxMain;
