/*
 * Builds the lines of EDI text files from the accounts module's datasets, and saves or prints that
 * text. RunEDIRpt walks Query_BuildInv and writes one quoted, comma-separated record per row.
 * RunEDIChmRpt walks Query_Temp1, writing a chemSAMPLE line whenever the lab number changes and a
 * chem_result line for each row that has results. Both runs load lab, LabsH2o, customer and source
 * rows into an Ahead cache with the single statement from PassRowsSql, topping it up only for keys
 * not yet read. A run stops at the first row that has no water system ID or a value that cannot be
 * written. SaveToDisk writes the Latin-1, CRLF bytes from FileBytes; PrintText prints a temporary
 * PDF.
 */
#include "reporting/edi/HDEDIFile.h"

#include "platform/data/Dataset.h"
#include "platform/data/Db.h"
#include "platform/data/Dates.h"
#include "platform/data/QueryDataset.h"
#include "platform/os/Os.h"
#include "platform/os/SafeFile.h"
#include "platform/print/Print.h"
#include "platform/ui/Seam.h"
#include "core/dmXAppl.h"
#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/DMAcctAr.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QSet>
#include <QPageSize>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <stdexcept>

const QString THDEDIFile::SaveCaption = QStringLiteral("Save EDI File");

namespace {

const QString Quote = QStringLiteral("\"");
// WaterSystemId returns five blanks for an ID shorter than three characters, so a match means the
// customer's ID is missing or too short.
const QString NoWaterSystemId = QStringLiteral("     ");

// Gives an empty text for an inactive or empty dataset or an unknown field, instead of failing.
QString text(const data::Dataset &ds, const char *field)
{
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    return f ? f->asString() : QString();
}

QDate date(const data::Dataset &ds, const char *field)
{
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(QString::fromLatin1(field));
    // A null date becomes an invalid QDate, which DateField then turns into an empty field.
    return f && !f->isNull() ? f->asDate() : QDate();
}

// A field's value and the column (or setting) it comes from, for the message.
struct Value {
    QString text;
    const char *column;
};

}  // namespace

THDEDIFile::THDEDIFile(TDMAcctAr &accounts) : acct_(accounts) {}

// ---- field rules ---------------------------------------------------------------------------

QString THDEDIFile::FixedLength(const QString &text, int length)
{
    // Pads with blanks or cuts to exactly length. For example, "AB" with 5 gives "AB   ", and
    // "ABCDEFG" gives "ABCDE".
    return text.leftJustified(length, QLatin1Char(' '), true);
}

QString THDEDIFile::WaterSystemId(const QString &customerId)
{
    // Takes characters three to seven of the customer ID, so "WA12345X" gives "12345".
    return FixedLength(customerId.mid(2, 5), 5);
}

QString THDEDIFile::SampleType(const QString &typeOfSample)
{
    static const QList<std::pair<QString, QString>> codes{
        {QStringLiteral("Routine"), QStringLiteral("R")},      {QStringLiteral("Repeat"), QStringLiteral("P")},
        {QStringLiteral("Special"), QStringLiteral("S")},      {QStringLiteral("Confirmation"), QStringLiteral("C")},
        {QStringLiteral("Assessment"), QStringLiteral("A")},   {QStringLiteral("Triggered"), QStringLiteral("T")},
    };
    for (const auto &[word, code] : codes)
        if (typeOfSample == word) return code;
    // An unlisted text of two or more characters counts as Routine ("R"). An empty or
    // one-character text passes unchanged, so an existing code such as "P" is kept.
    return typeOfSample.size() >= 2 ? QStringLiteral("R") : typeOfSample;
}

QString THDEDIFile::PresentAbsent(const QString &value)
{
    // The comparison ignores case, so "present" gives "Y". Any other value, including an empty
    // one, gives an empty field.
    const QString v = value.toUpper();
    if (v == QLatin1String("PRESENT")) return QStringLiteral("Y");
    if (v == QLatin1String("ABSENT")) return QStringLiteral("N");
    return {};
}

QString THDEDIFile::PreviousLab(const QString &sampleTypeCode, const QString &prevLab)
{
    // The size check matters because contains() would also accept "CT" or "PCTA". Only the single
    // codes P, C, T and A carry a previous lab.
    if (sampleTypeCode.size() != 1 || !QStringLiteral("PCTA").contains(sampleTypeCode)) return {};
    // Dashes become underscores, so "21-0045" gives "21_0045".
    return QString(prevLab).replace(QLatin1Char('-'), QLatin1Char('_'));
}

