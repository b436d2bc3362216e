/*
 * Makes, completes and reserves lab numbers of the form prefix "-" sequence, with counters in
 * table Key and numbers in use looked up in Labs. BuildLabNo2 turns a date into a prefix, refuses
 * a prefix that cannot be counted, and takes the sequence from takeSequence, which first records a
 * changed prefix in the "LabDate" counter and otherwise asks TdmXAppl::NextKeyWithDefault.
 * NextFreeNumber and ReserveSet repeat BuildLabNo2 up to MaxTries times until a number is free,
 * while NumberNewLab's manual path builds the number from the date question instead.
 * VerifyLabLookup and EditLabExit complete typed numbers, judging the place of the "-" with
 * hyphenRange. Until ReadSettings runs, LabNumberLength is 0 and LabPrefixPattern is empty, so
 * sequences get no padding.
 */
#include "samples/labs/LabNumbering.h"

#include "core/dmXAppl.h"
#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"


QString LabPrefixPattern;
QString datepattern;
TLabNumbering *LabNumbering = nullptr;

namespace {

// A typed sequence as a number's sequence: padded with zeros to the length;
// a longer one keeps its digits and loses only the zeros in front of them.
QString sequenceText(const QString &typed, int length)
{
    // Examples: "007" at length 2 becomes "07"; "1000" at length 3 stays "1000" because it has no
    // leading zero to drop; "5" at length 3 becomes "005". At least one character is always kept.
    QString s = typed.trimmed();
    while (s.size() > length && s.size() > 1 && s.startsWith(QLatin1Char('0'))) s.remove(0, 1);
    return TLabNumbering::LeftPad(length, QStringLiteral("0"), s);
}

// The counter named by the parameter, compared as the counters' case-free index does.
QString keyNamed(const data::Db &db, const QString &param)
{
    // Both sides are lowered, so the parameter's value may be given in any case.
    return db.lowerExpr(QStringLiteral("KeyFieldName")) + QStringLiteral(" = ") + db.lowerExpr(QLatin1Char(':') + param);
}

bool allDigits(const QString &text)
{
    // An empty text counts as no digits, so an empty prefix is never countable.
    if (text.isEmpty()) return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace

TLabNumbering::TLabNumbering(TDataModule_Lab1 &lab, TdmXAppl &appl)
    : clock([] { return QDateTime::currentDateTime(); }), lab_(lab), appl_(appl)
{
}

TLabNumbering::~TLabNumbering()
{
    // Clears the program-wide pointer only when it points at this instance.
    if (LabNumbering == this) LabNumbering = nullptr;
}

data::Db &TLabNumbering::db() const
{
    data::Db *d = lab_.connection();
    if (!d) throw data::DbError(data::ErrorKind::Connection, QStringLiteral("The lab data module has no connection"));
    return *d;
}

std::optional<DateQuestion::Answer> TLabNumbering::askDate(DateQuestion::Mode mode)
{
    // Dates overrides the program's dateQuestion; with neither available the call throws rather
    // than numbering without a date.
    DateQuestion *question = Dates ? Dates : dateQuestion;
    if (!question) throw data::DbError(data::ErrorKind::Other, QStringLiteral("The date dialog is not available"));
    // Once set here, datepattern keeps "mm/dd/yy" for the rest of the run.
    if (datepattern.isEmpty()) datepattern = QStringLiteral("mm/dd/yy");
    return question->ask(mode);
}

QDateTime TLabNumbering::workingDate() const
{
    return WorkingDate.isValid() ? WorkingDate : clock();
}

// ---- settings ----------------------------------------------------------------------------

void TLabNumbering::ReadSettings()
{
    const QString pattern = appl_.ApplVar(QStringLiteral("LabPrefixPattern"));
    const QString lengthText = appl_.ApplVar(QStringLiteral("LabNumberLength"));
    // The length is parsed before anything is assigned, so a bad LabNumberLength throws and leaves
    // the previous pattern and length in place.
    bool ok = false;
    const int length = lengthText.trimmed().toInt(&ok);
    if (!ok)
        throw data::DbError(data::ErrorKind::Conversion,
                            QStringLiteral("'%1' is not a valid integer value").arg(lengthText));
    LabPrefixPattern = pattern;
    LabNumberLength = length;
    // Example: pattern "yyyymmdd" (8 characters) and length 4 give 8 + 1 + 4 = 13.
    LabPatternLength = int(pattern.size()) + 1 + length;
}

// ---- the number ----------------------------------------------------------------------------

QString TLabNumbering::LabPrefix(const QString &pattern, const QDate &date)
{
    // Only the part of the pattern before "J" is formatted, and anything after "J" is dropped.
    // "yyyyJ" on the 365th day of 2026 gives "2026" + "365"; the day is not padded, so 5 January
    // gives "20265".
    const qsizetype j = pattern.indexOf(QLatin1Char('J'));
    if (j < 0) return data::formatLegacy(pattern, date);
    const QString before = pattern.left(j);
    return (before.isEmpty() ? QString() : data::formatLegacy(before, date)) + QString::number(date.dayOfYear());
}

QString TLabNumbering::LeftPad(int length, const QString &pad, const QString &text)
{
    // An empty pad would never lengthen the text, so it is returned unchanged.
    if (pad.isEmpty()) return text;
    QString s = text;
    while (s.size() < length) s = pad + s;
    return s;
}

bool TLabNumbering::CountablePrefix(const QString &prefix)
{
    // A leading zero would be lost once the prefix is stored as an integer in "LabDate", and toInt
    // rejects values beyond 32 bits: "20260105" passes, "2026010512" does not.
    if (!allDigits(prefix) || prefix.startsWith(QLatin1Char('0'))) return false;
    bool ok = false;
    prefix.toInt(&ok);  // 32 bits
    return ok;
}

int TLabNumbering::takeSequence(const QString &prefix)
{
    data::Db &d = db();
    bool started = false;
    {
        // One desk starts a new prefix: the compare and the set are one statement.
        data::Transaction tx(d, data::Transaction::Mode::Immediate);
        // The Immediate transaction takes the write lock before the compare, so only the first
        // desk to see a new prefix changes "LabDate" and gets a row count above zero.
        QSqlQuery q = d.exec(
            QStringLiteral("UPDATE Key SET KeyNextNumber = :prefix, KeyZRowUpdate = %1, "
                           "KeyZRowUpdateCnt = COALESCE(KeyZRowUpdateCnt, 0) + 1 "
                           "WHERE %2 AND (KeyNextNumber IS NULL OR KeyNextNumber <> :same)")
                .arg(d.nowExpr(), keyNamed(d, QStringLiteral("labdate"))),
            {{QStringLiteral("prefix"), prefix.toInt()},
             {QStringLiteral("same"), prefix.toInt()},
             {QStringLiteral("labdate"), QStringLiteral("LabDate")}});
        started = q.numRowsAffected() > 0;
        q.finish();
        // The desk that started the prefix sets counter "LabNo" to 1 and uses sequence 1 itself.
        if (started) {
            d.exec(QStringLiteral("UPDATE Key SET KeyNextNumber = 1, KeyZRowUpdate = %1, "
                                  "KeyZRowUpdateCnt = COALESCE(KeyZRowUpdateCnt, 0) + 1 "
                                  "WHERE %2")
                       .arg(d.nowExpr(), keyNamed(d, QStringLiteral("labno"))),
                   {{QStringLiteral("labno"), QStringLiteral("LabNo")}})
                .finish();
        } else if (!d.scalar(QStringLiteral("SELECT 1 FROM Key WHERE %1").arg(keyNamed(d, QStringLiteral("labdate"))),
                             {{QStringLiteral("labdate"), QStringLiteral("LabDate")}})
                        .isValid()) {
            // Zero rows changed and no "LabDate" row at all: the transaction is committed empty
            // and no number is made.
            tx.commit();
            ui::seam().message(QStringLiteral("Could not find key :LabDate (APP0901)"));
            return 0;
        }
        tx.commit();
    }
    if (started) return 1;
    // Up to three tries. Only a counter row holding NULL or a value below 1 is tried again; a
    // missing row or a positive value makes NextKeyWithDefault's 0 final.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const QVariant held = d.scalar(QStringLiteral("SELECT KeyNextNumber FROM Key WHERE %1").arg(keyNamed(d, QStringLiteral("n"))),
                                       {{QStringLiteral("n"), prefix}});
        const int sequence = appl_.NextKeyWithDefault(prefix, QStringLiteral("1"));
        if (sequence > 0) return sequence;
        // 0 from a counter that held a number: locked or gone, and said so.
        if (!held.isValid() || (!held.isNull() && held.toLongLong() > 0)) return 0;
    }
    ui::seam().message(QStringLiteral("The counter %1 gives no lab number; set it to 1 or more in the settings window.")
                           .arg(prefix),
                       ui::Seam::Icon::Warning);
    return 0;
}

