/*
 * Holds the report-print rules of a lab: static functions for naming, comment parsing, lab-number
 * stepping and routing, and methods that query or change the data::Db given at construction.
 * Deliveries works on the rows AddressesOf reads for a customer, with the report or invoice
 * positions chosen by Kind. CombineChemTemp writes rows tagged with TempMark that
 * CombineChemTempClear removes. InvoiceAtPrint and WithdrawInvoice each run in their own immediate
 * transaction and commit only on success.
 */
#include "samples/labs/LabReportRules.h"

#include "core/dmXAppl.h"
#include "platform/data/Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

// Written to LabsChemZUserString on copied rows; it is the tag that tells them apart from a lab's
// own rows.
const QString TLabReportRules::TempMark = QStringLiteral("Chem3");

TLabReportRules::TLabReportRules(data::Db &db, TdmXAppl &appl) : db_(db), appl_(appl) {}

QString TLabReportRules::NameOfReport(const LabFacts &lab, const QDate &today)
{
    QString name;
    // The receipt name is set first and then overwritten when a report name applies: received
    // today, paid, Tech filled, type "C" and report "2" give "ChemHD", while report "4" keeps
    // "Receipt".
    if (lab.received.isValid() && lab.received == today && lab.paid > data::Money())
        name = QStringLiteral("Receipt");
    if (!lab.tech.isEmpty()) {
        if (lab.testType == QLatin1String("C")) {
            if (lab.reportNo == QLatin1String("1")) name = QStringLiteral("Chem1");
            else if (lab.reportNo == QLatin1String("2")) name = QStringLiteral("ChemHD");
            else if (lab.reportNo == QLatin1String("3")) name = QStringLiteral("ChemHD2");
        } else if (lab.testType == QLatin1String("M")) {
            if (lab.reportNo == QLatin1String("1")) name = QStringLiteral("Micro1");
            else if (lab.reportNo == QLatin1String("2")) name = QStringLiteral("Micro2");
        }
    }
    return name;
}

TLabReportRules::CommentMarkers TLabReportRules::ReadComment(const QString &c)
{
    CommentMarkers m;
    const qsizetype paren = c.indexOf(u'('), attn = c.indexOf(QLatin1String("ATTN")), stars = c.indexOf(QLatin1String("**"));
    qsizetype end = -1;
    // end becomes the earliest marker found. For "Well (X1) ATTN QA ** dry" paren is 5, attn 10
    // and stars 18, so text is "Well ", redirectCode "X1", attention "ATTN QA " and note " dry";
    // only the code is trimmed.
    for (qsizetype at : {paren, attn, stars})
        if (at >= 0 && (end < 0 || at < end)) end = at;
    // The 99-character cap applies only when no marker exists; with a marker the text part can be
    // longer.
    m.text = end >= 0 ? c.left(end) : c.left(99);
    if (paren >= 0) {
        const qsizetype close = c.indexOf(u')', paren + 1);
        // The ")" is searched only after the "(", so a ")" standing before it does not redirect.
        if (close > paren) {
            m.redirect = true;
            m.redirectCode = c.mid(paren + 1, close - paren - 1).trimmed();
        }
    }
    if (attn >= 0) {
        // The "**" is searched from ATTN on, so a "**" before ATTN does not cut the attention
        // short.
        const qsizetype to = c.indexOf(QLatin1String("**"), attn);
        m.attention = to >= 0 ? c.mid(attn, to - attn) : c.mid(attn);
    }
    if (stars >= 0) m.note = c.mid(stars + 2);
    return m;
}

QString TLabReportRules::ReportCommentCode(const QString &comment, bool note)
{
    const CommentMarkers m = ReadComment(comment);
    return note ? m.note : m.text;
}