QString THDEDIFile::ResidualChlorine(const QString &value)
{
    return value == QLatin1String("N/A") ? QString() : value;
}

QString THDEDIFile::StateMethodCode(const QStringList &methodCodes, const QString &method)
{
    if (method.isEmpty()) return {};
    const QString entry = TdmXAppl::GetListItem(methodCodes, method);
    const qsizetype open = entry.indexOf(QLatin1Char('('));
    if (open < 0) return entry;
    // The code is the text after '(' (at most 20 characters) with ')' removed, so "Name (X12)"
    // gives "X12". An entry without '(' is used whole.
    return entry.mid(open + 1, 20).remove(QLatin1Char(')'));
}

QString THDEDIFile::LabNumber(const QString &labNo)
{
    return QString(labNo).remove(QLatin1Char('-'));
}

QString THDEDIFile::MicroLocation(const QString &location)
{
    return QString(location).remove(QLatin1Char('\''));
}

QString THDEDIFile::DateField(const QDate &d)
{
    return d.isValid() ? data::formatDate(d) : QString();
}

QString THDEDIFile::SourceIdText(const QString &text)
{
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    // Keeps the first word, so "Well 2" gives "Well". A text without a blank, including a one-word
    // name, gives an empty field.
    return blank < 0 ? QString() : text.left(blank);
}

QString THDEDIFile::Record(const QStringList &fields)
{
    // Fields are quoted with no escaping, which is why Unwritable rejects double quotes. ["A","B"]
    // gives "A","B", and an empty list gives two quotes.
    return Quote + fields.join(QStringLiteral("\",\"")) + Quote;
}

QString THDEDIFile::SampleRecord(const QStringList &fields)
{
    // The record line ends with a comma and an opening quote.
    return Record(fields) + QStringLiteral(",\"");
}

QString THDEDIFile::ProposedFileName(const QString &certLabId, const QDate &d)
{
    // The date is written as two-digit month, two-digit day and four-digit year.
    return QStringLiteral("C:\\DATA\\") + certLabId + QLatin1Char('-') + d.toString(QStringLiteral("MMddyyyy"))
           + QStringLiteral(".TXT");
}

QString THDEDIFile::UnsafeFileNamePart(const QString &certLabId)
{
    // Empty when the number holds no '/', '\' or "..". Otherwise it returns the message for the
    // operator.
    if (!certLabId.contains(QLatin1Char('/')) && !certLabId.contains(QLatin1Char('\\'))
        && !certLabId.contains(QLatin1String("..")))
        return {};
    return QStringLiteral("The accreditation number \"%1\" holds \"/\", \"\\\" or \"..\", so no file name is proposed. "
                          "Please correct the setting CertLabNbr.")
        .arg(certLabId);
}

QString THDEDIFile::Unwritable(const QString &value)
{
    // The first offending character decides the reason. Quotes would break the quoting in Record,
    // and characters above 0xff cannot go into the Latin-1 file.
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == u'"') return QStringLiteral("a double quote");
        if (u < 0x20 || (u >= 0x7f && u < 0xa0)) return QStringLiteral("a control character");
        if (u > 0xff) return QStringLiteral("a character outside Latin-1");
    }
    return {};
}

QString THDEDIFile::UnwritableMessage(const QString &customerCode, const QString &labNo, const QString &column,
                                      const QString &what)
{
    return QStringLiteral("%1 lab %2: %3 holds %4 - Please correct this data and run again")
        .arg(customerCode, labNo, column, what);
}

QStringList THDEDIFile::RTTrim(QStringList lines)
{
    // A line is blank when every character is at most 0x20 or is DEL. Only trailing blank lines
    // go, so the inner separator lines of the chemistry run stay.
    const auto blank = [](const QString &line) {
        for (const QChar c : line)
            if (c.unicode() > 0x20 && c.unicode() != 0x7f) return false;
        return true;
    };
    while (!lines.isEmpty() && blank(lines.last())) lines.removeLast();
    return lines;
}

// ---- source lookups ------------------------------------------------------------------------