QString TLabNumbering::BuildLabNo2(const QDateTime &date)
{
    const QString prefix = LabPrefix(date.date());
    if (!CountablePrefix(prefix)) {
        ui::seam().message(QStringLiteral("The lab number prefix \"%1\" (setting LabPrefixPattern \"%2\") is not a "
                                          "whole number without a leading zero; no lab number was made.")
                               .arg(prefix, LabPrefixPattern),
                           ui::Seam::Icon::Warning);
        return {};
    }
    const int sequence = takeSequence(prefix);
    if (sequence <= 0) return {};
    // Example: prefix "20260105", length 4 and sequence 7 give "20260105-0007"; sequence 12345
    // gives "20260105-12345".
    return prefix + QLatin1Char('-') + LeftPad(LabNumberLength, QStringLiteral("0"), QString::number(sequence));
}

bool TLabNumbering::CheckLabExists(const QString &labNo)
{
    data::QueryDataset &q = *lab_.Query_Lab;
    // Closed first so that the new parameter takes effect; the lab view is left on the number
    // (empty when it is free).
    q.close();
    q.setParam(TDataModule_Lab1::ParamLab, labNo);
    q.open();
    return !q.isEmpty();
}

bool TLabNumbering::LabInUse(const QString &labNo)
{
    return db().scalar(QStringLiteral("SELECT 1 FROM Labs WHERE LabNo = :n"), {{QStringLiteral("n"), labNo}}).isValid();
}

