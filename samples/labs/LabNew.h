#pragma once
// New labs, lab sets and the analysis type, without a window: the lab
// window's New (BitBtn_NewClick), Set (BitBtn_SetClick) and analysis-type box
// (EditTestTypeChange) call these; they work on the lab data module's views,
// the customer data module and the settings store, and reach the window only
// through TLabScreen (the route collection through TLabRoute, the set dialog
// through TLabSetForm, the customer lookup through ChooseCustomer).
//
// New: the lab on screen is checked (LabReadytoPost) and saved; the customer
// comes from the set queue, the route collection or the customer lookup; the
// number from the set queue or TLabNumbering; after "Assign Lab <n>  to  <c>"
// the Labs row is inserted and filled (received date, copies from the
// customer, fixed defaults, case narrative, route or set fields) in one
// transaction: a failure leaves no lab. Rules worth knowing:
// - The names in RequiredFieldsLab, DefaultValuesNewLabCopy and
//   DefaultValuesNewLab are checked against Labs (and Customer) before New
//   starts; a bad line refuses New with a message.
// - A number that another desk inserted meanwhile (unique LabNo) is not used:
//   an automatic or reserved number is replaced by the next free one and the
//   confirmation is asked again; a manual one shows that lab.
// - A route stop does not replace the customer of a reserved set entry.
// - The price category of a new lab is its customer's Cust_Cat ("1" when empty).
// - A set copy of a chemistry lab copies its tests without results,
//   qualifiers, test dates and times, technicians and acceptance marks; each
//   copied row gets its holding-time deadline from the new lab's collection
//   date and time (none while they are not known).
// - The analysis-type switch adds a microbiology row only when the lab has
//   none, and sets the customer's price as total due only on a lab that is
//   not a chemistry lab.
#include "samples/labs/LabNumbering.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TDataModule_Lab1;
class TdmCust;
class TdmXAppl;
namespace data {
class Dataset;
class QueryDataset;
}

// True while new labs come from the route collection.
extern bool labFromRouteCollection;

// What New, Set and the analysis type need of the lab window. Without a
// screen (TLabNew::Screen null) the rules read the lab view itself and show a
// lab by opening the views on it.
class TLabScreen {
public:
    virtual ~TLabScreen();
    virtual void ShowLab(const QString &labNo) = 0;        // ShowLab(N, "")
    virtual void LocateDisplay(const QString &labNo) = 0;  // LocateDisplay(N)
    virtual void ResetLabScreen(const QString &mode, const QString &testType) = 0;
    virtual QString labBoxText() const = 0;      // EditLab
    virtual void focusLabBox() = 0;              // EditLab, when the window is visible
    virtual QString testTypeText() const = 0;    // DBComboBoxTestType
    virtual void clearTestType() = 0;            // DBComboBoxTestType
    virtual QString sampleTypeText() const = 0;  // DBComboBoxSample_Type
    virtual QString customerBoxText() const = 0; // EditCustomer_code
    virtual void PrevLabColor(bool repeat) = 0;  // EditPrev_Lab red for a repeat sample
    virtual void RefreshChemGrid() = 0;          // dbgLabChem after rows were copied
    virtual void NewStarted() = 0;               // New: default button, Edit_LabLocate cleared
    virtual void NewLabReady() = 0;              // Payment page, "&Save" default, focus EditPo
    virtual void ShowCustomer(const QString &code) = 0;  // customer window, modal, on a new customer
};

// The route collection as New uses it (the collection window implements it).
class TLabRoute {
public:
    virtual ~TLabRoute();
    virtual bool atEnd() = 0;                        // the route list is past its last stop
    virtual bool isRoutePickup() = 0;                // the current stop is a pickup (its message shown)
    virtual QString stopCustomer() = 0;              // Customer_Code of the current stop
    virtual void nextStop() = 0;
    virtual void endRun() = 0;                       // closes the collection window when showing
    virtual void BuildLabFromRouteCollection() = 0;  // the run's common fields into the new lab
    // After the confirmation, before the lab is written: what the stop asks of
    // the operator (its location among several) is asked here, outside New's transaction.
    virtual void prepareStop() {}
};

// The set dialog as Set and New use it (the window TForm_SetData implements
// it): the number of samples and the tick boxes 1 to Boxes, each captioned
// "<field>:  <value>".
class TLabSetForm {
public:
    static constexpr int Boxes = 21;
    virtual ~TLabSetForm();
    virtual QString samplesText() const = 0;
    virtual void setSamplesText(const QString &text) = 0;
    virtual QString boxText(int n) const = 0;
    virtual bool boxTicked(int n) const = 0;
    virtual void setBox(int n, const QString &text, bool ticked) = 0;
    virtual void setBoxTicked(int n, bool ticked) = 0;
    // Shows the dialog modally; true after OK.
    virtual bool ask() = 0;
};

class TLabNew {
public:
    TLabNew(TDataModule_Lab1 &lab, TdmXAppl &appl, TdmCust &cust);
    ~TLabNew();