struct THDEDIFile::Ahead {
    struct Source {
        QString souceId, wsf, point, name;
    };
    struct Lab {
        bool hasCustomer = false;  // Customer_code is not null
        QString customerCode, point;
    };
    struct H2o {
        QString type, tc, fecal, prevLab, residual, method;
    };
    QHash<QString, QList<Source>> sources;  // CustSrc by Customer_code, in CustSrcRowID order
    QHash<QString, Lab> labs;               // Labs by LabNo
    QHash<QString, QString> customerIds;    // Customer.ID by Customer_code
    QHash<QString, H2o> h2o;                // LabsH2o by LabNo
    // Keys are recorded even when no row was found, so a missing lab or customer is not queried
    // again for every row.
    QSet<QString> customersRead, labsRead;  // the keys read, found or not

    // The customer's sources whose SouceID (an id of fewer than three characters) or WSFSTATECODE is the id.
    QList<const Source *> matching(const QString &customerCode, const QString &sourceId) const
    {
        QList<const Source *> out;
        const auto rows = sources.constFind(customerCode);
        if (rows == sources.constEnd()) return out;
        // IDs shorter than three characters are matched against SouceID, longer ones against
        // WSFSTATECODE. So "A" looks at SouceID, and "WS0012" looks at WSFSTATECODE.
        const bool bySouceId = sourceId.size() < 3;
        for (const Source &s : *rows)
            if ((bySouceId ? s.souceId : s.wsf) == sourceId) out << &s;
        return out;
    }
};

// The first column tags the part. Column 13 is NULL in part 1, so ORDER BY 1, 13 puts every lab
// row first and each customer's sources in CustSrcRowID order. read appends in that order, and
// matching depends on it.
QString THDEDIFile::PassRowsSql(const data::Db &db)
{
    // Part 1, a row per lab number: the lab row and its LabsH2o row; part 2,
    // a row per customer code and source: the customer and each of its
    // sources, in CustSrcRowID order.
    return QStringLiteral("SELECT 1, k.value, l.LabNo, l.Customer_code, l.SamplePoint, h.LabNo, h.Type_of_sample, "
                          "h.TC_Abs_Prs, h.Fecal_Abs_Prs, h.Prev_Lab, h.Residual_CL2, h.Method, NULL FROM ")
           + data::textListRows(db, QStringLiteral("labs"), QStringLiteral("k"))
           + QStringLiteral(" LEFT OUTER JOIN Labs l ON l.LabNo = k.value "
                            "LEFT OUTER JOIN LabsH2o h ON h.LabNo = k.value "
                            "UNION ALL SELECT 2, k.value, c.Customer_code, c.ID, NULL, s.Customer_code, s.SouceID, "
                            "s.WSFSTATECODE, s.SAMPLEPOINT, s.SourceName, NULL, NULL, s.CustSrcRowID FROM ")
           + data::textListRows(db, QStringLiteral("codes"), QStringLiteral("k"))
           + QStringLiteral(" LEFT OUTER JOIN Customer c ON c.Customer_code = k.value "
                            "LEFT OUTER JOIN CustSrc s ON s.Customer_code = k.value ORDER BY 1, 13");
}

data::Db &THDEDIFile::db() const
{
    data::Db *d = acct_.connection();
    // A missing connection is raised as a DbError instead of being handed back as null.
    if (!d) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("EDI file: no database connection"));
    return *d;
}

void THDEDIFile::read(Ahead &ahead, QStringList labNos, QStringList customerCodes)
{
    labNos.removeDuplicates();
    customerCodes.removeDuplicates();
    // With both lists empty after removing duplicates, no statement is run.
    if (labNos.isEmpty() && customerCodes.isEmpty()) return;
    data::Db &d = db();
    QSqlQuery q = d.exec(PassRowsSql(d), {{QStringLiteral("labs"), data::textList(d, labNos)},
                                          {QStringLiteral("codes"), data::textList(d, customerCodes)}});
    while (q.next()) {
        const QString key = q.value(1).toString();
        if (q.value(0).toInt() == 1) {
            // Column 2 is NULL when the outer join found no Labs row, so only existing labs are
            // cached. Column 5 plays the same role for LabsH2o.
            if (!q.value(2).isNull())
                ahead.labs.insert(key, {!q.value(3).isNull(), q.value(3).toString(), q.value(4).toString()});
            if (!q.value(5).isNull())
                ahead.h2o.insert(key, {q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                                       q.value(9).toString(), q.value(10).toString(), q.value(11).toString()});
        } else {
            // In part 2, a customer with several sources comes back once per source, so the same
            // ID is inserted again and each source is appended.
            if (!q.value(2).isNull()) ahead.customerIds.insert(key, q.value(3).toString());
            if (!q.value(5).isNull())
                ahead.sources[key].append(
                    {q.value(6).toString(), q.value(7).toString(), q.value(8).toString(), q.value(9).toString()});
        }
    }
}