std::optional<QString> TLabNumbering::NextFreeNumber()
{
    QString number;
    // Each try takes a new sequence from the counter, so numbers already held by labs are skipped.
    // An empty result stops the search at once because BuildLabNo2 has already shown why.
    for (int i = 0; i < MaxTries; ++i) {
        number = BuildLabNo2(workingDate());
        if (number.isEmpty()) return std::nullopt;
        if (!CheckLabExists(number)) return number;
    }
    ui::seam().message(QStringLiteral("No free lab number was found in %1 tries (the last was %2); check the counter "
                                      "of the prefix in the settings window.")
                           .arg(MaxTries)
                           .arg(number),
                       ui::Seam::Icon::Warning);
    return std::nullopt;
}

std::optional<QString> TLabNumbering::NumberNewLab()
{
    if (AutoNumber) return NextFreeNumber();
    const std::optional<DateQuestion::Answer> answer = askDate(DateQuestion::Mode::DateAndLab);
    if (!answer) return std::nullopt;
    // The working date changes even when the typed number turns out to be in use.
    WorkingDate = answer->date;
    // Example: 5 January 2026 under "yyyymmdd", sequence "7" and length 4 give "20260105-0007".
    const QString number = LabPrefix(answer->date.date()) + QLatin1Char('-') + sequenceText(answer->labNo, LabNumberLength);
    if (CheckLabExists(number)) {
        if (LocateDisplay) LocateDisplay(number);
        return std::nullopt;
    }
    return number;
}

