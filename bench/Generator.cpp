/*
 * Fills an empty database with deterministic sample data: a catalogue of tests, customers with
 * their addresses and sources, and labs with chemistry or microbiology result rows, and then sets
 * the program's next lab number. Every random choice comes from one Rng seeded from the options
 * and used in a fixed order, so the seed alone decides every row. Each table is written through an
 * Inserter that buffers bound values and sends them as multi-row INSERTs; flush sends what is left
 * and must run before rows() is read and before the transaction commits. Customers are kept in
 * memory because each lab copies its customer's fields and microbiology labs point back to the
 * customer's previous one.
 */
#include "bench/Generator.h"
#include "platform/data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <random>
#include <stdexcept>
#include <vector>

namespace benchgen {

namespace {

using data::Money;

// Rows bound into one multi-row INSERT. Keeps the bound values of the widest
// table (Labs, about 40 columns) far below SQLite's limit of 32766.
constexpr int kRowsPerStatement = 64;

// Deterministic choices: the mapping from the generator's output to numbers is
// our own, so the same seed gives the same rows with every standard library.
class Rng {
public:
    // The seed fully decides the sequence, so any added, removed or reordered call shifts every
    // later row generated for that seed.
    explicit Rng(quint64 seed) : gen_(seed) {}
    // Both ends are inclusive: range(25, 55) takes the next output modulo 31 (0..30) and adds 25,
    // giving 25..55.
    int range(int lo, int hi) { return lo + int(gen_() % quint64(hi - lo + 1)); }
    // True for percent of the 100 equally weighted outcomes: chance(30) holds when range(1, 100)
    // gives 1..30.
    bool chance(int percent) { return range(1, 100) <= percent; }
    template <typename T, size_t N>
    const T &pick(const std::array<T, N> &items) { return items[size_t(range(0, int(N) - 1))]; }
    // A time of day "HH:mm" between the hours given.
    QTime time(int fromHour, int toHour)
    {
        // The hour is drawn before the minute; time(6, 16) gives 06:00 to 16:59.
        const int h = range(fromHour, toHour);
        const int m = range(0, 59);
        return QTime(h, m);
    }
private:
    // A 64-bit Mersenne Twister, whose output sequence for a seed is fixed by the C++ standard,
    // unlike the library's distributions; that is why range does its own mapping.
    std::mt19937_64 gen_;
};

// 24-hour text with leading zeros, e.g. 08:05.
QString clockText(const QTime &t) { return t.toString(QStringLiteral("HH:mm")); }

// Wraps a raw Money amount in a QVariant so Db::bindable can convert it for the engine.
QVariant money(qint64 raw) { return QVariant::fromValue(Money::fromRaw(raw)); }
// A null QString becomes a null QVariant typed as QString, which is bound as NULL; an empty but
// non-null string stays an empty text value.
QVariant text(const QString &s) { return s.isNull() ? QVariant(QMetaType::fromType<QString>()) : QVariant(s); }
// Typed nulls keep the bound value's type even when the column gets NULL.
QVariant nullText() { return QVariant(QMetaType::fromType<QString>()); }
QVariant nullDate() { return QVariant(QMetaType::fromType<QDate>()); }
QVariant nullDouble() { return QVariant(QMetaType::fromType<double>()); }

// Left-pads with zeros to at least width digits: pad(7, 3) is "007", while a longer number such as
// pad(123456, 5) stays "123456".
QString pad(int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); }

// Rows of one table through a statement prepared once: full groups of rows go
// through a multi-row INSERT, the rest through a one-row INSERT.
class Inserter {
public:
    // The column list fixes the order in which add expects its values and the placeholders of both
    // prepared statements.
    Inserter(data::Db &db, const QString &table, const QStringList &columns)
        : db_(db), table_(table), columns_(columns), many_(db.qdb()), one_(db.qdb())
    {
        // Room for one full multi-row group, so the buffer does not grow while a group fills.
        pending_.reserve(columns_.size() * kRowsPerStatement);
    }

    // Values are given in column order. Every 64th row executes the multi-row statement right
    // away; rows are only counted here, so rows() includes rows still waiting for flush.
    void add(std::initializer_list<QVariant> values)
    {
        // Thrown before anything is appended, so a wrong row leaves the buffer aligned to whole
        // rows.
        if (qsizetype(values.size()) != columns_.size())
            throw std::logic_error("benchgen: value count does not match the columns of " + table_.toStdString());
        // Each value passes through Db::bindable before it is buffered, so the statements bind
        // what the engine accepts.
        for (const QVariant &v : values) pending_.append(db_.bindable(v));
        // Because every call appends exactly one row's worth of values, the buffer reaches this
        // size exactly once per 64 rows. With Labs' 37 columns that is 2368 bound values per
        // statement.
        if (pending_.size() == columns_.size() * kRowsPerStatement) {
            // Prepared on first use, so a table that gets fewer than 64 rows never prepares the
            // multi-row statement.
            if (!manyReady_) {
                prepare(many_, kRowsPerStatement);
                manyReady_ = true;
            }
            // Binds the whole buffer, positions 0 to columns × 64 − 1, into the multi-row
            // statement.
            run(many_, 0, pending_.size());
            pending_.clear();
        }
        // Counts the row whether it was sent now or still waits in the buffer.
        ++rows_;
    }

    // Sends the incomplete last group one row at a time through a one-row statement. For 150 rows,
    // add has already run the 64-row statement twice, and flush runs the one-row statement 22
    // times.
    void flush()
    {
        // Returns when the row count was a multiple of 64, so the one-row statement is then never
        // prepared.
        if (pending_.isEmpty()) return;
        if (!oneReady_) {
            prepare(one_, 1);
            oneReady_ = true;
        }
        // Each execution binds the next columns-wide slice of the buffer to placeholders
        // 0..columns − 1.
        for (qsizetype at = 0; at < pending_.size(); at += columns_.size()) run(one_, at, columns_.size());
        pending_.clear();
    }