QString THDEDIFile::sourceWSF(const Ahead &ahead, const QString &customerCode, const QString &sourceId)
{
    // An empty source ID is looked up as "A". With no match, the warning is shown and the field
    // stays empty, but the run goes on.
    const auto rows = ahead.matching(customerCode, sourceId.isEmpty() ? QStringLiteral("A") : sourceId);
    if (!rows.isEmpty()) return rows.first()->wsf;
    ui::seam().message(customerCode + QStringLiteral(" has no Source Info - Please correct this data and run again"),
                       ui::Seam::Icon::Warning);
    return {};
}

QString THDEDIFile::samplePoint(const Ahead &ahead, const QString &customerCode, const QString &labNo,
                                const QString &sourceId)
{
    const auto lab = ahead.labs.constFind(labNo);
    // The lab's own sample point wins only when the lab belongs to this customer and the point is
    // not empty.
    if (lab != ahead.labs.constEnd() && lab->hasCustomer && lab->customerCode == customerCode && !lab->point.isEmpty())
        return lab->point;
    const auto rows = ahead.matching(customerCode, sourceId.isEmpty() ? QStringLiteral("A") : sourceId);
    // With zero or several matching sources, the point is left empty.
    return rows.size() == 1 ? rows.first()->point : QString();
}

QString THDEDIFile::sourceID(const Ahead &ahead, const QString &customerCode, const QString &sourceId,
                             const QString &waterSystemSources)
{
    if (sourceId.isEmpty()) return {};
    const auto rows = ahead.matching(customerCode, sourceId);
    // The name comes from the single matching source; otherwise the Water_System_Sources text is
    // used. Either way, SourceIdText keeps only its first word.
    QString name = rows.size() == 1 ? rows.first()->name : QString();
    if (name.isEmpty()) name = waterSystemSources;
    return SourceIdText(name);
}

QString THDEDIFile::GetSourceWSF(const QString &customerCode, const QString &sourceId)
{
    // These one-off lookups build a fresh cache each time, so each call runs its own statement.
    Ahead ahead;
    read(ahead, {}, {customerCode});
    return sourceWSF(ahead, customerCode, sourceId);
}

QString THDEDIFile::GetSourceSamplePoint(const QString &customerCode, const QString &labNo, const QString &sourceId)
{
    Ahead ahead;
    read(ahead, {labNo}, {customerCode});
    return samplePoint(ahead, customerCode, labNo, sourceId);
}

QString THDEDIFile::GetSourceID(const QString &customerCode, const QString &sourceId, const QString &waterSystemSources)
{
    Ahead ahead;
    // The statement is skipped for an empty source ID, because sourceID returns empty then anyway.
    if (!sourceId.isEmpty()) read(ahead, {}, {customerCode});
    return sourceID(ahead, customerCode, sourceId, waterSystemSources);
}

// ---- the passes ----------------------------------------------------------------------------

void THDEDIFile::progress(int value, int max) const
{
    if (OnProgress) OnProgress(value, max);
}

bool THDEDIFile::stopAt(Result &r, const QString &message)
{
    r.error = message;
    ui::seam().message(message, ui::Seam::Icon::Warning);
    // Always returns false. The message is both stored in the result and shown.
    return false;
}

