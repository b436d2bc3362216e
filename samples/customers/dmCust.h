#pragma once
// The customer data module: customers (Customer), their addresses (CustAdd),
// their water sources (CustSrc) and required tests (reqtest), the
// address-control string, and the adding of a new customer.
//
// Address-control string: four characters; 1 and 2 name the address types
// ("1" site, "2" business, "3" administrative) that receive a copy of a
// report, 3 and 4 those that receive an invoice; a blank means no copy.
//
// DataSource_Address shows tblAddress while the customer lookup is in use
// and Query_Address while the customer window shows a customer; windows that
// let the operator pick a customer read Customer_Code from its current row.
#include "platform/data/DataSource.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"

#include <QObject>
#include <QStringList>
#include <functional>

// The address-control string last computed (AddressControlCheck, and the
// accounts module's own computation); "1 1 " until then.
extern QString AddrControl;

class TdmCust : public QObject {
    Q_OBJECT
public:
    // db: the program's connection (kept by the caller); may be set later.
    explicit TdmCust(data::Db *db = nullptr, QObject *parent = nullptr);
    ~TdmCust() override;

    // Puts the module's datasets on db (closing them first).
    void setConnection(data::Db *db);
    data::Db *connection() const { return db_; }

    // A price category (Cust_Cat): blank, or one digit from 1 to 5. Query_Customer
    // refuses other typed text.
    static bool PriceCategoryValid(const QString &category);
    static QString PriceCategoryRefusal(const QString &typed);

    // ---- synchronising the shared datasets on a customer --------------------------
    // Re-opens Query_Customer on the code (which re-opens Query_Address on it).
    void Sync_Customer(const QString &code);
    // Re-opens Query_Address on the code.
    void Sync_Address(const QString &code);
    // Nothing when source is empty. Otherwise re-opens Query_Source on the
    // customer's sources, unfiltered; a source other than "*" that sorts above
    // a single blank then filters it to that WSFSTATECODE. Enables DataSource_Source.
    void Sync_SourceID(const QString &code, const QString &source);
    // As Sync_Address and Sync_SourceID(code, "*"), for a dataset that may
    // hold the code's rows already: then only what changed meanwhile is read
    // again (a filter dropped), and the first row is current.
    void ReSync_Address(const QString &code);
    void ReSync_AllSources(const QString &code);
    // Re-opens qReqTest_ and qReqTest2_ on the customer's required tests.
    void Sync_ReqTests(const QString &code);

    // Deletes the address rows of every customer whose data columns are all
    // empty (null, empty text, or an unset check box); the key and audit
    // columns do not count. A site address (type "1") is always kept: every
    // customer gets one when it is added, and the lookup lists customers by it.
    // Returns the number of rows deleted.
    int ClearBlankNameAddress();

    // Tells the customer window that an edit began (customerEditBegun): runs
    // when an edit of the customer, an address or a source begins and on every
    // data change of DataSource_Source.
    void AfterEdit_Customer();

    // ---- address control ------------------------------------------------------------
    // The rule: result := current, changed for the extra-copy code CCRpt and
    // the address types present (a text of Atype characters; only "2" and "3"
    // matter). Positions beyond the end of current are never written.
    static void PrepAddrControl(const QString &CCRpt, const QString &addressTypes, QString &result,
                                const QString &current);
    // Sets AddrControl for the customer, read from the database with the
    // module's own statements. Then, unless the customer window holds an edit
    // (CustomerEditPending), brings Query_Customer and Query_Address onto the
    // customer with the address cursor on its first row, and returns true;
    // with an edit pending they stay where they are (moving them would post or
    // drop the edit) and the result is false.
    bool AddressControlCheck(const QString &code);
    // True while a dataset of the customer window is being edited or inserted
    // into: Query_Customer, Query_Address, Query_Source, qReqTest_ or qReqTest2_.
    bool CustomerEditPending() const;

