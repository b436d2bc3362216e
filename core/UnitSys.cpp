/*
 * Date-entry helpers for date boxes and grid cells. DateEdit expands a typed trailing blank into
 * the next date part. DateExit and ColDateExit fill in a partial date through complete() and keep
 * the result only when readsAsDate accepts it. The clock member supplies now(), and the global
 * frmUnitSys lets static Today() use that same clock; the destructor clears the global when it
 * points at this window.
 */
#include "core/UnitSys.h"

#include "platform/data/Dates.h"
#include "platform/data/Field.h"

#include <QLineEdit>

TfrmUnitSys *frmUnitSys = nullptr;

namespace {

// Keeps the last two digits: 2024 gives "24", 5 gives "05".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

TfrmUnitSys::TfrmUnitSys(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUnitSys"));
    // The system time by default; a replaced clock moves every "now" here.
    clock = [] { return QDateTime::currentDateTime(); };
}

TfrmUnitSys::~TfrmUnitSys()
{
    if (frmUnitSys == this) frmUnitSys = nullptr;
}

QDateTime TfrmUnitSys::now() const
{
    // A cleared clock falls back to the system time, so now() always answers.
    return clock ? clock() : QDateTime::currentDateTime();
}

bool TfrmUnitSys::readsAsDate(const QString &text) const
{
    // Read against today's date, so two-digit years and a month/day alone still count as dates.
    return data::parseTypedDateTime(text, now().date()).has_value();
}

// Two or more "/" kept; one gets "/" and the year; none gets the month before and the year after.
QString TfrmUnitSys::complete(const QString &text, const QDateTime &ref) const
{
    const QString year = QString::number(ref.date().year());
    switch (text.count(QLatin1Char('/'))) {
    // With a reference in March 2024, "15" becomes "03/15/2024" and "3/15" becomes "3/15/2024".
    case 0: return twoDigits(ref.date().month()) + QLatin1Char('/') + text + QLatin1Char('/') + year;
    case 1: return text + QLatin1Char('/') + year;
    default: return text;
    }
}

void TfrmUnitSys::DateEdit(QLineEdit *Edit, const QDateTime &RefDate)
{
    if (!Edit || !Edit->isModified() || Edit->text().isEmpty()) return;
    const QDate ref = (RefDate.isValid() ? RefDate : now()).date();
    const QString t = Edit->text();
    const qsizetype n = t.size();
    // Traces: a lone blank gives "03/" (reference month); "3 " gives "03/"; "03/ " gives "03/"
    // plus the reference day and "/"; "03/7 " gives "03/07/"; "03/07/ " gives "03/07/" plus the
    // two-digit year.
    if (n < 8 && t.endsWith(QLatin1Char(' '))) {
        QString c;
        switch (n) {
        case 1: c = twoDigits(ref.month()) + QLatin1Char('/'); break;
        case 2: c = QLatin1Char('0') + t.left(1) + QLatin1Char('/'); break;
        case 3: c = t.left(2) + QLatin1Char('/'); break;
        case 4: c = t.left(3) + twoDigits(ref.day()) + QLatin1Char('/'); break;
        case 5: c = t.left(3) + QLatin1Char('0') + t.mid(3, 1) + QLatin1Char('/'); break;
        case 6: c = t.left(5) + QLatin1Char('/'); break;
        case 7: c = t.left(6) + twoDigits(ref.year()); break;
        }
        Edit->setText(c);
    }
    // Also runs when nothing was expanded, so the caret always ends at 10 or at the text's end.
    Edit->setCursorPosition(int(qMin<qsizetype>(10, Edit->text().size())));
}

void TfrmUnitSys::DateExit(QLineEdit *Edit, const QDateTime &RefDate)
{
    if (!Edit || Edit->text().isEmpty()) return;
    const QDateTime ref = RefDate.isValid() ? RefDate : now();
    const QString c = complete(Edit->text(), ref);
    if (readsAsDate(c)) {
        if (Edit->text() != c) Edit->setText(c);
    } else {
        // The text is left as typed and the focus returns so the operator can correct it.
        Edit->setFocus();
    }
}

void TfrmUnitSys::ColDateExit(const QString &Text, QString &Result, const QString &datePattern)
{
    const QDateTime current = now();
    QString text = Text;
    // "c" is the short date and time pattern used when the caller gives none.
    if (text.isEmpty())
        text = data::formatLegacy(datePattern.isEmpty() ? QStringLiteral("c") : datePattern, current);

    // The reference is the text itself (a month and day alone: that day of this year).
    const std::optional<QDateTime> ref = data::parseTypedDateTime(text, current.date());
    Result.clear();
    // Result stays empty when the text cannot be read as a date at all.
    if (!ref) return;
    const QString c = complete(text, *ref);
    if (readsAsDate(c)) Result = c;
}

QDate TfrmUnitSys::Today()
{
    // Static, so it can only reach a clock through the global instance.
    return frmUnitSys && frmUnitSys->clock ? frmUnitSys->clock().date() : QDate::currentDate();
}

void TfrmUnitSys::TypedDateText(data::Field &field, const QString &text)
{
    if (text.trimmed().isEmpty()) {
        field.clear();
        return;
    }
    const auto d = data::parseTypedDateTime(text, Today());
    // A Conversion error; the field keeps its former value because setValue is never reached.
    if (!d) throw data::DbError(data::ErrorKind::Conversion, QStringLiteral("'%1' is not a valid date").arg(text));
    field.setValue(d->date());
}