THDEDIFile::Result THDEDIFile::RunEDIRpt()
{
    Result r;
    const QStringList methodCodes = accounts::ListSetting(QStringLiteral("MethodCode"));
    acct_.PrepCustomerR();
    data::QueryDataset &labs = *acct_.Query_BuildInv;
    data::QueryDataset &h2o = *acct_.Query_H2o;
    // An inactive selection counts as zero rows, and the loop below does not run.
    const int count = labs.active() ? labs.recordCount() : 0;
    // The source stays disabled while the walk moves the cursor. It is enabled again at the end
    // only when the run had no error.
    acct_.DataSource_BuildInv->setEnabled(false);
    progress(0, count);
    // The lab rows with their LabsH2o rows, and the customers with their
    // sources, of every lab: one statement.
    if (labs.active()) labs.first();
    // The selection's text columns by position (-1: none, an empty text).
    const auto column = [&labs](const char *name) {
        const data::Field *f = labs.active() ? labs.findField(QString::fromLatin1(name)) : nullptr;
        return f ? f->index() : -1;
    };
    const int codeColumn = column("Customer_code"), labColumn = column("LabNo"), sourceColumn = column("SourceID"),
              locationColumn = column("Location");
    // recNo is 1-based, hence the minus one when reading the current row by position.
    const auto textAt = [&labs](int column) { return labs.valueAt(labs.recNo() - 1, column).toString(); };
    Ahead ahead;
    if (labs.active()) {
        QStringList codes, labNos;
        // Every row's lab number and customer code is gathered first, so one statement serves the
        // whole run.
        for (int row = 0; row < labs.recordCount(); ++row) {
            codes << labs.valueAt(row, codeColumn).toString();
            labNos << labs.valueAt(row, labColumn).toString();
        }
        codes.removeDuplicates();
        read(ahead, labNos, codes);
        ahead.customersRead = QSet<QString>(codes.cbegin(), codes.cend());
        ahead.labsRead = QSet<QString>(labNos.cbegin(), labNos.cend());
    }
    int done = 0;
    QString lastCode;
    bool any = false;
    while (labs.active() && !labs.eof()) {
        progress(++done, count);
        const QString code = textAt(codeColumn);
        const QString labNo = textAt(labColumn);
        any = true;
        lastCode = code;
        // A lab the selection gained meanwhile: its rows, and its customer's when new.
        if (!ahead.labsRead.contains(labNo) || !ahead.customersRead.contains(code)) {
            read(ahead, ahead.labsRead.contains(labNo) ? QStringList{} : QStringList{labNo},
                 ahead.customersRead.contains(code) ? QStringList{} : QStringList{code});
            ahead.labsRead.insert(labNo);
            ahead.customersRead.insert(code);
        }

        const QString wsId = WaterSystemId(ahead.customerIds.value(code));
        if (wsId == NoWaterSystemId) {
            stopAt(r, code + QStringLiteral(" has no Water System ID"));
            break;
        }
        const auto h = ahead.h2o.constFind(labNo);
        const bool hasH2o = h != ahead.h2o.constEnd();
        // Without a LabsH2o row every H2o field is empty. SampleType("") stays empty, and the
        // method code is left out.
        const Ahead::H2o row = hasH2o ? *h : Ahead::H2o{};
        const QString type = SampleType(row.type);
        const QString sourceId = textAt(sourceColumn);
        // The list order is the record's column order. The second member names the column in an
        // error message, and the literal fields have no column.
        const QList<Value> fields{
            {wsId, "ID"},
            {DateField(date(labs, "Date_collected")), "Date_collected"},
            {LabNumber(labNo), "LabNo"},
            {type, "Type_of_sample"},
            {MicroLocation(textAt(locationColumn)), "Location"},
            {certLabId, "CertLabNbr"},
            {PresentAbsent(row.tc), "TC_Abs_Prs"},
            {PresentAbsent(row.fecal), "Fecal_Abs_Prs"},
            {QStringLiteral("E"), ""},
            {PreviousLab(type, row.prevLab), "Prev_Lab"},
            {QStringLiteral("1"), ""},
            {ResidualChlorine(row.residual), "Residual_CL2"},
            {hasH2o ? StateMethodCode(methodCodes, row.method) : QString(), "MethodCode"},
            {sourceWSF(ahead, code, sourceId), "WSFSTATECODE"},
            {samplePoint(ahead, code, labNo, sourceId), "SamplePoint"},
        };
        QStringList record;
        for (const Value &v : fields) {
            // The first unwritable value ends the run. This lab's record is not added, but earlier
            // lines stay in the result.
            if (const QString what = Unwritable(v.text); !what.isEmpty()) {
                stopAt(r, UnwritableMessage(code, labNo, QString::fromLatin1(v.column), what));
                break;
            }
            record << v.text;
        }
        if (!r.error.isEmpty()) break;
        r.lines << Record(record);
        labs.next();
    }
    // Query_CustomerR and Query_AddressR (and AddrControl) left on the last lab's customer.
    if (any) acct_.AddressControlSync(lastCode);
    // The H2o query is closed and its parameters cleared whether or not the run stopped early.
    h2o.close();
    h2o.clearParams();
    r.lines = RTTrim(r.lines);
    if (r.error.isEmpty()) acct_.DataSource_BuildInv->setEnabled(true);
    // Progress goes back to zero so a bar shows idle after the run.
    progress(0, count);
    return r;
}