// ---- the working date ---------------------------------------------------------------------------

void TLabNumbering::CheckBoxAutoNumberClick(bool checked)
{
    // Unticking only switches to manual numbering; when the date question is not answered after
    // ticking, the old working date stays.
    AutoNumber = checked;
    if (!checked) return;
    QDateTime date;
    if (PromptWorkingDate(date)) WorkingDate = date;
}

bool TLabNumbering::PromptWorkingDate(QDateTime &date)
{
    const std::optional<DateQuestion::Answer> answer = askDate(DateQuestion::Mode::Date);
    if (!answer) return false;
    date = answer->date;
    return true;
}

// ---- typed numbers ------------------------------------------------------------------------------

QString TLabNumbering::VerifyLabLookup(const QString &typed)
{
    // Reset on each call, so it reports only this call's message.
    LookupReported = false;
    if (typed.isEmpty()) return typed;
    QString prefix, sequence;
    // The prefix of LastLab including its "-"; empty when LastLab has no "-".
    const QString lastPrefix = LastLab.left(LastLab.indexOf(QLatin1Char('-')) + 1);
    // Digits alone are a sequence while the number they complete fits the column;
    // more digits are a number typed without its "-".
    const bool sequenceAlone =
        typed.size() <= LabNumberLength
        || (!typed.contains(QLatin1Char('-')) && allDigits(typed)
            && (LastLab.isEmpty() ? hyphenRange().first + 1 : lastPrefix.size()) + sequenceText(typed, LabNumberLength).size()
                   <= LabNoWidth);
    // With length 4 and LastLab "20260105-0007": "12" becomes "20260105-0012", and "12345" fits 9
    // + 5 = 14 characters and becomes "20260105-12345"; "123456" would need 15, so it is read as a
    // prefix and a sequence.
    if (sequenceAlone) {
        sequence = sequenceText(typed, LabNumberLength);
        // With no earlier number the prefix stays empty, so LastLab becomes the bare sequence.
        if (LastLab.isEmpty()) {
            ui::seam().message(QStringLiteral("You must enter on Complete lab number"));
            LookupReported = true;
        } else {
            prefix = lastPrefix;
        }
    } else {
        // The prefix ends at a "-" where the pattern puts one, else where a fixed-width prefix would.
        const qsizetype cut = HyphenInPlace(typed) ? typed.indexOf(QLatin1Char('-')) + 1 : hyphenRange().first + 1;
        // Without a "-" in place, the cut falls one character past the first place the "-" may
        // stand.
        prefix = typed.left(cut);
        sequence = sequenceText(typed.mid(cut), LabNumberLength);
    }
    LastLab = prefix + sequence;
    // Checked only when no message was shown yet, so one call shows at most one.
    if (!LookupReported && !HyphenInPlace(LastLab)) {
        ui::seam().message(QStringLiteral("Error in Lab Number / format"));
        LookupReported = true;
    }
    return LastLab;
}

std::pair<int, int> TLabNumbering::hyphenRange() const
{
    // Without "J" the "-" must stand right after the pattern's length: "yyyymmdd" gives (8, 8).
    // This counts pattern characters, so it assumes the formatted part has as many characters as
    // the pattern text.
    const qsizetype j = LabPrefixPattern.indexOf(QLatin1Char('J'));
    if (j < 0) return {int(LabPrefixPattern.size()), int(LabPrefixPattern.size())};
    // "yyyyJ" gives (5, 7): the day's one to three digits start at index 4.
    return {int(j) + 1, int(j) + 3};  // the day of the year has one to three digits
}

bool TLabNumbering::HyphenInPlace(const QString &labNo) const
{
    const qsizetype at = labNo.indexOf(QLatin1Char('-'));
    const auto [first, last] = hyphenRange();
    return at >= first && at <= last;
}