    // Every row accepted by add; it matches the rows written only after flush.
    qint64 rows() const { return rows_; }

private:
    // Builds "INSERT INTO table (a, b) VALUES (?,?),(?,?)…" with one "(?,…)" group per row; for
    // two columns and rows = 2 the values part is "(?,?),(?,?)".
    void prepare(QSqlQuery &q, int rows)
    {
        const QString one = QLatin1Char('(') + QStringList(columns_.size(), QStringLiteral("?")).join(QLatin1Char(','))
                            + QLatin1Char(')');
        const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                                .arg(table_, columns_.join(QLatin1String(", ")),
                                     QStringList(rows, one).join(QLatin1Char(',')));
        // The statements only insert, so no result set needs to be kept.
        q.setForwardOnly(true);
        // A failed prepare is turned into the Db's error type with the table named.
        if (!q.prepare(sql)) throw db_.translate(q.lastError(), QStringLiteral("Prepare insert into ") + table_);
    }

    void run(QSqlQuery &q, qsizetype from, qsizetype count)
    {
        // Placeholders are positional, so value i of the slice goes to placeholder i.
        for (qsizetype i = 0; i < count; ++i) q.bindValue(int(i), pending_.at(from + i));
        // An execution failure is translated and thrown; values already sent stay part of the open
        // transaction.
        if (!q.exec()) throw db_.translate(q.lastError(), QStringLiteral("Insert into ") + table_);
    }