THDEDIFile::Result THDEDIFile::RunEDIChmRpt()
{
    Result r;
    data::QueryDataset &rows = *acct_.Query_Temp1;
    const int count = rows.active() ? rows.recordCount() : 0;
    progress(0, count);
    // The sources of every row's customer, read ahead.
    Ahead ahead;
    if (rows.active()) {
        QStringList codes;
        // Only customers of rows that have a SourceID need their sources, since sourceID returns
        // empty for the other rows.
        for (rows.first(); !rows.eof(); rows.next())
            if (!text(rows, "SourceID").isEmpty()) codes << text(rows, "Customer_code");
        codes.removeDuplicates();
        read(ahead, {}, codes);
        ahead.customersRead = QSet<QString>(codes.cbegin(), codes.cend());
        // The pass above left the cursor at the end, so it is rewound for the main walk.
        rows.first();
    }
    int done = 0;
    QString previousLab;
    bool first = true;
    while (rows.active() && !rows.eof()) {
        progress(++done, count);
        const QString code = text(rows, "Customer_code");
        const QString labNo = text(rows, "LabNo");
        // A lab starts a new group on the first row or when it differs from the previous row. A
        // lab that shows up again later gets a second chemSAMPLE line.
        const bool newLab = first || labNo != previousLab;
        first = false;
        previousLab = labNo;

        const QString wsId = WaterSystemId(text(rows, "ID"));
        if (wsId == NoWaterSystemId) {
            stopAt(r, code + QStringLiteral(" has no Water System ID"));
            break;
        }
        const QString sourceId = text(rows, "SourceID");
        if (!sourceId.isEmpty() && !ahead.customersRead.contains(code)) {
            read(ahead, {}, {code});
            ahead.customersRead.insert(code);
        }
        // A row without results adds no chem_result line, only the chemSAMPLE line when its lab is
        // new.
        const QString results = text(rows, "Results");
        const QList<Value> shared{
            {wsId, "ID"},
            {sourceID(ahead, code, sourceId, text(rows, "Water_System_Sources")), "SourceName"},
            {text(rows, "Location"), "Location"},
            {text(rows, "LabID"), "LabID"},
            {LabNumber(labNo), "LabNo"},
            {DateField(date(rows, "Date_collected")), "Date_collected"},
        };
        QList<Value> resultOnly;
        if (!results.isEmpty())
            resultOnly = {{text(rows, "StateCode"), "StateCode"},
                          {text(rows, "Method"), "Method"},
                          {QStringLiteral("MDL"), ""},
                          {results, "Results"},
                          {text(rows, "Units"), "Units"},
                          {QStringLiteral("ND"), ""}};
        QStringList fields, resultFields;
        for (const QList<Value> *part : {&shared, static_cast<const QList<Value> *>(&resultOnly)}) {
            for (const Value &v : *part) {
                if (const QString what = Unwritable(v.text); !what.isEmpty()) {
                    stopAt(r, UnwritableMessage(code, labNo, QString::fromLatin1(v.column), what));
                    break;
                }
                (part == &shared ? fields : resultFields) << v.text;
            }
            if (!r.error.isEmpty()) break;
        }
        if (!r.error.isEmpty()) break;

        if (newLab) {
            // A blank line comes before a new group only once at least two lines exist. A first
            // lab with only its chemSAMPLE line gets no separator.
            if (r.lines.size() >= 2) r.lines << QString();
            r.lines << SampleRecord(QStringList{QStringLiteral("chemSAMPLE")} + fields);
        }
        // Each chem_result line repeats the shared fields before the result fields.
        if (!results.isEmpty()) r.lines << Record(QStringList{QStringLiteral("chem_result")} + fields + resultFields);
        rows.next();
    }
    r.lines = RTTrim(r.lines);
    progress(0, count);
    return r;
}

// ---- the file ------------------------------------------------------------------------------