bool TLabNumbering::EditLabExit(bool modified)
{
    data::Dataset &lab = *lab_.Query_Lab;
    // A closed view, or an empty one that is not being edited, has nothing to check and lets the
    // focus go.
    if (!lab.active() || (!lab.inWriteState() && lab.isEmpty())) return true;
    data::Field &labNo = lab[QStringLiteral("LabNo")];
    if (modified) {
        const QString completed = VerifyLabLookup(labNo.asString());
        // A lab being inserted has no saved number, so its number is only completed in the field.
        const QString saved = lab.state() == data::DsState::Insert ? QString() : labNo.oldValue().toString();
        // A number out of pattern is not saved: the focus returns to the box.
        if (saved.isEmpty() || completed == saved || !HyphenInPlace(completed)) {
            // Written only when completion changed the text, so an unchanged field is not put into
            // edit.
            if (completed != labNo.asString()) {
                ktuCheckEdit(lab);
                labNo.setValue(completed);
            }
        } else if (LabInUse(completed)) {
            labNo.setValue(saved);
            ui::seam().message(QStringLiteral("Lab number %1 is in use by another lab; this lab keeps number %2.")
                                   .arg(completed, saved),
                               ui::Seam::Icon::Warning);
        } else {
            // The other pending changes first, under the number they were made for.
            labNo.setValue(saved);
            try {
                lab_.LabPostChanges();
                ktuCheckEdit(lab);
                labNo.setValue(completed);
                lab.post();  // the lab data module moves the result rows with it
            } catch (const data::DbError &e) {
                // On failure the row, if still being edited, goes back to its saved number before
                // the error is shown.
                if (lab.inWriteState()) labNo.setValue(saved);
                ui::seam().message(e.message(), ui::Seam::Icon::Error);
            }
        }
    }
    // Judged on the field as it stands after every branch, so a number that was put back passes
    // whenever its "-" is in place.
    return HyphenInPlace(labNo.asString());
}

// ---- sets -----------------------------------------------------------------------------------------

void TLabNumbering::ReserveSet(int samples, const QString &customer, const QString &sourceLab)
{
    // Numbers already waiting in the queue count as taken, so two sets never reserve the same
    // number.
    QStringList queued;
    for (const QString &entry : std::as_const(NextLab))
        if (const auto e = ParseSetEntry(entry)) queued << e->labNo;
    // Starts at 1 because the current lab is the first sample; a count of 1 or less reserves
    // nothing.
    for (int n = 1; n < samples; ++n) {
        QString number;
        for (int i = 0; i < MaxTries && number.isEmpty(); ++i) {
            const QString candidate = BuildLabNo2(workingDate());
            // The counters gave nothing (and BuildLabNo2 said why); numbers reserved so far stay
            // in the queue.
            if (candidate.isEmpty()) return;
            if (!queued.contains(candidate) && !LabInUse(candidate)) number = candidate;
        }
        if (number.isEmpty()) {
            ui::seam().message(QStringLiteral("No free lab number was found in %1 tries; %2 of the set's numbers "
                                              "were reserved.")
                                   .arg(MaxTries)
                                   .arg(n - 1),
                               ui::Seam::Icon::Warning);
            return;
        }
        queued << number;
        NextLab << QStringLiteral("SET,") + number + QLatin1Char(',') + customer + QLatin1Char(',') + sourceLab;
    }
}

std::optional<TLabNumbering::SetEntry> TLabNumbering::ParseSetEntry(const QString &entry)
{
    // The check is case-sensitive. Missing fields come back empty through QStringList::value, so
    // "SET,20260105-0008" gives an empty customer and source lab.
    if (!entry.startsWith(QLatin1String("SET"))) return std::nullopt;
    const QStringList parts = entry.split(QLatin1Char(','));
    SetEntry e;
    e.labNo = parts.value(1);
    e.customer = parts.value(2);
    e.sourceLab = parts.value(3);
    return e;
}