    data::Db &db_;
    QString table_;
    QStringList columns_;
    // One statement for full groups and one for single rows, each prepared at most once.
    QSqlQuery many_, one_;
    // Set by the first prepare of each statement so later groups reuse it.
    bool manyReady_ = false, oneReady_ = false;
    // Bound values of the rows not yet sent, flattened row after row.
    QVector<QVariant> pending_;
    // Rows accepted by add, sent or not.
    qint64 rows_ = 0;
};

// ---- word lists -------------------------------------------------------------------

const std::array<QString, 24> kSurnames = {
    QStringLiteral("Anderson"), QStringLiteral("Baker"),   QStringLiteral("Carlson"), QStringLiteral("Dawson"),
    QStringLiteral("Ellis"),    QStringLiteral("Fischer"), QStringLiteral("Garcia"),  QStringLiteral("Hughes"),
    QStringLiteral("Iverson"),  QStringLiteral("Jensen"),  QStringLiteral("Keller"),  QStringLiteral("Larsen"),
    QStringLiteral("Miller"),   QStringLiteral("Nguyen"),  QStringLiteral("Olson"),   QStringLiteral("Peterson"),
    QStringLiteral("Quinn"),    QStringLiteral("Reyes"),   QStringLiteral("Schmidt"), QStringLiteral("Thompson"),
    QStringLiteral("Underwood"), QStringLiteral("Vance"),  QStringLiteral("Walker"),  QStringLiteral("Young")};
// Word lists for names; each lab and customer draws from them with Rng::pick.
const std::array<QString, 16> kFirstNames = {
    QStringLiteral("Anna"),  QStringLiteral("Brian"), QStringLiteral("Carol"), QStringLiteral("David"),
    QStringLiteral("Emily"), QStringLiteral("Frank"), QStringLiteral("Grace"), QStringLiteral("Henry"),
    QStringLiteral("Irene"), QStringLiteral("James"), QStringLiteral("Karen"), QStringLiteral("Louis"),
    QStringLiteral("Maria"), QStringLiteral("Nolan"), QStringLiteral("Paula"), QStringLiteral("Roger")};
// Place names used for water-system customers' names, codes and source names.
const std::array<QString, 12> kPlaces = {
    QStringLiteral("Cedar Hollow"), QStringLiteral("Pine Ridge"),  QStringLiteral("Elk Creek"),
    QStringLiteral("Maple Valley"), QStringLiteral("Rock Springs"), QStringLiteral("Willow Bend"),
    QStringLiteral("Bear Lake"),    QStringLiteral("Silver Falls"), QStringLiteral("Oak Terrace"),
    QStringLiteral("Fir Grove"),    QStringLiteral("Sunset Acres"), QStringLiteral("Hidden Meadow")};
// Appended to a place to name a water-system customer, e.g. "Pine Ridge RV Park".
const std::array<QString, 6> kSystemKinds = {
    QStringLiteral("Water Assn"),  QStringLiteral("Water District"), QStringLiteral("Mobile Home Park"),
    QStringLiteral("RV Park"),     QStringLiteral("School"),         QStringLiteral("Water Co")};
// Street names; each customer gets a random house number in front of one.
const std::array<QString, 12> kStreets = {
    QStringLiteral("Main St"),      QStringLiteral("Oak Ave"),     QStringLiteral("River Rd"),
    QStringLiteral("Hillcrest Dr"), QStringLiteral("Mill Creek Rd"), QStringLiteral("Church St"),
    QStringLiteral("Highway 99"),   QStringLiteral("Orchard Ln"),  QStringLiteral("Lakeview Dr"),
    QStringLiteral("Park Pl"),      QStringLiteral("Valley View Rd"), QStringLiteral("School St")};
// A city with the ZIP and county stored together, so each customer's address and county agree.
struct City {
    QString name;
    QString zip;
    QString county;
};
// Customers pick one city each; its county is stored in the Customer and Labs rows.
const std::array<City, 10> kCities = {
    City{QStringLiteral("Salem"), QStringLiteral("97301"), QStringLiteral("Marion")},
    City{QStringLiteral("Albany"), QStringLiteral("97321"), QStringLiteral("Linn")},
    City{QStringLiteral("Corvallis"), QStringLiteral("97330"), QStringLiteral("Benton")},
    City{QStringLiteral("McMinnville"), QStringLiteral("97128"), QStringLiteral("Yamhill")},
    City{QStringLiteral("Dallas"), QStringLiteral("97338"), QStringLiteral("Polk")},
    City{QStringLiteral("Eugene"), QStringLiteral("97401"), QStringLiteral("Lane")},
    City{QStringLiteral("Silverton"), QStringLiteral("97381"), QStringLiteral("Marion")},
    City{QStringLiteral("Lebanon"), QStringLiteral("97355"), QStringLiteral("Linn")},
    City{QStringLiteral("Tillamook"), QStringLiteral("97141"), QStringLiteral("Tillamook")},
    City{QStringLiteral("Newport"), QStringLiteral("97365"), QStringLiteral("Lincoln")}};
// Staff initials used for technicians, receivers, reporters and data entry.
const std::array<QString, 8> kStaff = {QStringLiteral("JB"),  QStringLiteral("KL"), QStringLiteral("MRS"),
                                       QStringLiteral("DT"),  QStringLiteral("AP"), QStringLiteral("CW"),
                                       QStringLiteral("HGN"), QStringLiteral("SE")};
// The first kind is chosen for most microbiology samples; only "Repeat" changes what is stored, by
// linking a sample to the customer's earlier one.
const std::array<QString, 6> kSampleKinds = {QStringLiteral("Routine"),      QStringLiteral("Repeat"),
                                             QStringLiteral("Special"),      QStringLiteral("Confirmation"),
                                             QStringLiteral("Assessment"),   QStringLiteral("Triggered")};

// One catalogue test; the list's index plus one is its Test_order and its report order in
// LabsChem.
struct TestDef {
    const char *code;
    const char *desc;
    // Whole units multiplied by Money::Scale to give level 1's raw amount.
    int priceUnits;  // price level 1, whole units
    const char *units;
    const char *limits;
    const char *method;
    // Stored as StateCode on each chemistry result row.
    const char *stateCode;
    const char *detLimit;
    // Holding time in hours after collection; results with 0 get 09:00 on the day of receipt as
    // their due time.
    int collectedHours;  // holding time from collection, 0: none
};
// 24 tests, each written once into Tests; chemistry labs draw 3 to 7 of them.
const std::array<TestDef, 24> kTests = {{
    {"NO3", "Nitrate", 22, "mg/L", "10", "EPA 300.0", "1040", "0.1", 48},
    {"NO2", "Nitrite", 22, "mg/L", "1", "EPA 300.0", "1041", "0.05", 48},
    {"F", "Fluoride", 20, "mg/L", "4", "EPA 300.0", "1025", "0.1", 0},
    {"CL", "Chloride", 18, "mg/L", "250", "EPA 300.0", "1017", "1", 0},
    {"SO4", "Sulfate", 18, "mg/L", "250", "EPA 300.0", "1055", "1", 0},
    {"PH", "pH", 12, "pH units", "6.5-8.5", "SM4500-H B", "1925", "0.1", 1},
    {"TDS", "Total Dissolved Solids", 20, "mg/L", "500", "SM2540 C", "1930", "10", 168},
    {"HARD", "Hardness, Total as CaCO3", 18, "mg/L", "", "SM2340 B", "1915", "1", 0},
    {"ALK", "Alkalinity, Total", 18, "mg/L", "", "SM2320 B", "1927", "2", 336},
    {"COND", "Conductivity", 12, "umhos/cm", "", "SM2510 B", "1064", "1", 672},
    {"TURB", "Turbidity", 15, "NTU", "5", "EPA 180.1", "0100", "0.1", 48},
    {"FE", "Iron", 20, "mg/L", "0.3", "EPA 200.7", "1028", "0.05", 0},
    {"MN", "Manganese", 20, "mg/L", "0.05", "EPA 200.8", "1032", "0.002", 0},
    {"CU", "Copper", 24, "mg/L", "1.3", "EPA 200.8", "1022", "0.002", 0},
    {"PB", "Lead", 24, "mg/L", "0.015", "EPA 200.8", "1030", "0.001", 0},
    {"AS", "Arsenic", 28, "mg/L", "0.010", "EPA 200.8", "1005", "0.001", 0},
    {"NA", "Sodium", 20, "mg/L", "", "EPA 200.7", "1052", "1", 0},
    {"CA", "Calcium", 18, "mg/L", "", "EPA 200.7", "1016", "1", 0},
    {"MG", "Magnesium", 18, "mg/L", "", "EPA 200.7", "1031", "1", 0},
    {"ZN", "Zinc", 20, "mg/L", "5", "EPA 200.7", "1095", "0.01", 0},
    {"BA", "Barium", 24, "mg/L", "2", "EPA 200.8", "1010", "0.002", 0},
    {"SE", "Selenium", 28, "mg/L", "0.05", "EPA 200.8", "1045", "0.002", 0},
    {"CN", "Cyanide", 35, "mg/L", "0.2", "SM4500-CN E", "1024", "0.01", 336},
    {"TOC", "Total Organic Carbon", 35, "mg/L", "", "SM5310 C", "2920", "0.5", 672},
}};

// Raw price for price level 1..5; levels come from a customer's category, 1..3 for water systems
// and 3..5 for others.
qint64 testPrice(const TestDef &t, int level)
{
    // Levels 1..5 step down by 5 % of level 1, at whole cents.
    const qint64 base = qint64(t.priceUnits) * Money::Scale;
    // The step is 5 % of level 1 truncated to a multiple of 100 raw units; level 1 subtracts
    // nothing, level 3 subtracts two steps and level 5 four, about 20 % below level 1.
    return base - (base / 20 / 100) * 100 * (level - 1);
}

// "First Last", or "First L" when short.
QString person(Rng &rng, bool shortForm)
{
    // The first name is drawn before the surname; keeping this order keeps the generated names
    // stable for a seed.
    const QString first = rng.pick(kFirstNames);
    const QString last = rng.pick(kSurnames);
    // The short form keeps only the surname's initial, e.g. "Anna B", used for Labs.Col_by.
    return first + QLatin1Char(' ') + (shortForm ? last.left(1) : last);
}

// A result as typed: a value with two decimals, or not detected at the limit.
QString result(Rng &rng, const TestDef &t)
{
    // 30 % of results are non-detects naming the test's detection limit.
    if (rng.chance(30)) return QStringLiteral("ND@") + QString::fromLatin1(t.detLimit);
    const int v = rng.range(1, 9999);
    // Splits 1..9999 into whole part and two-digit fraction: 507 gives "5.07", 9999 gives "99.99".
    return QString::number(v / 100) + QLatin1Char('.') + pad(v % 100, 2);
}

// In-memory copy of a generated customer, holding the fields its labs repeat and the last
// microbiology lab for "Repeat" samples.
struct Customer {
    QString code, name, location, county, cat, billingType, ccOshd, id, reportNox;
    // Raw price of one microbiology sample, which becomes the lab's total.
    qint64 microPrice = 0;
    bool system = false;
    // Updated after each microbiology lab; empty until the customer's first one, so an earlier lab
    // cannot be named before then.
    QString lastMicroLab;
    QDate lastMicroDate;
};

// Refuses to generate into a table that already has rows, since generated customer codes and lab
// numbers would clash with the existing ones.
void requireEmpty(data::Db &db, const QString &table)
{
    // Counts rows in the name returned by checkTable rather than in the name passed in.
    const QString real = db.checkTable(table);
    // Any nonzero count throws DbError before anything is written.
    if (db.scalar(QStringLiteral("SELECT count(*) FROM ") + real).toLongLong() != 0)
        throw data::DbError(data::ErrorKind::Other,
                            QStringLiteral("Table %1 already holds rows; generate into a new database.").arg(real));
}

}  // namespace

