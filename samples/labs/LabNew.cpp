/*
 * Creates new labs and copies set values for the lab window, working on the lab module's lab, H2o
 * and chemistry views and on the customer module's Query_Customer. BitBtn_NewClick refreshes and
 * checks the setting lists and the required fields, takes a customer from a set entry, a route
 * stop or the lookup, and gets a number. After the user confirms, fillNewLab inserts the key row
 * in one transaction and fills it from the customer and the default lists. setClick passes the set
 * dialog's sample count to Numbering.ReserveSet, and New later takes entries from
 * Numbering.NextLab and copies the ticked boxes through copySetFields. Screen, Route and SetData
 * may be absent; without Screen the lab row's values stand in for the boxes.
 */
#include "samples/labs/LabNew.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/ChangeNotices.h"
#include "platform/data/Dates.h"
#include "platform/data/Money.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabTests.h"
#include "samples/customers/dmCust.h"

#include <vector>

// While true and a Route is present, chooseCustomer takes customers from route stops; it is
// cleared when the route reaches its end.
bool labFromRouteCollection = false;
// The destructor resets this only when it points at the instance being destroyed.
TLabNew *LabNew = nullptr;

TLabScreen::~TLabScreen() = default;
TLabRoute::~TLabRoute() = default;
TLabSetForm::~TLabSetForm() = default;