QString TLabReportRules::LabNoStep(const QString &labNo, QChar sign, int step, int prefixLength, int numberLength)
{
    const qsizetype dash = labNo.indexOf(u'-');
    if (dash < 0) return labNo;
    bool ok = false;
    // Only up to five characters after the first dash count. For "AB-00042", '+', 1, 2, 5 this
    // reads 42 and returns "AB-00043"; "AB-12X" fails toInt and comes back unchanged. Any sign
    // other than '+' steps down.
    const int sequence = labNo.mid(dash + 1, 5).toInt(&ok);
    if (!ok) return labNo;
    int next = sign == u'+' ? sequence + step : sequence - step;
    if (next < 1) next = 1;
    // The prefix is taken by length, not up to the dash, and rightJustified pads but does not
    // truncate, so a number longer than numberLength keeps all its digits.
    return labNo.left(prefixLength) + u'-' + QString::number(next).rightJustified(qMax(3, numberLength), u'0');
}

QStringList TLabReportRules::NeighbourLabs(const QString &customer, const QString &labNo, const QString &low,
                                           const QString &high)
{
    // The bounds compare LabNo as text in SQL; the lab itself and labs whose TestType is not 'C'
    // are left out.
    QSqlQuery q = db_.exec(QStringLiteral("SELECT LabNo FROM Labs WHERE Customer_code = :c AND LabNo >= :lo "
                                          "AND LabNo <= :hi AND LabNo <> :lab AND TestType = 'C' ORDER BY LabNo"),
                           {{"c", customer}, {"lo", low}, {"hi", high}, {"lab", labNo}});
    QStringList labs;
    while (q.next()) labs << q.value(0).toString();
    return labs;
}

QString TLabReportRules::SwapReportPositions(const QString &addrControl)
{
    QString a = addrControl;
    // For "1221" characters 2 and 3 are both "2", so the first two swap and the result is "2121";
    // strings shorter than 3 come back unchanged.
    if (a.size() >= 3 && a.at(1) == a.at(2)) std::swap(a[0], a[1]);
    return a;
}

QList<TLabReportRules::Delivery> TLabReportRules::Deliveries(const QString &addrControl, Kind kind,
                                                             const QList<Address> &addresses)
{
    const QString a = SwapReportPositions(addrControl);
    const int first = kind == Kind::Report ? 1 : 3;
    QList<Delivery> out;
    QStringList mailed;
    for (int position = first; position <= first + 1; ++position) {
        // A string ending early or a blank character stops the walk, while an address type the
        // customer lacks only skips that position.
        if (position > a.size()) break;
        const QString t = a.mid(position - 1, 1);
        if (t.trimmed().isEmpty()) break;
        const auto it = std::find_if(addresses.cbegin(), addresses.cend(), [&](const Address &r) { return r.atype == t; });
        if (it == addresses.cend()) continue;
        Delivery d{position, t, QString()};
        if (kind == Kind::Report && it->emailActive && !it->email.trimmed().isEmpty()) {
            d.email = it->email.trimmed();
            // A repeated e-mail, compared without case, drops that delivery entirely instead of
            // printing it.
            if (mailed.contains(d.email, Qt::CaseInsensitive)) continue;
            mailed << d.email;
        }
        out << d;
    }
    return out;
}

QList<TLabReportRules::Address> TLabReportRules::AddressesOf(const QString &customer)
{
    QSqlQuery q = db_.exec(QStringLiteral("SELECT Atype, CustAddEmail, CustAddEmailActive FROM CustAdd "
                                          "WHERE Customer_code = :c ORDER BY Atype"),
                           {{"c", customer}});
    QList<Address> rows;
    while (q.next()) rows << Address{q.value(0).toString(), q.value(1).toString(), q.value(2).toBool()};
    return rows;
}

bool TLabReportRules::CustomerExists(const QString &customer)
{
    return !customer.isEmpty()
           && db_.scalar(QStringLiteral("SELECT COUNT(*) FROM Customer WHERE Customer_code = :c"), {{"c", customer}}).toInt() > 0;
}