// Writes all tables in one transaction and returns the row counts of each. Options are checked and
// the tables probed first, so bad input fails before any row is written.
Counts generate(data::Db &db, const Options &options)
{
    // At least one customer is needed because every lab picks one; zero labs is allowed and writes
    // only tests and customers.
    if (options.customers < 1 || options.labs < 0)
        throw std::invalid_argument("benchgen: at least one customer and no negative lab count");
    // Only these three tables are checked; the others are filled without a check.
    requireEmpty(db, QStringLiteral("Customer"));
    requireEmpty(db, QStringLiteral("Labs"));
    requireEmpty(db, QStringLiteral("Tests"));

    // The single source of randomness for the whole run; everything below uses it in program
    // order.
    Rng rng(options.seed);
    Counts counts;
    // The C locale gives English month names for Labs.Month whatever the system's locale.
    const QLocale c = QLocale::c();
    // Time stamps are stored as wall-clock text; made as UTC they skip the
    // local-time lookups (a stat of /etc/localtime each) and store the same text.
    const QDateTime created(QDate(2014, 12, 1), QTime(8, 0), Qt::UTC);

    // Immediate mode is requested so the transaction takes its write lock as it begins; every
    // insert and the Key updates belong to it, and commit comes last.
    data::Transaction tx(db, data::Transaction::Mode::Immediate);
    {
        // ---- tests catalogue
        Inserter tests(db, QStringLiteral("Tests"),
                       {QStringLiteral("Test_Code"), QStringLiteral("Test_Desc"), QStringLiteral("Price_1"),
                        QStringLiteral("Price_2"), QStringLiteral("Price_3"), QStringLiteral("Price_4"),
                        QStringLiteral("Price_5"), QStringLiteral("Test_order"), QStringLiteral("Units"),
                        QStringLiteral("Limits"), QStringLiteral("Method"), QStringLiteral("Certified"),
                        QStringLiteral("TestsCertCode"), QStringLiteral("TestsDetLimit"),
                        QStringLiteral("CollectedHours"), QStringLiteral("ReceivedHours"),
                        QStringLiteral("TestsZDeleteFlag"), QStringLiteral("TestsZRowInsert")});
        // The index gives Test_order 1..24 in list order.
        for (size_t i = 0; i < kTests.size(); ++i) {
            const TestDef &t = kTests[i];
            // Tests are added in list order with the five price levels from testPrice; list order
            // is also the order chemistry results are stored in.
            tests.add({QString::fromLatin1(t.code), QString::fromLatin1(t.desc), money(testPrice(t, 1)),
                       money(testPrice(t, 2)), money(testPrice(t, 3)), money(testPrice(t, 4)), money(testPrice(t, 5)),
                       double(i + 1), QString::fromLatin1(t.units), QString::fromLatin1(t.limits),
                       QString::fromLatin1(t.method), QStringLiteral("Yes"), QStringLiteral("OR100012"),
                       QString::fromLatin1(t.detLimit), t.collectedHours, 0, false, created});
        }
        // 24 rows are fewer than 64, so the whole catalogue goes through the one-row statement
        // here.
        tests.flush();
        // Read after flush so the count matches the rows written.
        counts.tests = tests.rows();

        // ---- customers, their addresses and sources
        Inserter customer(db, QStringLiteral("Customer"),
                          {QStringLiteral("Customer_code"), QStringLiteral("County"), QStringLiteral("Route"),
                           QStringLiteral("Location"), QStringLiteral("Sequence"), QStringLiteral("ID"),
                           QStringLiteral("WSName"), QStringLiteral("Cc_OSHD"), QStringLiteral("Po"),
                           QStringLiteral("Cust_Cat"), QStringLiteral("CCRpt"), QStringLiteral("Type_of_Sample"),
                           QStringLiteral("Test"), QStringLiteral("Price"), QStringLiteral("Billing_Type"),
                           QStringLiteral("Customer_Type"), QStringLiteral("Invoice_nox"),
                           QStringLiteral("Report_nox"), QStringLiteral("Next_inorganic_due_inlast"),
                           QStringLiteral("Next_organic_due_orlast"), QStringLiteral("Next_radiological_due_rad"),
                           QStringLiteral("Next_Volatile_Organic"), QStringLiteral("Water_System_Sources"),
                           QStringLiteral("Statecode")});
        // "add" is quoted because it can clash with the SQL keyword ADD.
        Inserter address(db, QStringLiteral("CustAdd"),
                         {QStringLiteral("Customer_code"), QStringLiteral("Atype"), QStringLiteral("Name"),
                          QStringLiteral("\"add\""), QStringLiteral("City_st"), QStringLiteral("St"),
                          QStringLiteral("Zip"), QStringLiteral("Phone"), QStringLiteral("Fax"),
                          QStringLiteral("Contact"), QStringLiteral("Email"), QStringLiteral("MailType"),
                          QStringLiteral("CustAddEmail"), QStringLiteral("CustAddEmailActive"),
                          QStringLiteral("CustAddDisplayAddr"), QStringLiteral("CustAddZDeleteFlag"),
                          QStringLiteral("CustAddZRowInsert"), QStringLiteral("CustAddzRowUpdateCnt")});
        // Sampling sources, written for half of the water-system customers.
        Inserter source(db, QStringLiteral("CustSrc"),
                        {QStringLiteral("Customer_code"), QStringLiteral("WSFSTATECODE"),
                         QStringLiteral("SAMPLEPOINT"), QStringLiteral("WSFNAME"), QStringLiteral("STLOCATION"),
                         QStringLiteral("SouceID"), QStringLiteral("SourceName"), QStringLiteral("SouceComment"),
                         QStringLiteral("Next_inorganic_due_inlast"), QStringLiteral("Next_organic_due_orlast"),
                         QStringLiteral("Next_radiological_due_rad"), QStringLiteral("Next_Volatile_Organic")});

        // All customers stay in memory because labs pick them by index and update their last
        // microbiology lab.
        std::vector<Customer> customers(size_t(options.customers));
        // Lets labs favour water systems without scanning all customers.
        std::vector<int> systems;  // indexes of the water-system customers
        // Each customer uses random values in a fixed order; a chance() on the right of && or ||
        // uses one only when its left side does not decide, and this is part of that order.
        for (int i = 0; i < options.customers; ++i) {
            Customer &cu = customers[size_t(i)];
            // 30 % of customers are water systems; this flag decides most of their fields.
            cu.system = rng.chance(30);
            // Surname and first name are drawn for water systems too: they name the contact, and
            // drawing them every time keeps the sequence fixed.
            const QString surname = rng.pick(kSurnames), first = rng.pick(kFirstNames);
            const QString place = rng.pick(kPlaces);
            const City &city = rng.pick(kCities);
            const QString street = QString::number(rng.range(100, 39999)) + QLatin1Char(' ') + rng.pick(kStreets);
            // Water systems are named after their place, e.g. "Pine Ridge Water Co"; others
            // "Surname, First".
            cu.name = cu.system ? place + QLatin1Char(' ') + rng.pick(kSystemKinds) : surname + QStringLiteral(", ") + first;
            QString letters = (cu.system ? place : surname).toUpper();
            letters.remove(QLatin1Char(' '));
            // Up to four letters of the name plus the 1-based index padded to five digits: a
            // system in "Pine Ridge" at index 2 gets "PINE00003". The index suffix makes every
            // code unique.
            cu.code = letters.left(4) + pad(i + 1, 5);
            cu.location = street + QStringLiteral(", ") + city.name;
            cu.county = city.county;
            // Later used as the price level for this customer's chemistry tests.
            cu.cat = QString::number(cu.system ? rng.range(1, 3) : rng.range(3, 5));
            cu.billingType = cu.system ? QStringLiteral("EOM") : QStringLiteral("COM");
            cu.ccOshd = cu.system ? QStringLiteral("Yes") : QStringLiteral("No");
            // Only water systems get an ID; others have a null string, stored as NULL through
            // text().
            cu.id = cu.system ? QStringLiteral("OR41") + pad(rng.range(0, 99999), 5) : QString();
            cu.reportNox = cu.system ? QStringLiteral("2") : QStringLiteral("1");
            // Whole units times Money::Scale, as in testPrice.
            cu.microPrice = qint64(cu.system ? 25 : 35) * Money::Scale;
            if (cu.system) systems.push_back(i);
            // 60 % of water systems are on a route; the route and sequence stay NULL otherwise.
            const bool routed = cu.system && rng.chance(60);
            // A date from 2025-01-01 to 1095 days later; the organic and radiological dues are one
            // and two years after it.
            const QDate due = QDate(2025, 1, 1).addDays(rng.range(0, 1095));
            // Elements of a braced list are evaluated left to right, so the rng calls inside it
            // also run in a fixed order.
            customer.add({cu.code, cu.county, routed ? QStringLiteral("Route %1").arg(rng.range(1, 9)) : nullText(),
                          cu.location, routed ? pad(rng.range(1, 60), 4) : nullText(), text(cu.id), cu.name, cu.ccOshd,
                          rng.chance(10) ? QStringLiteral("PO-%1").arg(rng.range(10000, 99999)) : nullText(), cu.cat,
                          QStringLiteral("1"), QStringLiteral("Routine"),
                          cu.system ? QStringLiteral("Coliform") : QStringLiteral("Bacteria"), money(cu.microPrice),
                          cu.billingType, cu.system ? QStringLiteral("PW") : QStringLiteral("PR"), QStringLiteral("1"),
                          cu.reportNox, cu.system ? QVariant(due) : nullDate(),
                          cu.system ? QVariant(due.addYears(1)) : nullDate(),
                          cu.system ? QVariant(due.addYears(2)) : nullDate(), nullDate(),
                          cu.system ? QStringLiteral("Well #1") : nullText(), nullText()});

            // Site address for everyone; billing for water systems and some others;
            // an administrative address for a few water systems.
            const QString phone = QStringLiteral("(503) 555-%1").arg(pad(rng.range(0, 9999), 4));
            // 45 % of customers get an e-mail; the flag also fills CustAddEmailActive.
            const bool mail = rng.chance(45);
            // Without mail the string is null, so both e-mail columns get NULL.
            const QString email = mail ? (first + QLatin1Char('.') + surname).toLower() + QStringLiteral("@example.net")
                                       : QString();
            // Third line of the display address, e.g. "Salem, OR 97301".
            const QString cityLine = city.name + QStringLiteral(", OR ") + city.zip;
            // Address type "1", the site address, which every customer gets.
            address.add({cu.code, QStringLiteral("1"), cu.name, street, city.name, QStringLiteral("OR"), city.zip,
                         phone, nullText(), cu.system ? first + QLatin1Char(' ') + surname : nullText(), text(email),
                         QStringLiteral("M"), text(email), mail, cu.name + QLatin1Char('\n') + street + QLatin1Char('\n') + cityLine,
                         false, created, 0});
            // Type "2" is a PO Box billing address, for every water system and 15 % of the others;
            // for water systems chance(15) is not evaluated.
            if (cu.system || rng.chance(15)) {
                const QString box = QStringLiteral("PO Box %1").arg(rng.range(1, 2999));
                address.add({cu.code, QStringLiteral("2"), cu.name, box, city.name, QStringLiteral("OR"), city.zip,
                             phone, nullText(), first + QLatin1Char(' ') + surname, text(email), QStringLiteral("M"),
                             text(email), mail, cu.name + QLatin1Char('\n') + box + QLatin1Char('\n') + cityLine, false,
                             created, 0});
            }
            // Type "3" is an administrative address with a different person's name, for 20 % of
            // water systems.
            if (cu.system && rng.chance(20)) {
                address.add({cu.code, QStringLiteral("3"), person(rng, false),
                              street, city.name, QStringLiteral("OR"), city.zip, phone, nullText(), nullText(),
                              nullText(), QStringLiteral("M"), nullText(), false, nullText(), false, created, 0});
            }
            // Half of the water systems get 1 to 3 well sources.
            if (cu.system && rng.chance(50)) {
                const int n = rng.range(1, 3);
                for (int s = 1; s <= n; ++s) {
                    // The first source is sampled at "DIST-A", later ones at "SRC-2", "SRC-3"; the
                    // location is cut to 50 characters.
                    source.add({cu.code, QStringLiteral("WL%1").arg(pad(rng.range(0, 9999), 4)),
                                s == 1 ? QStringLiteral("DIST-A") : QStringLiteral("SRC-%1").arg(s),
                                QStringLiteral("Well #%1").arg(s), cu.location.left(50), pad(s, 2),
                                place + QStringLiteral(" Well %1").arg(s), nullText(), due, due.addYears(1),
                                due.addYears(2), nullDate()});
                }
            }
        }
        // All three inserters must flush before their counts are read.
        customer.flush();
        address.flush();
        source.flush();
        counts.customers = customer.rows();
        counts.addresses = address.rows();
        counts.sources = source.rows();

        // ---- labs with their result rows
        Inserter labs(db, QStringLiteral("Labs"),
                      {QStringLiteral("Customer_code"), QStringLiteral("LabNo"), QStringLiteral("Month"),
                       QStringLiteral("Date_collected"), QStringLiteral("Time_Collected"), QStringLiteral("Col_by"),
                       QStringLiteral("Container"), QStringLiteral("Date_received"), QStringLiteral("Time_received"),
                       QStringLiteral("Recvd_by"), QStringLiteral("Date_analysis"), QStringLiteral("Time_analysis"),
                       QStringLiteral("Location"), QStringLiteral("Po"), QStringLiteral("Comments"),
                       QStringLiteral("Cust_cat"), QStringLiteral("Id"), QStringLiteral("Tech"),
                       QStringLiteral("Cc_oshd"), QStringLiteral("County"), QStringLiteral("Total_due"),
                       QStringLiteral("Paid"), QStringLiteral("Date_Paid"), QStringLiteral("Balance"),
                       QStringLiteral("Billing_type"), QStringLiteral("Report_nox"), QStringLiteral("TestType"),
                       QStringLiteral("Customer_id"), QStringLiteral("Date_reported"), QStringLiteral("Reported_by"),
                       QStringLiteral("SourceID"), QStringLiteral("Location2"), QStringLiteral("Submitted"),
                       QStringLiteral("Entered_by"), QStringLiteral("Sample_Type"), QStringLiteral("Bottle"),
                       QStringLiteral("SamplePoint")});
        // Chemistry result rows, one per test picked for a lab, each copying the test's catalogue
        // fields.
        Inserter chem(db, QStringLiteral("LabsChem"),
                      {QStringLiteral("Customer_code"), QStringLiteral("LabNo"), QStringLiteral("Test_Order"),
                       QStringLiteral("Test_code"), QStringLiteral("Test_desc"), QStringLiteral("Price"),
                       QStringLiteral("Results"), QStringLiteral("Test_Date"), QStringLiteral("Tech"),
                       QStringLiteral("Price_1"), QStringLiteral("Price_2"), QStringLiteral("Price_3"),
                       QStringLiteral("Price_4"), QStringLiteral("Price_5"), QStringLiteral("Method"),
                       QStringLiteral("Units"), QStringLiteral("Limits"), QStringLiteral("StateCode"),
                       QStringLiteral("LabID"), QStringLiteral("Certified"), QStringLiteral("Accepted"),
                       QStringLiteral("AnalysisTime"), QStringLiteral("Qualifier"), QStringLiteral("DetLimit"),
                       QStringLiteral("DTTM1"), QStringLiteral("DTTM2")});
        // Microbiology result rows, one per lab that is not chemistry.
        Inserter micro(db, QStringLiteral("LabsH2o"),
                       {QStringLiteral("Customer_code"), QStringLiteral("LabNo"), QStringLiteral("Type_of_sample"),
                        QStringLiteral("Test"), QStringLiteral("Method"), QStringLiteral("Hr24"),
                        QStringLiteral("Hr48"), QStringLiteral("Residual_CL2"), QStringLiteral("TC_Abs_Prs"),
                        QStringLiteral("Fecal_Abs_Prs"), QStringLiteral("Ecoli_Abs_Prs"), QStringLiteral("Nitrate"),
                        QStringLiteral("Date_Start"), QStringLiteral("Time_Start"), QStringLiteral("Tech"),
                        QStringLiteral("Prev_date"), QStringLiteral("Prev_Lab"), QStringLiteral("ProperContainer"),
                        QStringLiteral("EvidenceOfCooling"), QStringLiteral("Temp"), QStringLiteral("PropertTemp"),
                        QStringLiteral("OldSample"), QStringLiteral("Leak"), QStringLiteral("HeavyGrowth"),
                        QStringLiteral("FailedNelac")});

        // A permutation of the test indexes that the partial shuffle below draws from; it is
        // reused, not reset, from lab to lab.
        std::array<int, kTests.size()> order{};
        for (size_t i = 0; i < order.size(); ++i) order[i] = int(i);

        // Labs are received on weekdays from this day onward.
        QDate day(2015, 1, 5);  // a Monday
        // The last day's lab-number prefix and next sequence outlive the loop for the Key updates.
        QString prefix;
        int seq = 0;
        int made = 0;
        // Each pass handles one calendar day, and stops part way through a day once the requested
        // number is made.
        while (made < options.labs) {
            // Saturdays (6) and Sundays (7) receive nothing.
            if (day.dayOfWeek() > 5) {
                day = day.addDays(1);
                continue;
            }
            prefix = day.toString(QStringLiteral("yyyyMMdd"));
            // Between 25 and 55 labs arrive on each weekday.
            const int today = rng.range(25, 55);
            // seq is advanced once more after the last lab, so afterwards it holds the next unused
            // number: for 3 labs it ends at 4.
            for (seq = 1; seq <= today && made < options.labs; ++seq, ++made) {
                // Lab numbers are the day plus a three-digit sequence, e.g. "20150105-001".
                const QString labNo = prefix + QLatin1Char('-') + pad(seq, 3);
                // 60 % of labs go to a water system when there is one; otherwise the customer is
                // drawn from all of them, water systems included.
                const int who = !systems.empty() && rng.chance(60)
                                    ? systems[size_t(rng.range(0, int(systems.size()) - 1))]
                                    : rng.range(0, options.customers - 1);
                Customer &cu = customers[size_t(who)];
                // 60 % of labs are chemistry with LabsChem rows; the rest are microbiology with
                // one LabsH2o row.
                const bool chemistry = rng.chance(60);
                // Collection is up to two days before receipt; the time is between 06:00 and
                // 16:59.
                const QDate collected = day.addDays(-rng.range(0, 2));
                const QDateTime collectedAt(collected, rng.time(6, 16), Qt::UTC);
                const QString timeReceived = clockText(rng.time(8, 16));
                // Chemistry may be analysed up to five days after receipt, microbiology on the
                // day; reporting is 1 to 7 days after analysis.
                const QDate analysed = chemistry ? day.addDays(rng.range(0, 5)) : day;
                const QDate reported = analysed.addDays(rng.range(1, 7));
                const QString tech = rng.pick(kStaff);
                // The category text was made with QString::number, so toInt gives the price level
                // back.
                const int cat = cu.cat.toInt();

                // Sum of the lab's result prices, or the customer's microbiology price; it becomes
                // Total_due.
                qint64 total = 0;
                if (chemistry) {
                    // A partial shuffle picks the tests; they are stored in report order.
                    const int n = rng.range(3, 7);
                    // A partial Fisher–Yates shuffle: each of the first n slots takes a random
                    // slot from itself onward, so the n tests are distinct and order stays a
                    // permutation.
                    for (int k = 0; k < n; ++k) std::swap(order[size_t(k)], order[size_t(rng.range(k, int(order.size()) - 1))]);
                    // Seven slots are enough because n is at most 7.
                    std::array<int, 7> picked{};
                    std::copy_n(order.begin(), n, picked.begin());
                    // Sorting by catalogue index stores the results in report order.
                    std::sort(picked.begin(), picked.begin() + n);
                    for (int k = 0; k < n; ++k) {
                        const TestDef &t = kTests[size_t(picked[size_t(k)])];
                        // Priced at the customer's level, so category 5 pays the lowest of the
                        // five prices.
                        const qint64 price = testPrice(t, cat);
                        total += price;
                        const QString res = result(rng, t);
                        // A test with a holding time is due that many hours after collection, e.g.
                        // 48 hours for nitrate; others are due at 09:00 on the day of receipt.
                        const QDateTime due = t.collectedHours > 0 ? collectedAt.addSecs(qint64(t.collectedHours) * 3600)
                                                                   : QDateTime(day, QTime(9, 0), Qt::UTC);
                        // Test_Order is the catalogue index plus one, the same as
                        // Tests.Test_order.
                        chem.add({cu.code, labNo, double(picked[size_t(k)] + 1), QString::fromLatin1(t.code),
                                  QString::fromLatin1(t.desc), money(price), res, analysed, tech,
                                  money(testPrice(t, 1)), money(testPrice(t, 2)), money(testPrice(t, 3)),
                                  money(testPrice(t, 4)), money(testPrice(t, 5)), QString::fromLatin1(t.method),
                                  QString::fromLatin1(t.units), QString::fromLatin1(t.limits),
                                  QString::fromLatin1(t.stateCode), QStringLiteral("OR100012"), QStringLiteral("Yes"),
                                  QStringLiteral("Y"), clockText(rng.time(8, 17)), nullText(),
                                  QString::fromLatin1(t.detLimit), due, due});
                    }
                } else {
                    // A microbiology lab costs the customer's fixed sample price.
                    total = cu.microPrice;
                    // 85 % are "Routine"; the rest draw from all six kinds, which can also give
                    // "Routine".
                    const QString kind = rng.chance(85) ? kSampleKinds[0] : rng.pick(kSampleKinds);
                    // A "Repeat" sample is linked only when the customer has had a microbiology
                    // lab before; otherwise the previous date and lab stay NULL.
                    const bool repeat = kind == QLatin1String("Repeat") && !cu.lastMicroLab.isEmpty();
                    // 8 % of samples have total coliform present; E. coli is present only in 30 %
                    // of those.
                    const bool coliform = rng.chance(8);
                    micro.add({cu.code, labNo, kind, QStringLiteral("Coliform"),
                               rng.chance(70) ? QStringLiteral("Colilert") : QStringLiteral("SM9223"), nullDouble(),
                               nullDouble(),
                               rng.chance(50) ? QStringLiteral("N/A") : QStringLiteral("00.%1").arg(pad(rng.range(1, 99), 2)),
                               coliform ? QStringLiteral("PRESENT") : QStringLiteral("ABSENT"), nullText(),
                               coliform && rng.chance(30) ? QStringLiteral("PRESENT") : QStringLiteral("ABSENT"), nullText(),
                               day, clockText(QTime(rng.range(13, 17), 0)), tech, repeat ? QVariant(cu.lastMicroDate) : nullDate(),
                               repeat ? QVariant(cu.lastMicroLab) : nullText(), true, true,
                               QString::number(rng.range(2, 9)) + QStringLiteral(".0"), true, false, false, false, false});
                    // Updated after the row is added, so the row refers to the customer's previous
                    // lab rather than itself.
                    cu.lastMicroLab = labNo;
                    cu.lastMicroDate = day;
                }
                // Counted as the lab is made; the Labs row itself is added below.
                ++counts.labs;

                // Per-lab billing is paid at the counter; month-end billing mostly later.
                const bool paid = cu.billingType == QLatin1String("COM") || rng.chance(70);
                // Counter customers pay on the day; month-end customers pay 30 to 45 days later
                // when paid. That offset is drawn for month-end customers even when the lab stays
                // unpaid.
                const QDate paidOn = cu.billingType == QLatin1String("COM") ? day : day.addDays(rng.range(30, 45));
                // Location is cut to 20 characters; characters 20 to 59 go to Location2, which is
                // NULL for shorter locations.
                const QString location = cu.location.left(20);
                const QString location2 = cu.location.size() > 20 ? cu.location.mid(20, 40) : QString();
                // Paid and Balance split the total: a paid lab has Paid = total and Balance 0, an
                // unpaid one Paid 0 and Balance = total, with Date_Paid NULL.
                labs.add({cu.code, labNo, c.monthName(collected.month()), collected,
                          clockText(collectedAt.time()),
                          person(rng, true),
                          chemistry ? QStringLiteral("P1") : QStringLiteral("B1"), day, timeReceived,
                          rng.pick(kStaff), analysed, clockText(rng.time(8, 17)), location,
                          rng.chance(10) ? QStringLiteral("PO-%1").arg(rng.range(10000, 99999)) : nullText(),
                          rng.chance(5) ? QStringLiteral("Sample received warm") : nullText(), cu.cat, text(cu.id), tech,
                          cu.ccOshd, cu.county, money(total), money(paid ? total : 0),
                          paid ? QVariant(paidOn) : nullDate(), money(paid ? 0 : total), cu.billingType,
                          chemistry ? QString::number(rng.chance(80) ? 1 : rng.range(2, 3)) : cu.reportNox,
                          chemistry ? QStringLiteral("C") : QStringLiteral("M"), cu.code, reported, rng.pick(kStaff),
                          chemistry ? QStringLiteral("SRC-1") : QStringLiteral("DIST-A"), text(location2),
                          !chemistry && cu.system, rng.pick(kStaff),
                          rng.chance(85) ? QStringLiteral("D") : QStringLiteral("S"),
                          rng.chance(20) ? QStringLiteral("B-%1").arg(rng.range(10000, 99999)) : nullText(),
                          QStringLiteral("A")});
            }
            // Advances only after a day's labs, so prefix still names the day of the last lab
            // made.
            day = day.addDays(1);
        }
        // Flushing before the counts are read, and before the Key updates and the commit, writes
        // the last partial groups.
        labs.flush();
        chem.flush();
        micro.flush();
        counts.chemistryRows = chem.rows();
        counts.microbiologyRows = micro.rows();

        // The program numbers its next lab after the last generated one.
        if (made > 0) {
            // Skipped with no labs, when prefix would be empty; for a last lab "20150107-012"
            // LabDate gets 20150107.
            db.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n WHERE lower(KeyFieldName) = lower(:name)"),
                    {{QStringLiteral("n"), prefix.toInt()}, {QStringLiteral("name"), QStringLiteral("LabDate")}});
            // seq is one past the last sequence used, 13 in that example, the number the next lab
            // takes.
            db.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = :n WHERE lower(KeyFieldName) = lower(:name)"),
                    {{QStringLiteral("n"), seq}, {QStringLiteral("name"), QStringLiteral("LabNo")}});
        }
    }
    // Commits every table and the Key updates together.
    tx.commit();
    // The counts reflect every row written in the transaction.
    return counts;
}

}  // namespace benchgen