namespace {

const QString kLab = QStringLiteral("Lab");
const QString kH2o = QStringLiteral("H2o");
const QString kChem = QStringLiteral("Chem");

// Throws a Connection DbError instead of returning a null database, so callers can use the result
// directly.
data::Db &connected(const TDataModule_Lab1 &lab)
{
    data::Db *db = lab.connection();
    if (!db) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The lab data module has no connection"));
    return *db;
}

// A row counts while one is being appended or edited even if the dataset is otherwise empty, e.g.
// a freshly appended lab before its post.
bool hasRow(const data::Dataset &ds)
{
    return ds.active() && (ds.inWriteState() || !ds.isEmpty());
}

// Lines of RequiredFieldsLab that name a field: their first character is a digit or a letter.
bool namesAField(const QString &line)
{
    // Lines starting with anything else, such as a comment mark or a leading blank, are skipped;
    // an empty line names nothing.
    if (line.isEmpty()) return false;
    const QChar c = line.at(0).toUpper();
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A caption's "&" is shown as it is.
QString shownAsIs(const QString &text)
{
    // Doubles each "&" so a caption shows it literally, e.g. "A&B" becomes "A&&B"; GetSetInfo
    // undoes this when reading the caption back.
    QString t = text;
    return t.replace(QLatin1Char('&'), QLatin1String("&&"));
}

// Pairs a set-dialog box number with the lab field that box shows or fills.
struct SetBox {
    int box;
    const char *field;
};

// The lab fields that New copies into a set's lab, in their order.
const SetBox kSetLabFields[] = {{1, "Po"},           {2, "Month"},          {3, "Time_Received"}, {4, "Recvd_by"},
                                {5, "TestType"},     {6, "Sample_Type"},    {7, "Date_Collected"}, {8, "Col_By"},
                                {9, "Entered_by"},   {11, "Comments"},      {18, "Location"},      {19, "Time_Collected"},
                                {21, "SamplePoint"}, {20, "SourceId"}};

}  // namespace

// customerRow_ reads one Customer row for ReadCCoshd and customerValue. LocateDisplay goes to the
// screen when there is one, else to showLab. The Tests hook keeps the price category current
// before pricing.
TLabNew::TLabNew(TDataModule_Lab1 &lab, TdmXAppl &appl, TdmCust &cust)
    : Numbering(lab, appl), lab_(lab), appl_(appl), cust_(cust),
      customerRow_(std::make_unique<data::QueryDataset>(lab.connection(), QStringLiteral("qCustCCoshd")))
{
    customerRow_->setSql(QStringLiteral("SELECT * FROM Customer WHERE Customer_code = :code"));
    Numbering.LocateDisplay = [this](const QString &labNo) {
        if (Screen) Screen->LocateDisplay(labNo);
        else showLab(labNo);
    };
    lab_.Tests().BeforePricing = [this] { RefreshPriceCat(); };
}

TLabNew::~TLabNew()
{
    // The hook captures this, so it is cleared before the object goes away.
    lab_.Tests().BeforePricing = nullptr;
    if (LabNew == this) LabNew = nullptr;
}

TLabSetForm &TLabNew::setDialog()
{
    // The set operations cannot run without the dialog; an error is thrown rather than a null
    // dereferenced.
    if (!SetData) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The set dialog is not available"));
    return *SetData;
}

data::Dataset *TLabNew::view(const QString &table) const
{
    // Table names match without case, e.g. "h2o" gives Query_LabsH2o; any other name gives null,
    // which GetSetInfo and PutSetInfo treat as nothing to do.
    if (table.compare(kLab, Qt::CaseInsensitive) == 0) return lab_.Query_Lab;
    if (table.compare(kH2o, Qt::CaseInsensitive) == 0) return lab_.Query_LabsH2o;
    if (table.compare(kChem, Qt::CaseInsensitive) == 0) return lab_.Query_LabChem;
    return nullptr;
}

QString TLabNew::labText(const char *field) const
{
    const data::Dataset &lab = *lab_.Query_Lab;
    // Empty when the lab has no row or no such field, so callers compare against an empty string
    // rather than fail.
    if (!hasRow(lab)) return {};
    const data::Field *f = lab.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

QString TLabNew::screenLabBox() const
{
    // The screen's box text is preferred because it can hold typing not yet in the dataset.
    return Screen ? Screen->labBoxText() : labText("LabNo");
}

QString TLabNew::screenTestType() const
{
    return Screen ? Screen->testTypeText() : labText("TestType");
}

QVariant TLabNew::customerValue(const char *field) const
{
    const data::Dataset &c = *customerRow_;
    // Gives a null QVariant when the customer row is closed, empty or lacks the field; ReadCCoshd
    // turns that into an empty string.
    if (!c.active() || c.isEmpty()) return {};
    const data::Field *f = c.findField(QString::fromLatin1(field));
    return f ? f->value() : QVariant();
}

QString TLabNew::stCustCat() const
{
    return lab_.Tests().PriceCat;
}

// ---- settings --------------------------------------------------------------------------------

void TLabNew::ReadSettings()
{
    // Taken before the read: a setting the read makes is read once more.
    const quint64 generation = appl_.SettingsGeneration();
    ListBox_NewLabDefualts = appl_.ApplVarGetList(QStringLiteral("DefaultValuesNewLab"));
    ListBox_NewLabCopy = appl_.ApplVarGetList(QStringLiteral("DefaultValuesNewLabCopy"));
    ListBox_VerifyLabcomplete = appl_.ApplVarGetList(QStringLiteral("RequiredFieldsLab"));
    Numbering.ReadSettings();  // last: a value that does not convert leaves the lists read
    // Set only after every read succeeded; if Numbering.ReadSettings throws, settingsAt_ keeps its
    // old value and the next RefreshSettings reads again.
    settingsAt_ = generation;
}

void TLabNew::RefreshSettings()
{
    // Reads on first use and whenever the application's settings generation moved on since the
    // last complete read.
    if (!settingsAt_ || *settingsAt_ != appl_.SettingsGeneration()) ReadSettings();
}

QString TLabNew::CheckSettingLists()
{
    // Returns the first problem found as a message ready to show, or an empty string when all
    // lists are usable.
    data::Db &db = connected(lab_);
    const QString labs = QStringLiteral("Labs"), customer = QStringLiteral("Customer");
    const auto notAColumn = [](const QString &setting, const QString &name, const QString &table) {
        return QStringLiteral("Setting %1 names \"%2\", which is not a column of %3. Correct the setting; no lab was made.")
            .arg(setting, name, table);
    };
    // Only lines that name a field are checked, each trimmed, against the Labs columns.
    for (const QString &line : std::as_const(ListBox_VerifyLabcomplete))
        if (namesAField(line) && !db.hasColumn(labs, line.trimmed()))
            return notAColumn(QStringLiteral("RequiredFieldsLab"), line.trimmed(), labs);
    // Blank lines are skipped and other lines need an "=". The copy list's names must be columns
    // of both Labs and Customer, because fillNewLab reads the Customer value into the lab field;
    // Month is exempt because it comes from the working date instead.
    const auto checkLines = [&](const QString &setting, const QStringList &lines, bool fromCustomer) -> QString {
        for (const QString &line : lines) {
            if (line.trimmed().isEmpty()) continue;
            if (!line.contains(QLatin1Char('=')))
                return QStringLiteral("Setting %1: the line \"%2\" has no \"=\". Correct the setting; no lab was made.")
                    .arg(setting, line);
            const QString name = TdmXAppl::GetItemName(line);
            if (fromCustomer && name == QLatin1String("Month")) continue;
            if (!db.hasColumn(labs, name)) return notAColumn(setting, name, labs);
            if (fromCustomer && !db.hasColumn(customer, name)) return notAColumn(setting, name, customer);
        }
        return {};
    };
    // The copy list is checked before the default list, and only the first fault is reported.
    QString bad = checkLines(QStringLiteral("DefaultValuesNewLabCopy"), ListBox_NewLabCopy, true);
    if (bad.isEmpty()) bad = checkLines(QStringLiteral("DefaultValuesNewLab"), ListBox_NewLabDefualts, false);
    return bad;
}

// ---- the shown lab ---------------------------------------------------------------------------------

bool TLabNew::LabReadytoPost()
{
    // A settings read error is ignored here because New reports it; the lists are already read by
    // then.
    try {
        RefreshSettings();
    } catch (const data::DbError &) {
        // A numbering value that does not convert is New's to report; the lists are read.
    }
    // "NEWLAB" in the lab box means no number was given yet, so posting is refused and focus goes
    // to the box.
    if (screenLabBox() == QLatin1String("NEWLAB")) {
        if (Screen) Screen->focusLabBox();
        ui::seam().message(QStringLiteral("This sample needs a Number."));
        return false;
    }
    // With the lab source disabled or no lab row there is nothing to check.
    if (!lab_.DataSource_Lab->enabled()) return true;
    const data::Dataset &lab = *lab_.Query_Lab;
    if (!hasRow(lab)) return true;
    // Stops at the first required field whose text is empty and names it; a line naming no
    // existing field passes here.
    for (const QString &line : std::as_const(ListBox_VerifyLabcomplete)) {
        if (!namesAField(line)) continue;
        const data::Field *f = lab.findField(line.trimmed());
        if (!f || !f->asString().isEmpty()) continue;  // a name that is no column is reported by New
        ui::seam().message(line + QStringLiteral(" - is a Required Field.  It must have a value."));
        return false;
    }
    return true;
}

void TLabNew::LabSyncCustomer(const QString &code)
{
    // Uses the customer already loaded when it is the same code and not being edited, refreshing
    // it only if stale, which avoids a full resync. Afterwards PriceCat is the trimmed Cust_Cat,
    // or "1" when it is empty or there is no customer row.
    data::QueryDataset &customer = *cust_.Query_Customer;
    // The customer on show already is read again only when it changed meanwhile.
    if (customer.active() && !customer.inWriteState() && customer.param(TdmCust::ParamCustomer).toString() == code) {
        customer.refreshIfStale();
        customer.first();
    } else {
        cust_.Sync_Customer(code);
    }
    const data::Dataset &c = *cust_.Query_Customer;
    const QString cat = hasRow(c) ? c[QStringLiteral("Cust_Cat")].asString().trimmed() : QString();
    lab_.Tests().PriceCat = cat.isEmpty() ? QStringLiteral("1") : cat;
}

// Acts only when Query_Customer shows the lab's own customer and is not being edited; otherwise
// the previous PriceCat stays. The cursor returns to the first row only after an actual refresh.
void TLabNew::RefreshPriceCat()
{
    data::QueryDataset &customer = *cust_.Query_Customer;
    const data::Dataset &lab = *lab_.Query_Lab;
    if (!customer.active() || customer.inWriteState() || !hasRow(lab)) return;
    if (customer.param(TdmCust::ParamCustomer).toString() != lab[QStringLiteral("Customer_code")].asString()) return;
    if (customer.refreshIfStale()) customer.first();
    const QString cat = hasRow(customer) ? customer[QStringLiteral("Cust_Cat")].asString().trimmed() : QString();
    lab_.Tests().PriceCat = cat.isEmpty() ? QStringLiteral("1") : cat;
}

// Without change notices the setting is read on every call. With them, poll picks up other desks'
// changes, and the value is read again only when the notices object or the "Appl" generation
// differs from the kept one.
QString TLabNew::keptSetting(KeptSetting &kept, const QString &name, const QString &defaultValue)
{
    data::ChangeNotices *notices = lab_.connection() ? lab_.connection()->notices() : nullptr;
    if (!notices) return appl_.ApplVarWithDefault(name, defaultValue);
    notices->poll();
    const quint64 generation = notices->generation(QStringLiteral("Appl"));
    if (kept.notices != notices || kept.generation != generation) {
        // Taken before the read: a setting made by the read itself is read once more.
        kept.value = appl_.ApplVarWithDefault(name, defaultValue);
        kept.notices = notices;
        kept.generation = generation;
    }
    return kept.value;
}

void TLabNew::PostLabNarr()
{
    // Auto-fill is on unless the setting, compared in upper case, is something other than TRUE; a
    // missing setting counts as "true".
    if (keptSetting(autoFill_, QStringLiteral("CaseNarrativeAutoFill"), QStringLiteral("true")).toUpper()
        != QLatin1String("TRUE"))
        return;
    data::Dataset &lab = *lab_.Query_Lab;
    // Reported labs are never given a narrative.
    if (!hasRow(lab) || !lab[QStringLiteral("Date_reported")].isNull()) return;
    const QString allGood = keptSetting(allGood_, QStringLiteral("CaseNarrativeAllGood"), QString());
    data::Field &narrative = lab[QStringLiteral("CaseNarrative")];
    // Only a value that changes puts the lab in edit: showing a lab writes nothing else.
    if (!narrative.asString().isEmpty() || allGood.isEmpty()) return;
    ktuCheckEdit(lab);
    narrative.setValue(allGood);
}

// Without a screen, pending changes are posted first, then the lab query is reopened for the
// number. The chemistry and H2o views are made active, and the customer is synced only when the
// lab was found.
void TLabNew::showLab(const QString &labNo)
{
    if (Screen) {
        Screen->ShowLab(labNo);
        return;
    }
    lab_.LabPostChanges();
    data::QueryDataset &lab = *lab_.Query_Lab;
    lab.close();
    lab.setParam(TDataModule_Lab1::ParamLab, labNo);
    lab.open();
    ktuCheckActive(*lab_.Query_LabChem);
    ktuCheckActive(*lab_.Query_LabsH2o);
    if (!lab.isEmpty()) LabSyncCustomer(lab[QStringLiteral("Customer_code")].asString());
}

void TLabNew::dropViews()
{
    // Cancels any edit, then closes the H2o, chemistry and lab views in that order, and finally
    // blanks the screen so it shows no stale lab.
    for (data::Dataset *ds : {static_cast<data::Dataset *>(lab_.Query_LabsH2o),
                              static_cast<data::Dataset *>(lab_.Query_LabChem), static_cast<data::Dataset *>(lab_.Query_Lab)}) {
        if (ds->inWriteState()) ds->cancel();
        ds->close();
    }
    if (Screen) Screen->ResetLabScreen(QStringLiteral("Blank"), QString());
}

// ---- New ----------------------------------------------------------------------------------------------

bool TLabNew::chooseCustomer(Origin &origin)
{
    // A route stop gives the customer, unless a reserved set entry did.
    if (labFromRouteCollection && Route && !origin.set) {
        // Pickup stops are skipped. At the end of the route the flag is cleared and the run ended,
        // and the customer then comes from the lookup instead.
        for (;;) {
            if (Route->atEnd()) {
                labFromRouteCollection = false;
                Route->endRun();
                break;
            }
            if (Route->isRoutePickup()) {
                Route->nextStop();
                continue;
            }
            origin.customer = Route->stopCustomer();
            origin.fromRoute = true;
            break;
        }
    }
    if (!origin.customer.isEmpty()) return true;

    if (!ChooseCustomer)
        throw data::DbError(data::ErrorKind::Other, QStringLiteral("The customer lookup is not available"));
    bool added = false;
    // A false return means the lookup was cancelled and New stops. If the address source has no
    // row, the customer stays empty and New continues with a lab without a customer.
    if (!ChooseCustomer(added)) return false;
    const data::Dataset *chosen = cust_.DataSource_Address->dataset();
    if (chosen && hasRow(*chosen)) origin.customer = (*chosen)[QStringLiteral("Customer_Code")].asString();
    if (added && Screen) Screen->ShowCustomer(origin.customer);
    return true;
}

void TLabNew::BitBtn_NewClick()
{
    ktu::guarded([this] {
        if (Screen) Screen->NewStarted();
        RefreshSettings();
        if (const QString bad = CheckSettingLists(); !bad.isEmpty()) {
            ui::seam().message(bad, ui::Seam::Icon::Warning);
            return;
        }
        if (!LabReadytoPost()) return;
        lab_.LabPostChanges();
        // The number of the lab already shown; a new number equal to it ends New without asking.
        const QString shown = labText("LabNo");

        Origin origin;
        // The first reserved entry is taken off the list even when ParseSetEntry gives nothing;
        // then the lab is numbered as usual.
        if (!Numbering.NextLab.isEmpty()) {
            origin.set = TLabNumbering::ParseSetEntry(Numbering.NextLab.takeFirst());
            if (origin.set) origin.customer = origin.set->customer;
        }
        if (!chooseCustomer(origin)) return;

        std::optional<QString> number;
        if (origin.set) {
            number = origin.set->labNo;
        } else {
            // With automatic numbering off the number is typed, and a taken number cannot be
            // replaced by the next free one.
            origin.manual = !Numbering.AutoNumber;
            number = Numbering.NumberNewLab();
        }
        if (!number || *number == shown) return;

        const int yesNo = ui::Seam::Button::Yes | ui::Seam::Button::No;
        // Each attempt asks again, and any answer but Yes stops. A UniqueViolation before the
        // insert either shows the existing lab (typed number) or tries the next free number, up to
        // MaxTries attempts; other errors, or any error after the insert, are rethrown.
        for (int attempt = 0;; ++attempt) {
            if (ui::seam().message(QStringLiteral("Assign Lab ") + *number + QStringLiteral("  to  ") + origin.customer,
                                   ui::Seam::Icon::Question, yesNo, {}, ui::Seam::Button::Yes)
                != ui::Seam::Button::Yes)
                return;
            // The route stop is prepared once, not on each retry.
            if (attempt == 0 && origin.fromRoute && Route) Route->prepareStop();
            bool inserted = false;
            try {
                fillNewLab(*number, origin, inserted);
                break;
            } catch (const data::DbError &e) {
                dropViews();
                // Another desk took the number meanwhile: the next one, asked again.
                if (inserted || e.kind() != data::ErrorKind::UniqueViolation) throw;
                if (origin.manual) {
                    Numbering.LocateDisplay(*number);
                    return;
                }
                if (attempt + 1 >= TLabNumbering::MaxTries || !(number = Numbering.NextFreeNumber())) return;
            }
        }
        // The route moves on only after the lab was made.
        if (origin.fromRoute && Route) Route->nextStop();
        if (Screen) Screen->NewLabReady();
    });
}

// The existence check throws UniqueViolation before anything is written, so BitBtn_NewClick can
// retry. inserted turns true once the key row is posted, which marks later errors as not
// retryable. The key row is posted, then the lab is reopened through showLab and edited.
void TLabNew::fillNewLab(const QString &number, const Origin &origin, bool &inserted)
{
    data::Db &db = connected(lab_);
    data::Transaction tx(db, data::Transaction::Mode::Immediate);
    data::QueryDataset &lab = *lab_.Query_Lab;
    lab.close();
    lab.setParam(TDataModule_Lab1::ParamLab, number);
    lab.open();
    if (!lab.isEmpty())
        throw data::DbError(data::ErrorKind::UniqueViolation, QStringLiteral("Lab %1 exists already").arg(number));
    lab.append();
    if (!origin.customer.isEmpty()) lab[QStringLiteral("Customer_code")].setValue(origin.customer);
    lab[QStringLiteral("LabNo")].setValue(number);
    lab.post();
    inserted = true;
    lab.close();
    showLab(number);
    ktuCheckEdit(lab);
    const QDateTime working = Numbering.workingDate();
    // The received date is the date part of Numbering's working date.
    lab[QStringLiteral("Date_received")].setValue(working.date());

    // Without a customer the lab gets only its number and received date.
    if (!origin.customer.isEmpty()) {
        LabSyncCustomer(origin.customer);
        const data::Dataset &customer = *cust_.Query_Customer;
        for (const QString &line : std::as_const(ListBox_NewLabCopy)) {
            if (line.trimmed().isEmpty()) continue;
            const QString name = TdmXAppl::GetItemName(line);
            // Month takes the working date's full month name through the legacy "mmmm" format, not
            // a customer value.
            if (name == QLatin1String("Month")) {
                lab[name].setAsString(data::formatLegacy(QStringLiteral("mmmm"), working));
                continue;
            }
            const QString value = hasRow(customer) ? customer[name].asString() : QString();
            // Matched without case. A 25-character location puts characters 1 to 20 in Location
            // and the last 5 in Location2; a shorter one leaves Location2 empty.
            if (name.toUpper() == QLatin1String("LOCATION")) {
                // The customer's location goes over the lab's two: 20 characters, then the rest.
                lab[name].setAsString(value.left(20));
                lab[QStringLiteral("Location2")].setAsString(value.mid(20));
                continue;
            }
            lab[name].setAsString(value);
        }
        // Defaults are written after the copied values, so a default replaces a copied value of
        // the same field.
        for (const QString &line : std::as_const(ListBox_NewLabDefualts)) {
            if (line.trimmed().isEmpty()) continue;
            lab[TdmXAppl::GetItemName(line)].setAsString(TdmXAppl::GetItemValue(line));
        }
        PostLabNarr();
        if (origin.fromRoute && Route) Route->BuildLabFromRouteCollection();
        if (origin.set) copySetFields(*origin.set, number);
        // Synced again after the set copy so PriceCat follows the lab's customer, whatever the
        // copies changed.
        LabSyncCustomer(origin.customer);  // the price category is the customer's
        ktuCheckEdit(lab);
    }
    // Changes are posted inside the transaction before it commits.
    lab_.LabPostChanges();
    tx.commit();
}

// ---- sets ------------------------------------------------------------------------------------------------

void TLabNew::GetSetInfo(int box, const QString &fieldName, const QString &table)
{
    // An unticked box copies nothing. The value is the caption after its first colon, with leading
    // blanks dropped and "&&" restored to "&", e.g. "Po:  A&&B" gives "A&B"; a caption without a
    // colon writes an empty value.
    const TLabSetForm &d = setDialog();
    if (!d.boxTicked(box)) return;
    const QString caption = d.boxText(box);
    const qsizetype colon = caption.indexOf(QLatin1Char(':'));
    QString value = colon < 0 ? QString() : caption.mid(colon + 1);
    while (value.startsWith(QLatin1Char(' '))) value.remove(0, 1);
    value.replace(QLatin1String("&&"), QLatin1String("&"));
    data::Dataset *ds = view(table);
    if (!ds) return;
    ktuCheckEdit(*ds);
    (*ds)[fieldName].setAsString(value);
}

void TLabNew::PutSetInfo(int box, const QString &fieldName, const QString &table)
{
    TLabSetForm &d = setDialog();
    // An empty field name empties the box and calls setBox with false instead of showing a field.
    if (fieldName.isEmpty()) {
        d.setBox(box, QString(), false);
        return;
    }
    QString value;
    if (const data::Dataset *ds = view(table); ds && hasRow(*ds))
        if (const data::Field *f = ds->findField(fieldName)) value = f->asString();
    // Captions read "Field:  value". The value is empty when the view is missing or has no row.
    d.setBox(box, fieldName + QStringLiteral(":  ") + shownAsIs(value), true);
}

void TLabNew::BitBtn_SetClick()
{
    ktu::guarded([this] { setClick(); });
}

void TLabNew::setClick()
{
    // Pending changes are posted so the dialog shows saved values; the sample count starts at 2.
    lab_.LabPostChanges();
    TLabSetForm &d = setDialog();
    d.setSamplesText(QStringLiteral("2"));
    const SetBox labBoxes[] = {{1, "Po"},       {2, "Month"},       {3, "Time_Received"},  {4, "Recvd_by"},
                               {5, "TestType"}, {6, "Sample_Type"}, {7, "Date_Collected"}, {8, "Col_By"},
                               {9, "Entered_By"}, {10, "CC_OSHD"},  {11, "Comments"}};
    for (const SetBox &b : labBoxes) PutSetInfo(b.box, QString::fromLatin1(b.field), kLab);
    const QString type = labText("TestType").toUpper();
    // Micro labs show their H2o fields; the previous-date box gets a field only for a Repeat
    // sample. Chemistry labs show the first row's test code in box 13 and leave 14 to 16 empty.
    if (type == QLatin1String("M")) {
        const data::Dataset &h2o = *lab_.Query_LabsH2o;
        const bool repeat = hasRow(h2o) && h2o[QStringLiteral("Type_of_sample")].asString() == QLatin1String("Repeat");
        PutSetInfo(13, QStringLiteral("Type_of_Sample"), kH2o);
        PutSetInfo(14, QStringLiteral("Test"), kH2o);
        PutSetInfo(15, QStringLiteral("Method"), kH2o);
        PutSetInfo(16, repeat ? QStringLiteral("Prev_Date") : QString(), kH2o);
        PutSetInfo(17, QStringLiteral("Prev_Lab"), kH2o);
    } else if (type == QLatin1String("C")) {
        if (lab_.Query_LabChem->active()) lab_.Query_LabChem->first();
        PutSetInfo(13, QStringLiteral("Test_Code"), kChem);
        PutSetInfo(14, QString(), kChem);
        PutSetInfo(15, QString(), kChem);
        PutSetInfo(16, QString(), kChem);
    }
    PutSetInfo(12, QStringLiteral("Total_Due"), kLab);
    PutSetInfo(18, QStringLiteral("Location"), kLab);
    PutSetInfo(19, QStringLiteral("Time_Collected"), kLab);
    PutSetInfo(20, QStringLiteral("SourceID"), kLab);
    PutSetInfo(21, QStringLiteral("SamplePoint"), kLab);
    // Boxes 16, 17 and 19 start unticked whatever they show.
    for (int n : {16, 17, 19}) d.setBoxTicked(n, false);

    if (!d.ask()) return;
    const QString text = d.samplesText();
    bool ok = false;
    // The count is read after trimming, e.g. " 3 " gives 3; text that is not a whole number raises
    // a Conversion error before anything is reserved.
    const int samples = text.trimmed().toInt(&ok);
    if (!ok)
        throw data::DbError(data::ErrorKind::Conversion, QStringLiteral("'%1' is not a valid integer value").arg(text));
    // The customer comes from the screen's box when there is a screen, else from the lab row, and
    // the shown lab is the source of the set.
    Numbering.ReserveSet(samples, Screen ? Screen->customerBoxText() : labText("Customer_code"), labText("LabNo"));
}

void TLabNew::copySetFields(const TLabNumbering::SetEntry &set, const QString &labNo)
{
    const TLabSetForm &d = setDialog();
    data::Dataset &lab = *lab_.Query_Lab;
    // The lab fields are posted and edited again before EditTestTypeChange. That call can create
    // the H2o row and set the total and Cc_oshd, so boxes 10 and 12 are copied afterwards and the
    // set's values win.
    for (const SetBox &b : kSetLabFields) GetSetInfo(b.box, QString::fromLatin1(b.field), kLab);
    lab.post();
    ktuCheckEdit(lab);
    EditTestTypeChange();

    const QString type = labText("TestType").toUpper();
    if (type == QLatin1String("M")) {
        GetSetInfo(10, QStringLiteral("CC_OSHD"), kLab);
        data::Dataset &h2o = *lab_.Query_LabsH2o;
        if (hasRow(h2o)) {
            ktuCheckEdit(h2o);
            GetSetInfo(13, QStringLiteral("Type_of_Sample"), kH2o);
            GetSetInfo(14, QStringLiteral("Test"), kH2o);
            GetSetInfo(15, QStringLiteral("Method"), kH2o);
            GetSetInfo(16, QStringLiteral("Prev_Date"), kH2o);
            if (Screen) Screen->PrevLabColor(h2o[QStringLiteral("Type_of_sample")].asString() == QLatin1String("Repeat"));
            GetSetInfo(17, QStringLiteral("Prev_Lab"), kH2o);
        }
    } else if (type == QLatin1String("C")) {
        GetSetInfo(10, QStringLiteral("CC_OSHD"), kLab);
        // Chemistry tests are copied only when box 13 is ticked.
        if (d.boxTicked(13)) copySetChemistry(set.sourceLab, labNo);
    }
    GetSetInfo(12, QStringLiteral("Total_Due"), kLab);
}

void TLabNew::copySetChemistry(const QString &sourceLab, const QString &labNo)
{
    data::Db &db = connected(lab_);
    // The tests, not the source sample's results, dates, times, analysts or acceptance.
    db.exec(QStringLiteral("INSERT INTO LabsChem (Customer_code, LabNo, Test_Order, Test_code, Test_desc, Price, "
                           "Price_1, Price_2, Price_3, Price_4, Price_5, Method, Units, Limits, StateCode, LabID, "
                           "Certified, DetLimit) "
                           "SELECT Customer_code, :lab, Test_Order, Test_code, Test_desc, Price, "
                           "Price_1, Price_2, Price_3, Price_4, Price_5, Method, Units, Limits, StateCode, LabID, "
                           "Certified, DetLimit FROM LabsChem WHERE LabNo = :source"),
            {{QStringLiteral("lab"), labNo}, {QStringLiteral("source"), sourceLab}})
        .finish();

    // Each row's holding-time deadline from the new lab's collection, when it is known.
    const data::Dataset &lab = *lab_.Query_Lab;
    QDateTime collected;
    // A collection date or time that does not convert leaves collected invalid, and the rows get
    // no deadlines.
    try {
        collected = TLabTests::CollectedAt(lab[QStringLiteral("Date_collected")].asDate(),
                                           lab[QStringLiteral("Time_Collected")].asString());
    } catch (const data::DbError &) {
    }
    if (collected.isValid()) {
        struct Copied {
            QVariant id;
            QString code;
        };
        std::vector<Copied> rows;
        QSqlQuery q = db.exec(QStringLiteral("SELECT LabsChemRowID, Test_code FROM LabsChem WHERE LabNo = :lab"),
                              {{QStringLiteral("lab"), labNo}});
        while (q.next()) rows.push_back({q.value(0), q.value(1).toString()});
        q.finish();
        for (const Copied &r : rows) {
            const int hours = lab_.GetWarningHours(r.code);
            // Deadline equals collection plus the test's warning hours, e.g. collected 08:00 with
            // 48 hours gives 08:00 two days later. With 0 hours DTTM2 also gets the collection
            // time.
            const QDateTime deadline = collected.addSecs(qint64(hours) * 3600);
            db.exec(hours == 0 ? QStringLiteral("UPDATE LabsChem SET DTTM1 = :d, DTTM2 = :d2 WHERE LabsChemRowID = :id")
                               : QStringLiteral("UPDATE LabsChem SET DTTM1 = :d WHERE LabsChemRowID = :id"),
                    hours == 0 ? data::Params{{QStringLiteral("d"), deadline}, {QStringLiteral("d2"), deadline},
                                              {QStringLiteral("id"), r.id}}
                               : data::Params{{QStringLiteral("d"), deadline}, {QStringLiteral("id"), r.id}})
                .finish();
        }
    }
    // Reloads the chemistry view, recomputes the lab's total due and redraws the grid so the
    // copied rows show.
    ktuCheckActive(*lab_.Query_LabChem);
    lab_.Query_LabChem->refresh();
    lab_.Total_DueUpdate();
    if (Screen) Screen->RefreshChemGrid();
}

// ---- analysis type and customer values -----------------------------------------------------------------

void TLabNew::EditTestTypeChange()
{
    // A lab number that breaks the company pattern clears the test type, on the screen or else in
    // the lab row, and stops.
    if (!Numbering.HyphenInPlace(screenLabBox())) {
        ui::seam().message(QStringLiteral("The Lab number does not match the company pattern."));
        if (Screen) {
            Screen->clearTestType();
            Screen->focusLabBox();
        } else if (hasRow(*lab_.Query_Lab)) {
            ktuCheckEdit(*lab_.Query_Lab);
            (*lab_.Query_Lab)[QStringLiteral("TestType")].clear();
        }
        return;
    }
    data::Dataset &lab = *lab_.Query_Lab;
    if (!hasRow(lab)) return;
    // Only the first letter counts, upper-cased, e.g. "micro" gives "M".
    const QString type = screenTestType().left(1).toUpper();
    if (labText("TestType") != type) {  // kept upper-case, as the reports compare it
        ktuCheckEdit(lab);
        lab[QStringLiteral("TestType")].setAsString(type);
    }
    if (Screen) Screen->ResetLabScreen(QStringLiteral("Show"), type);
    // Mode 1 reloads customerRow_, which the price and the H2o defaults below read.
    ReadCCoshd(labText("Customer_code"), QStringLiteral("1"));

    data::Dataset &h2o = *lab_.Query_LabsH2o;
    ktuCheckActive(h2o);
    const bool hasMicroRow = hasRow(h2o);
    // An H2o row whose sample type is already set keeps both itself and the lab's total.
    if (hasMicroRow && !h2o[QStringLiteral("Type_of_sample")].asString().isEmpty()) return;
    if (type != QLatin1String("C")) {
        // Non-chemistry labs get the customer's Price as the total; a price over 9000.00 is
        // replaced by a default Money value, e.g. 9500.00.
        data::Money price = customerValue("Price").value<data::Money>();
        if (price > *data::Money::parse(QStringLiteral("9000.00"))) price = data::Money();
        ktuCheckEdit(lab);
        lab[QStringLiteral("Total_due")].setValue(QVariant::fromValue(price));
    }
    // An existing H2o row without a type gets the price but no new row.
    if (hasMicroRow) return;
    // The keys are posted first, then the row is edited again with the customer's Test and sample
    // type and fixed check defaults; it is left in edit.
    h2o.append();
    h2o[QStringLiteral("Customer_code")].setValue(lab[QStringLiteral("Customer_code")].value());
    h2o[QStringLiteral("LabNo")].setValue(lab[QStringLiteral("LabNo")].value());
    h2o.post();
    h2o.edit();
    h2o[QStringLiteral("Test")].setValue(customerValue("Test"));
    h2o[QStringLiteral("Type_of_sample")].setValue(customerValue("Type_of_Sample"));
    h2o[QStringLiteral("Residual_CL2")].setValue(QStringLiteral("N/A"));
    for (const char *check : {"ProperContainer", "EvidenceOfCooling", "PropertTemp"})
        h2o[QString::fromLatin1(check)].setValue(true);
    for (const char *check : {"OldSample", "Leak", "HeavyGrowth", "FailedNelac"})
        h2o[QString::fromLatin1(check)].setValue(false);
}

void TLabNew::ReadCCoshd(const QString &customerCode, const QString &mode)
{
    data::Dataset &lab = *lab_.Query_Lab;
    // The lab goes into edit only when a value really changes.
    const auto setIfDiffers = [&lab](const char *field, const QString &value) {
        data::Field &f = lab[QString::fromLatin1(field)];
        if (f.asString() == value) return;
        ktuCheckEdit(lab);
        f.setAsString(value);
    };
    const auto customerText = [this](const char *field) {
        const QVariant v = customerValue(field);
        return v.isNull() ? QString() : v.toString();
    };
    if (mode == QLatin1String("1")) {
        customerRow_->close();
        customerRow_->setDb(lab_.connection());
        customerRow_->setParam(QStringLiteral("code"), customerCode);
        customerRow_->open();
        // Mode 1 writes lab values only for micro labs: Sample_Type "D" plus the customer's
        // Cc_OSHD and Report_nox.
        if (!hasRow(lab) || labText("TestType").toUpper() != QLatin1String("M")) return;
        setIfDiffers("Sample_Type", QStringLiteral("D"));
        setIfDiffers("Cc_oshd", customerText("Cc_OSHD"));
        setIfDiffers("Report_nox", customerText("Report_nox"));
    } else if (mode == QLatin1String("2")) {
        if (!hasRow(lab)) return;
        const QString sampleType = Screen ? Screen->sampleTypeText() : labText("Sample_Type");
        // Mode 2: any sample type but "D" sets Cc_oshd to "No"; "D" takes the customer's values
        // from the row mode 1 loaded.
        if (sampleType != QLatin1String("D")) {
            setIfDiffers("Cc_oshd", QStringLiteral("No"));
        } else {
            setIfDiffers("Cc_oshd", customerText("Cc_OSHD"));
            setIfDiffers("Report_nox", customerText("Report_nox"));
        }
    }
}

void TLabNew::DBComboBoxSample_TypeChange()
{
    ReadCCoshd(labText("Customer_code"), QStringLiteral("2"));
}

void TLabNew::ComboBoxExit(const QString &fieldName)
{
    // Only leaving the Type_of_sample box matters; it fills the H2o row's empty Customer_code and
    // LabNo from the lab.
    if (fieldName.compare(QLatin1String("Type_of_sample"), Qt::CaseInsensitive) != 0) return;
    data::Dataset &h2o = *lab_.Query_LabsH2o;
    if (!hasRow(h2o) || !hasRow(*lab_.Query_Lab)) return;
    for (const char *field : {"Customer_code", "LabNo"}) {
        data::Field &f = h2o[QString::fromLatin1(field)];
        if (!f.asString().isEmpty()) continue;
        ktuCheckEdit(h2o);
        f.setValue((*lab_.Query_Lab)[QString::fromLatin1(field)].value());
    }
}
