/*
 * Holds the lab-entry rules the lab window calls. They cover reading settings stamped with the
 * application's settings generation, completing shorthand typed into time boxes, unlocking a
 * reported lab with an editlog row, clearing rows with no lab number and oversized analyte lists
 * around Locate, and carrying a changed customer code into the microbiology or chemistry rows. It
 * works on the lab data module's datasets and connection, and passes its own settings reading and
 * blank-row deletion on to TLabNew and the Results member. Questions to the user go through the
 * platform seam.
 */
#include "samples/labs/LabEntry.h"

#include "core/dmXAppl.h"
#include "core/ktUtil.h"
#include "platform/data/DisabledControls.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/LabNew.h"
#include "samples/labs/LabTests.h"
#include "samples/customers/dmCust.h"

#include <QSqlQuery>

// Filled from the TimeFormat setting by each ReadSettings, before the AutoLabNumber check can
// throw.
QString timeformat;

namespace {

bool hasRow(const data::Dataset &ds)
{
    // A row counts when the dataset is open and either holds records or is in an edit or insert
    // state, so an unposted new row counts too.
    return ds.active() && (ds.inWriteState() || !ds.isEmpty());
}

QString twoDigits(int n)
{
    // Zero-padded to two digits, e.g. 7 gives "07".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

int hour12(int hour24)
{
    const int h = hour24 % 12;
    // The 12-hour dial: 0 gives 12, 13 gives 1, 12 stays 12.
    return h == 0 ? 12 : h;
}

// "hh:mm  " typed without AM or PM: the hour as shown and its half of the day.
// 13 to 23 are afternoon hours, 00 is 12 AM; an hour of the 12-hour dial is
// the latest such time not after now (afternoon once that time has passed).
QString withHalfOfDay(const QString &text, const QTime &now)
{
    bool ok = false;
    const int typed = text.left(2).toInt(&ok);
    // When the first two characters are not an hour from 0 to 23, the first six characters are
    // kept and the current half of the day is appended.
    if (!ok || typed < 0 || typed > 23) return text.left(6) + (now.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
    bool pm = typed >= 13;
    if (typed >= 1 && typed <= 12) {
        const int minute = qBound(0, text.mid(3, 2).toInt(), 59);
        // The afternoon reading is taken when it is not later than now. For "03:15" this gives PM
        // at 16:00 (15:15 has passed) and AM at 10:00. For "12:30" it gives AM at 09:00.
        pm = QTime(typed % 12 + 12, minute) <= now;
    }
    // Hour 00 becomes "12" with AM and 13 becomes "01" with PM. The mid(2, 4) keeps ":mm " so the
    // result reads e.g. "03:15 PM".
    return twoDigits(hour12(typed)) + text.mid(2, 4) + (pm ? QStringLiteral("PM") : QStringLiteral("AM"));
}

}  // namespace

TLabEntry::TLabEntry(TDataModule_Lab1 &lab, TdmXAppl &appl, TdmCust &cust, TLabNew &labNew)
    : Results(lab, appl), lab_(lab), appl_(appl), cust_(cust), labNew_(labNew)
{
}

TLabEntry::~TLabEntry() = default;

QDateTime TLabEntry::now() const
{
    // A clock set on the object replaces the system time, so tests can fix "now".
    return clock ? clock() : QDateTime::currentDateTime();
}

// ---- settings ----------------------------------------------------------------------------------

void TLabEntry::ReadSettings()
{
    // The generation is taken before reading, so a settings change made during the read still
    // triggers another read on the next refresh.
    const quint64 generation = appl_.SettingsGeneration();
    labNew_.ReadSettings();
    Results.ReadSettings();
    datepattern = appl_.ApplVarWithDefault(QStringLiteral("DatePattern"), QString());
    timeformat = appl_.ApplVarWithDefault(QStringLiteral("TimeFormat"), QString());
    const QString autoNumber = appl_.ApplVar(QStringLiteral("AutoLabNumber"));
    const std::optional<bool> b = data::parseBoolean(autoNumber);
    if (!b)
        throw data::DbError(data::ErrorKind::Conversion, QStringLiteral("'%1' is not a valid boolean value").arg(autoNumber));
    AutoLabNumber = *b;
    settingsAt_ = generation;
}

void TLabEntry::RefreshSettings()
{
    // Reads when nothing was read successfully yet or when the settings generation has moved
    // since.
    if (!settingsAt_ || *settingsAt_ != appl_.SettingsGeneration()) ReadSettings();
}

// ---- time boxes ------------------------------------------------------------------------------------

std::optional<QString> TLabEntry::TimeTyped(const QString &format, const QString &text, const QTime &now)
{
    // Only text ending in a space is completed; nullopt means the box is left as typed.
    if (text.isEmpty() || !text.endsWith(QLatin1Char(' '))) return std::nullopt;
    const QString f = format.toUpper();
    const qsizetype l = text.size();
    const QString minutes = twoDigits(now.minute());
    if (f.contains(QLatin1String("AM"))) {
        switch (l) {
        // With AM/PM formats: "" plus space gives the current hour and ":", "3 " gives "03:", "03:
        // " appends the current minutes, "03:1 " gives "03:01 ".
        case 1: return twoDigits(hour12(now.hour())) + QLatin1Char(':');
        case 2: return QLatin1Char('0') + text.left(1) + QLatin1Char(':');
        case 3: return text.left(2) + QLatin1Char(':');
        case 4: return text.left(3) + minutes + QLatin1Char(' ');
        case 5: return text.left(3) + QLatin1Char('0') + text.mid(3, 1) + QLatin1Char(' ');
        case 7: return withHalfOfDay(text, now);
        default: return std::nullopt;
        }
    }
    if (f.contains(QLatin1String("2400"))) {
        // With a 2400 format, a lone space gives the current hour and "16 " gives "16" plus the
        // current minutes.
        if (l == 1) return twoDigits(now.hour());
        if (l == 3) return text.left(2) + minutes;
        return std::nullopt;
    }
    if (f.contains(QLatin1String("24:00"))) {
        // With a 24:00 format, "16 " gives "16:" and "16: " appends the current minutes; other
        // lengths fall through to nullopt.
        if (l == 1) return twoDigits(now.hour());
        if (l == 3) return text.left(2) + QLatin1Char(':');
        if (l == 4) return text.left(3) + minutes;
    }
    return std::nullopt;
}

int TLabEntry::SmallerNot0(int a, int b)
{
    // b wins only when it is non-zero and smaller: (5,3) gives 3, (5,0) gives 5, (0,3) gives 0.
    return b != 0 && b < a ? b : a;
}

// ---- locking ------------------------------------------------------------------------------------------

void TLabEntry::SetAutoEdit(bool on)
{
    lab_.DataSource_Lab->setAutoEdit(on);
    // The water and chemistry sources change only while enabled; the lab source always does.
    for (data::DataSource *s : {lab_.DataSource_H2o, lab_.DataSource_LabChem})
        if (s->enabled()) s->setAutoEdit(on);
}

bool TLabEntry::LabReported() const
{
    const data::Dataset &lab = *lab_.Query_Lab;
    return hasRow(lab) && !lab[QStringLiteral("Date_reported")].isNull();
}

void TLabEntry::Unlock()
{
    // Auto-edit is switched on for every lab, but only a reported lab gets an editlog row.
    SetAutoEdit(true);
    if (!LabReported()) return;
    const data::Dataset &lab = *lab_.Query_Lab;
    EditLog(lab[QStringLiteral("Customer_code")].asString(), lab[QStringLiteral("LabNo")].asString(),
            lab[QStringLiteral("Date_reported")].asDate(), lab[QStringLiteral("TestType")].asString());
}

void TLabEntry::EditLog(const QString &customer, const QString &labNo, const QDate &reported, const QString &testType)
{
    lab_.connection()
        ->exec(QStringLiteral("INSERT INTO editlog (Customer_code, LabNo, Date_reported, insertdttm, EditLogUser, TestType) "
                              "VALUES (:c, :l, :r, :t, :u, :y)"),
               {{QStringLiteral("c"), customer},
                {QStringLiteral("l"), labNo},
                {QStringLiteral("r"), reported.isValid() ? QVariant(reported) : QVariant()},
                {QStringLiteral("t"), now()},
                {QStringLiteral("u"), QString()},
                {QStringLiteral("y"), testType}})
        .finish();
}

// ---- Locate ------------------------------------------------------------------------------------------------

QString TLabEntry::StrayRowsCheck(const data::Db &db)
{
    return QStringLiteral("SELECT 1 FROM Labs WHERE LabNo IS NULL UNION ALL "
                          "SELECT 1 FROM LabsH2o WHERE Customer_code IS NULL AND LabNo IS NULL UNION ALL "
                          "SELECT 1 FROM LabsChem WHERE Customer_code IS NULL AND LabNo IS NULL")
           + db.limitClause(1);
}

void TLabEntry::DeleteStrayRows()
{
    data::Db &db = *lab_.connection();
    // A one-row existence check comes first, so the three deletes run only when some stray row
    // exists.
    QSqlQuery any = db.execPrepared(StrayRowsCheck(db), {});
    const bool found = any.next();
    any.finish();
    if (!found) return;
    // Labs rows need only a null lab number; water and chemistry rows need both customer code and
    // lab number null, matching StrayRowsCheck.
    Results.DeleteBlankRec(QStringLiteral("Labs"), QStringLiteral("labno"));
    Results.DeleteBlankRec(QStringLiteral("LabsH2o"), QStringLiteral("customer_code"), QStringLiteral("labno"));
    Results.DeleteBlankRec(QStringLiteral("LabsChem"), QStringLiteral("customer_code"), QStringLiteral("labno"));
}

QString TLabEntry::AnalyteQuestion(const QString &labNo)
{
    return QStringLiteral("Warning - Lab analytes exceeds 200.\n\nDelete all analytes of lab %1?\n"
                          "[Yes] = Delete  [No] = Keep")
        .arg(labNo);
}

bool TLabEntry::CheckAnalyteCount(const QString &labNo)
{
    data::QueryDataset &chem = *lab_.Query_LabChem;
    // Returns false without asking when the chemistry query is closed or holds at most MaxAnalytes
    // rows, and also for any answer but Yes (No is the default).
    if (!chem.active() || chem.recordCount() <= MaxAnalytes) return false;
    if (ui::seam().message(AnalyteQuestion(labNo), ui::Seam::Icon::Warning, ui::Seam::Button::Yes | ui::Seam::Button::No,
                           {}, ui::Seam::Button::No)
        != ui::Seam::Button::Yes)
        return false;
    chem.checkBrowseMode();
    data::Db &db = *lab_.connection();
    {
        // The delete and the total-due update are committed together, and only after both have
        // run.
        data::Transaction tx(db, data::Transaction::Mode::Immediate);
        db.exec(QStringLiteral("DELETE FROM LabsChem WHERE LabNo = :lab"), {{QStringLiteral("lab"), labNo}}).finish();
        lab_.Total_DueUpdate();
        tx.commit();
    }
    // The refresh makes the grid show the emptied list; true tells the caller the analytes were
    // deleted.
    chem.refresh();
    return true;
}

// ---- customer ------------------------------------------------------------------------------------------------

void TLabEntry::CustomerCodeExit()
{
    data::Dataset &lab = *lab_.Query_Lab;
    // Without a lab row nothing changes, not even the customer module's address.
    if (!hasRow(lab)) return;
    const QVariant code = lab[QStringLiteral("Customer_code")].value();
    const QString type = lab[QStringLiteral("TestType")].asString().toUpper();
    const auto differs = [&code](const data::Dataset &ds) {
        return !data::sameValue(ds[QStringLiteral("Customer_code")].value(), code);
    };
    // For type M only the current water row is changed; for type C every chemistry row with a
    // different code is edited and posted.
    if (type == QLatin1String("M")) {
        data::Dataset &h2o = *lab_.Query_LabsH2o;
        if (hasRow(h2o) && differs(h2o)) {
            ktuCheckEdit(h2o);
            h2o[QStringLiteral("Customer_code")].setValue(code);
        }
    } else if (type == QLatin1String("C")) {
        data::Dataset &chem = *lab_.Query_LabChem;
        ktuCheckActive(chem);
        chem.checkBrowseMode();
        chem.first();
        if (!chem.isEmpty() && differs(chem)) {
            {
                // Controls are detached while the loop moves through the rows, then the cursor
                // returns to the first row.
                const data::DisabledControls quiet(chem);
                while (!chem.eof()) {
                    if (differs(chem)) {
                        chem.edit();
                        chem[QStringLiteral("Customer_code")].setValue(code);
                        chem.post();
                    }
                    chem.next();
                }
            }
            chem.first();
        }
    }
    const data::Dataset &customer = *cust_.Query_Customer;
    const QString held = hasRow(customer) ? customer[QStringLiteral("Customer_code")].asString() : QString();
    // The customer module is synced only when the code it holds differs; having no customer row
    // counts as an empty code.
    if (held != code.toString()) cust_.Sync_Address(code.toString());
}