QByteArray THDEDIFile::FileBytes(const QString &text, QString *error)
{
    QString t = text;
    // Both the paragraph separator and '\n' end a line. The lines are then joined with CRLF.
    t.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    const QStringList lines = t.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        for (const QChar c : lines.at(i)) {
            if (c.unicode() > 0xff) {
                // The error gives a 1-based line number and the code point, so '€' is reported as
                // U+20AC. An empty array is returned and nothing is converted.
                if (error)
                    *error = QStringLiteral("Line %1 holds a character that the EDI file cannot carry (%2). "
                                            "Please correct it and save again.")
                                 .arg(i + 1)
                                 .arg(QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
                return {};
            }
        }
    }
    return lines.join(QStringLiteral("\r\n")).toLatin1();
}

bool THDEDIFile::SaveToDisk(QString &fileName, const QString &text, const QString &runErr, const QString &dataRoot)
{
    ui::Seam &user = ui::seam();
    // A run error is only shown, and no file dialog opens.
    if (!runErr.isEmpty()) {
        user.message(runErr, ui::Seam::Icon::Warning);
        return false;
    }
    QString start = dataRoot;
    if (!fileName.trimmed().isEmpty()) {
        try {
            // A path that cannot be mapped falls back to the data root as the starting folder.
            start = os::mapDrivePath(fileName.trimmed(), dataRoot);
        } catch (const std::invalid_argument &) {
            start = dataRoot;
        }
    }
    const QString chosen = user.saveFileNameCallerConfirms(SaveCaption, start, QStringLiteral("Text files (*.TXT *.txt);;All files (*)"));
    if (chosen.isEmpty()) return false;
    // The caller's file name takes the chosen path in native form, even if the replace question
    // below is then declined.
    fileName = QDir::toNativeSeparators(chosen);
    // The dialog leaves confirmation to the caller. The question defaults to No, and anything but
    // Yes keeps the existing file.
    if (QFileInfo::exists(chosen)
        && user.message(QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(fileName),
                        ui::Seam::Icon::Question, ui::Seam::Button::Yes | ui::Seam::Button::No, {},
                        ui::Seam::Button::No)
               != ui::Seam::Button::Yes)
        return false;
    QString error;
    const QByteArray bytes = FileBytes(text, &error);
    if (!error.isEmpty()) {
        user.message(error, ui::Seam::Icon::Warning);
        return false;
    }
    os::SafeFile file(chosen);
    // Opening, writing every byte and committing must all succeed. The message shows the error
    // string of the file as it stands.
    bool ok = file.open(QIODevice::WriteOnly);
    ok = ok && file.write(bytes) == bytes.size();
    ok = ok && file.commit();
    if (!ok) {
        user.message(file.errorString(), ui::Seam::Icon::Error);
        return false;
    }
    return true;
}

bool THDEDIFile::PrintText(const QString &text)
{
    QString error;
    {
        // The busy cursor and the temporary folder end with this block, so the cursor is back
        // before any message, and the folder goes after printing.
        ui::BusyCursor busy;
        QTemporaryDir dir(QDir(os::tempDir()).filePath(QStringLiteral("velmora-edi-XXXXXX")));
        const QString path = dir.filePath(QStringLiteral("edi.pdf"));
        if (!dir.isValid()) {
            error = QStringLiteral("Cannot make a temporary folder in %1").arg(os::tempDir());
        } else {
            os::SafeFile file(path);
            if (file.open(QIODevice::WriteOnly)) {
                // The writer ends the PDF when the document's painter ends.
                QPdfWriter writer(&file);
                writer.setTitle(QString());
                writer.setPageSize(QPageSize(QPageSize::Letter));
                writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
                QTextDocument doc;
                // A 9-point fixed-pitch font keeps the columns of the records lined up on the
                // page.
                QFont font(QStringLiteral("Courier"), 9);
                font.setStyleHint(QFont::TypeWriter);
                font.setFixedPitch(true);
                doc.setDefaultFont(font);
                doc.setPlainText(text);
                doc.print(&writer);
            }
            // The file is committed even when opening failed, and that failure then shows up as
            // the commit's error string.
            if (!file.commit()) {
                error = file.errorString();
            } else {
                // The job goes to the printer with default options, and its error text is what
                // gets reported.
                const print::JobResult job = print::printFile(path, print::JobOptions{});
                if (!job) error = job.error;
            }
        }
    }
    if (error.isEmpty()) return true;
    ui::seam().message(error, ui::Seam::Icon::Error);
    return false;
}