int TLabReportRules::CombineChemTemp(const QString &from, const QString &to)
{
    const data::TableInfo &chem = db_.table(QStringLiteral("LabsChem"));
    QStringList copied;
    for (const data::ColumnInfo &c : chem.columns) {
        if (c.autoKey || c.name.compare(QLatin1String("LabNo"), Qt::CaseInsensitive) == 0
            || c.name.compare(QLatin1String("LabsChemZUserString"), Qt::CaseInsensitive) == 0)
            continue;
        // Every column except the auto key, LabNo and the tag column is copied; each name passes
        // through checkColumn before it is spliced into the SQL.
        copied << db_.checkColumn(QStringLiteral("LabsChem"), c.name);
    }
    const QString columns = copied.join(QStringLiteral(", "));
    data::Transaction tx(db_, data::Transaction::Mode::Immediate);
    CombineChemTempClear(to);
    // %1 fills both the insert and the select list, LabNo and the tag come from parameters, and
    // rows already tagged in the source are skipped; the IS NULL test is needed because <> against
    // NULL is never true in SQL.
    QSqlQuery q = db_.exec(QStringLiteral("INSERT INTO LabsChem (%1, LabNo, LabsChemZUserString) SELECT %1, :to, :mark "
                                          "FROM LabsChem WHERE LabNo = :from AND (LabsChemZUserString IS NULL OR "
                                          "LabsChemZUserString <> :mark)")
                               .arg(columns),
                           {{"to", to}, {"mark", TempMark}, {"from", from}});
    // numRowsAffected is -1 when the driver cannot tell the count.
    const int n = q.numRowsAffected();
    tx.commit();
    return n;
}

void TLabReportRules::CombineChemTempClear(const QString &labNo)
{
    db_.exec(QStringLiteral("DELETE FROM LabsChem WHERE LabNo = :lab AND LabsChemZUserString = :mark"),
             {{"lab", labNo}, {"mark", TempMark}});
}

TLabReportRules::InvoiceResult TLabReportRules::InvoiceAtPrint(const QString &labNo, int &invoiceNo)
{
    data::Transaction tx(db_, data::Transaction::Mode::Immediate);
    // Lock the lab row first, so that a second desk waits here and then sees the number.
    db_.exec(QStringLiteral("UPDATE Labs SET Invoice_no = Invoice_no WHERE LabNo = :lab"), {{"lab", labNo}});
    // A NULL Invoice_no reads as 0 through toInt, so null and 0 both mean not invoiced; the early
    // returns below leave the transaction uncommitted.
    invoiceNo = db_.scalar(QStringLiteral("SELECT Invoice_no FROM Labs WHERE LabNo = :lab"), {{"lab", labNo}}).toInt();
    if (invoiceNo > 0) return InvoiceResult::AlreadyInvoiced;
    // The counter is read after the lab row is locked; a result of zero or less counts as no
    // number.
    const int n = appl_.NextKey(QStringLiteral("InvoiceNo"));
    if (n <= 0) {
        invoiceNo = 0;
        return InvoiceResult::NoNumber;
    }
    db_.exec(QStringLiteral("UPDATE Labs SET Invoice_no = :n WHERE LabNo = :lab"), {{"n", n}, {"lab", labNo}});
    db_.exec(QStringLiteral("INSERT INTO Invoices (Customer_code, Invoice_No, Date_Run, Total, Paid, Balance) "
                            "SELECT Customer_code, :n, Date_reported, Total_due, Paid, Balance FROM Labs WHERE LabNo = :lab"),
             {{"n", n}, {"lab", labNo}});
    tx.commit();
    // invoiceNo becomes the new number only after commit; on NoNumber it is 0, and on
    // AlreadyInvoiced it is the lab's existing number.
    invoiceNo = n;
    return InvoiceResult::Made;
}

bool TLabReportRules::WithdrawInvoice(const QString &labNo, int invoiceNo)
{
    data::Transaction tx(db_, data::Transaction::Mode::Immediate);
    // The update is also the check: it matches only while the lab still carries invoiceNo, and an
    // affected count below 1 returns false without committing.
    QSqlQuery q = db_.exec(QStringLiteral("UPDATE Labs SET Invoice_no = NULL WHERE LabNo = :lab AND Invoice_no = :n"),
                           {{"lab", labNo}, {"n", invoiceNo}});
    if (q.numRowsAffected() < 1) return false;
    db_.exec(QStringLiteral("DELETE FROM Invoices WHERE Invoice_No = :n"), {{"n", invoiceNo}});
    tx.commit();
    return true;
}