    TLabNumbering Numbering;
    TLabScreen *Screen = nullptr;
    TLabRoute *Route = nullptr;
    TLabSetForm *SetData = nullptr;  // the set dialog; program/App wires the program's
    // The customer lookup, shown modally: true when a customer was chosen
    // (dmCust's DataSource_Address then stands on its address), with added set
    // when it was added there. program/App wires the program's lookup.
    std::function<bool(bool &added)> ChooseCustomer;

    // ---- settings ------------------------------------------------------------------------
    // The numbering settings and the three lists below. Throws data::DbError
    // (Conversion) when LabNumberLength is no whole number.
    void ReadSettings();
    // ReadSettings when the settings changed since they were read (on this desk
    // or another); New and the check before a save run it first. The lists are
    // read before the numbering values, so a value that does not convert
    // leaves them read.
    void RefreshSettings();
    QStringList ListBox_VerifyLabcomplete;  // RequiredFieldsLab
    QStringList ListBox_NewLabCopy;         // DefaultValuesNewLabCopy
    QStringList ListBox_NewLabDefualts;     // DefaultValuesNewLab
    // The first bad line of the three lists, as the message that refuses New;
    // empty when every name is a column (of Labs, and of Customer for the copies).
    QString CheckSettingLists();

    // ---- New ------------------------------------------------------------------------------
    // Creates the next lab (see above). Failures are shown; nothing is thrown.
    void BitBtn_NewClick();
    // True when the shown lab may be saved or left: it has a number and every
    // required field (lines of RequiredFieldsLab that begin with a digit or a
    // letter) has a value; the first failure is shown.
    bool LabReadytoPost();
    // Re-opens the customer views on the customer; the price category becomes its Cust_Cat.
    void LabSyncCustomer(const QString &code);
    // PriceCat from the lab's customer row read again when it changed since
    // (a customer row being edited is left alone).
    void RefreshPriceCat();
    // The default case narrative of an unreported lab whose narrative is empty.
    // Its two settings are read again only when the settings changed since
    // (change notices; every time on a connection without them).
    void PostLabNarr();
    // The price category that New and LabSyncCustomer set.
    QString stCustCat() const;

    // ---- sets -----------------------------------------------------------------------------
    // Captures the current lab into the set dialog, shows it and, after OK,
    // reserves numbers for the further samples. Failures are shown (a number
    // of samples that is no whole number reserves nothing); nothing is thrown.
    void BitBtn_SetClick();
    // Box n of the set dialog ticked: the value part of its caption into the
    // field of the lab ("Lab"), microbiology ("H2o") or chemistry ("Chem") view.
    void GetSetInfo(int box, const QString &fieldName, const QString &table);
    // Box n captioned "<field>:  <value>" from the current value, ticked; an
    // empty field name clears the caption and unticks the box.
    void PutSetInfo(int box, const QString &fieldName, const QString &table);

    // ---- analysis type and customer values ----------------------------------------------------
    // The analysis-type box changed (also run by New for set labs and by the route collection).
    void EditTestTypeChange();
    // Mode "1": reads the customer and, for a microbiology lab, takes its
    // sample type "D", CC OSHD and report number. Mode "2" (the sample type
    // changed): CC OSHD "No" unless the sample type is "D", which takes the
    // customer's CC OSHD and report number again.
    void ReadCCoshd(const QString &customerCode, const QString &mode);
    void DBComboBoxSample_TypeChange();
    // Leaving a data-aware combo box bound to the field: for Type_of_sample,
    // an empty customer code and lab number of the microbiology row come from the lab.
    void ComboBoxExit(const QString &fieldName);

private:
    TDataModule_Lab1 &lab_;
    TdmXAppl &appl_;
    TdmCust &cust_;
    std::unique_ptr<data::QueryDataset> customerRow_;  // the customer read by ReadCCoshd mode "1"

    struct Origin {
        QString customer;
        std::optional<TLabNumbering::SetEntry> set;
        bool fromRoute = false;
        bool manual = false;
    };
    TLabSetForm &setDialog();
    void setClick();
    data::Dataset *view(const QString &table) const;
    QString labText(const char *field) const;
    QString screenLabBox() const;
    QString screenTestType() const;
    void showLab(const QString &labNo);
    bool chooseCustomer(Origin &origin);
    void fillNewLab(const QString &number, const Origin &origin, bool &inserted);
    void copySetFields(const TLabNumbering::SetEntry &set, const QString &labNo);
    void copySetChemistry(const QString &sourceLab, const QString &labNo);
    void dropViews();
    QVariant customerValue(const char *field) const;

    struct KeptSetting {
        const void *notices = nullptr;  // whose generation it is
        quint64 generation = 0;         // of table Appl when it was read
        QString value;
    };
    KeptSetting autoFill_, allGood_;
    std::optional<quint64> settingsAt_;  // TdmXAppl::SettingsGeneration when ReadSettings read them
    QString keptSetting(KeptSetting &kept, const QString &name, const QString &defaultValue);
};

// The program's instance: set by the program (and by tests); may be null.
extern TLabNew *LabNew;