    // ---- address texts --------------------------------------------------------------
    // City, ", ", state, two blanks, postal code (the calculated CityStZip).
    static QString CityStZip(const QString &city, const QString &st, const QString &zip);
    // The address as printed (CustAddDisplayAddr): name; "Attention: " and the
    // contact when there is one; street; city line; each line ended by CR LF.
    static QString DisplayAddress(const QString &name, const QString &contact, const QString &street,
                                  const QString &cityStZip);
    // The same from the current row of a CustAdd dataset of this module.
    static QString DisplayAddress(const data::Dataset &address);

    // ---- new customers ----------------------------------------------------------------
    // True when a Customer row or an address row carries the code, compared
    // without regard to case.
    bool CodeInUse(const QString &code);

    enum class AddResult { Added, EmptyCode, CodeInUse };
    // Adds a customer with the code upper-cased: a Customer row whose WSName
    // is the name and whose columns take the lines of setting
    // DefaultValuesAddCustomer ("column=value"), and a site address with the
    // name, in one transaction. A line whose name is no column of Customer, or
    // is Customer_code, is skipped and its name added to skippedDefaults. A
    // code that is empty or blank, or in use (also when another desk adds it at
    // the same moment), adds nothing. Database errors and
    // values a column refuses are thrown (data::DbError) and leave nothing
    // written. The check and both rows are one transaction, each row one
    // statement. Added, tblAddress is open and shows the new address from its
    // next read (it is stale), so a window that locates the new row reads
    // its page once.
    AddResult AddCustomer(const QString &code, const QString &name, QStringList *skippedDefaults = nullptr);

    // Called after Query_Source moves to another row (the customer window,
    // while showing, filters its required-test grid to the row's SouceID).
    std::function<void(const QString &sourceId)> OnSourceRowChanged;

    // ---- components, in creation order ---------------------------------------------------
    data::QueryDataset *Query_Customer;       // Customer by :getCust (live)
    data::DataSource *DataSource_Customer;
    data::QueryDataset *Query_Address;        // CustAdd by :Customer_code, by Atype (live)
    data::TableDataset *tblAddress;           // CustAdd, by code and type, read in pages
    data::DataSource *DataSource_Address;     // tblAddress or Query_Address
    data::TableDataset *Table_Customer;       // Customer, by code
    data::QueryDataset *Query_Source;         // CustSrc by :customer_code, by WSFSTATECODE (live)
    data::DataSource *DataSource_Source;
    data::QueryDataset *Query_MailingLabels;  // rebuilt by the mailing labels
    data::DataSource *DataSource_MailingLabels;
    data::QueryDataset *qReqTest_;            // reqtest by :xcust (live)
    data::DataSource *dsReqTest_;
    data::QueryDataset *qReqTest2_;           // reqtest by :xcust (live)
    data::DataSource *dsReqTest2_;
    data::QueryDataset *qReqTestr_;           // all reqtest rows; rebuilt by the report (live)
    data::QueryDataset *q1_;                  // scratch (live)
    data::DataSource *dsQ1_;
    data::QueryDataset *q2_;                  // scratch (live)
    data::QueryDataset *query_Lookup_;        // the lookup's Find
    data::DataSource *dsQueryLookup_;

    // Parameter names.
    static const QString ParamCustomer;  // getCust of Query_Customer
    static const QString ParamAddress;   // Customer_code of Query_Address
    static const QString ParamSource;    // customer_code of Query_Source
    static const QString ParamReqTest;   // xcust of the required-test queries

    static const QString SettingDefaults;  // "DefaultValuesAddCustomer"

signals:
    // An edit of the customer window's data began; the window shows its edit state.
    void customerEditBegun();

private:
    data::Db *db_ = nullptr;
    data::Db &database() const;
    void addCityStZip(data::Dataset &address);
    void customerScrolled();
    void sourceOpened();
    QStringList defaultLines();
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TdmCust *dmCust;
