/*
 * Converts one dataset column's values between three forms: what the database driver returns
 * (fromDb, fromDbInto), the typed values the dataset stores (normalize, which every setValue
 * passes through), and the program's text (format and the as* getters, which read the current row
 * through Dataset::readValue). Conversions that cannot succeed throw DbError of kind Conversion or
 * TooLong, naming the field and a word for its type. Driver dates come as ISO text and are read by
 * fixed-position digit readers, with a small per-thread cache, before any Qt format parsing is
 * tried.
 */
#include "platform/data/Field.h"

#include "platform/data/Dataset.h"
#include "platform/data/Dates.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <utility>
#include <optional>

namespace data {

namespace {

// The word conversion messages use for a type. Integer and BigInt both read "integer", and any
// type not listed, such as Text, Memo or Blob, reads "text".
QString typeText(ColType t)
{
    switch (t) {
    case ColType::Integer:
    case ColType::BigInt: return QStringLiteral("integer");
    case ColType::Money: return QStringLiteral("currency");
    case ColType::Hundredths: return QStringLiteral("number");
    case ColType::Float: return QStringLiteral("floating point");
    case ColType::Boolean: return QStringLiteral("Boolean");
    case ColType::Date: return QStringLiteral("date");
    case ColType::DateTime: return QStringLiteral("date and time");
    default: return QStringLiteral("text");
    }
}

// Only integer metatypes count. Double and Bool are left out so normalize can handle them in
// branches of their own: a double must be whole, and a Boolean becomes 1 or 0.
bool isNumericVariant(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// The number that n ASCII digits at s[from] write; -1 when one is no digit.
int digitsAt(QStringView s, qsizetype from, int n)
{
    // Reads one digit at a time, so "07" gives 7 and "0x" gives -1. The caller must make sure s
    // has n characters at from.
    int v = 0;
    for (qsizetype i = from; i < from + n; ++i) {
        const char16_t c = s[i].unicode();
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The date of the first ten characters (at least ten), as Qt::ISODate reads them; digits read directly.
QDate isoDateAtStart(const QString &s)
{
    // The fast path needs a year above zero and dashes at 4 and 7; a QDate built from an
    // impossible month or day is invalid. Anything else, year 0000 included, goes to Qt's ISO
    // reader.
    const int y = digitsAt(s, 0, 4), m = digitsAt(s, 5, 2), d = digitsAt(s, 8, 2);
    if (y > 0 && m >= 0 && d >= 0 && s.at(4) == QLatin1Char('-') && s.at(7) == QLatin1Char('-')) return QDate(y, m, d);
    return QDate::fromString(QStringView(s).left(10), Qt::ISODate);
}

// "HH:mm:ss" at s[from], as QTime::fromString reads it with that format; digits read directly.
QTime timeAt(const QString &s, qsizetype from)
{
    // The same scheme with colons at from+2 and from+5; an hour of 25 gives an invalid QTime, not
    // a wrapped one.
    const int h = digitsAt(s, from, 2), m = digitsAt(s, from + 3, 2), sec = digitsAt(s, from + 6, 2);
    if (h >= 0 && m >= 0 && sec >= 0 && s.at(from + 2) == QLatin1Char(':') && s.at(from + 5) == QLatin1Char(':'))
        return QTime(h, m, sec);
    return QTime::fromString(s.mid(from, 8), QStringLiteral("HH:mm:ss"));
}

// The stored form, "yyyy-MM-dd" or "yyyy-MM-dd HH:mm:ss[.zzz]", read without trying formats.
std::optional<QDateTime> makeStoredDateTime(const QString &s)
{
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-')) return std::nullopt;
    const QDate d = isoDateAtStart(s);
    if (!d.isValid()) return std::nullopt;
    if (s.size() == 10) return d.startOfDay();
    // Longer text needs a space or 'T' at 10 and a full seconds field, so "yyyy-MM-dd HH:mm" is
    // refused here and left to the slower readers.
    if (s.size() < 19 || (s.at(10) != QLatin1Char(' ') && s.at(10) != QLatin1Char('T'))) return std::nullopt;
    const QTime t = timeAt(s, 11);
    if (!t.isValid()) return std::nullopt;
    int ms = 0;
    // Up to three characters after the dot are padded on the right, so ".5" reads 500 ms and ".05"
    // reads 50; digits past the third are dropped.
    if (s.size() > 20 && s.at(19) == QLatin1Char('.')) ms = s.mid(20, 3).leftJustified(3, QLatin1Char('0')).toInt();
    return QDateTime(d, t.addMSecs(ms));
}

// The same; a text read a short while ago takes the value made for it then. Making a local date and
// time asks the C library for the zone, which (TZ unset) looks at the zone file every time.
std::optional<QDateTime> parseStoredDateTime(const QString &s)
{
    struct Made {
        QString text;
        QDateTime value;
    };
    // There are thirty-two slots per thread, chosen by hash. A slot remembers only the last text
    // that landed in it, so two texts sharing a slot evict each other.
    thread_local std::array<Made, 32> recent;
    Made &slot = recent[qHash(s) % recent.size()];
    if (!slot.text.isNull() && slot.text == s) return slot.value;
    std::optional<QDateTime> made = makeStoredDateTime(s);
    // Only successful reads are kept; text that fails is parsed again on every call.
    if (made) slot = Made{s, *made};
    return made;
}

std::optional<QDateTime> parseIsoDateTime(const QString &s)
{
    static const char *const formats[] = {"yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
                                          "yyyy-MM-ddTHH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd"};
    for (const char *f : formats) {
        QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid()) return dt;
    }
    // Qt's ISO reader comes last because it also takes a zone suffix. Its result is turned into
    // local time so every success comes back local.
    QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (dt.isValid()) return dt.toLocalTime();
    return std::nullopt;
}

// An amount at the nearest hundredth, half away from zero.
Hundredths hundredthsOf(Money m)
{
    // Division truncates toward zero and the remainder keeps the amount's sign, so the nudge goes
    // away from zero. With a step of 100, raw 1250 becomes 13 and raw -1249 stays -12.
    constexpr qint64 step = Money::Scale / Hundredths::Scale;
    qint64 q = m.raw() / step;
    const qint64 r = m.raw() % step;
    if (2 * (r < 0 ? -r : r) >= step) q += r < 0 ? -1 : 1;
    return Hundredths::fromRaw(q);
}

}  // namespace

std::optional<bool> parseBoolean(const QString &text)
{
    // Trimmed and lower-cased first, so " YES " counts as true.
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("true") || t == QLatin1String("t") || t == QLatin1String("yes") || t == QLatin1String("y"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("f") || t == QLatin1String("no") || t == QLatin1String("n"))
        return false;
    bool ok = false;
    const double number = t.toDouble(&ok);
    if (ok) return number != 0;
    return std::nullopt;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    // An invalid QVariant and a null one count alike, so each equals the other.
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn) return an == bn;
    // Two Money or two Hundredths values compare by their own ==. Every other pairing, mixed ones
    // included, falls to QVariant's ==.
    if (a.metaType() == QMetaType::fromType<Money>() && b.metaType() == QMetaType::fromType<Money>())
        return a.value<Money>() == b.value<Money>();
    if (a.metaType() == QMetaType::fromType<Hundredths>() && b.metaType() == QMetaType::fromType<Hundredths>())
        return a.value<Hundredths>() == b.value<Hundredths>();
    return a == b;
}

bool textIsTrue(const QString &text)
{
    return parseBoolean(text).value_or(false);
}

Field::Field(Dataset *ds, int index, const QString &name, ColType type, int size, FieldKind kind)
    : ds_(ds), index_(index), name_(name), type_(type), size_(size), kind_(kind)
{
}

QVariant Field::value() const
{
    return ds_->readValue(index_);
}

void Field::setValue(const QVariant &v)
{
    // While the dataset is filling calculated fields, a read-only field may be written and
    // onChange stays quiet.
    if (readOnly && ds_->state() != DsState::CalcFields)
        throw DbError(ErrorKind::Other, QStringLiteral("Field '%1' cannot be modified").arg(messageName()));
    // normalize runs before the write, so a conversion error leaves the stored value untouched.
    ds_->writeValue(index_, normalize(v));
    if (onChange && ds_->state() != DsState::CalcFields) onChange(*this);
}

QVariant Field::oldValue() const
{
    return ds_->oldValueOf(index_);
}

bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QVariant Field::normalize(const QVariant &v) const
{
    // Null or invalid input becomes an invalid QVariant for every type, before any conversion.
    if (!v.isValid() || v.isNull()) return QVariant();
    // The value as text, made only where a branch reads it (a number read into a number field needs none).
    std::optional<QString> text;
    // Money and Hundredths give their own text and dates the program's format, so the text
    // branches and error messages see program text, not QVariant's.
    const auto asText = [&]() -> const QString & {
        if (!text)
            text = v.metaType() == QMetaType::fromType<Money>()        ? v.value<Money>().toString()
                   : v.metaType() == QMetaType::fromType<Hundredths>() ? v.value<Hundredths>().toString()
                   : v.metaType().id() == QMetaType::QDate             ? formatDate(v.toDate())
                   : v.metaType().id() == QMetaType::QDateTime         ? formatDateTime(v.toDateTime())
                                                                       : v.toString();
        return *text;
    };
    auto conversionError = [&]() {
        return DbError(ErrorKind::Conversion,
                       QStringLiteral("'%1' is not a valid %2 value for field '%3'").arg(asText(), typeText(type_), messageName()));
    };
    switch (type_) {
    case ColType::Text:
    case ColType::Memo: {
        // Characters as both engines count them: code points, not UTF-16 units.
        QString s = asText();
        // Only text longer than size_ in UTF-16 units can exceed it in code points, so the count
        // runs only then; a surrogate pair counts as one character. With size_ 3, letter, pair,
        // letter, letter is five units. The loop stops at end 4, so the text throws TooLong or,
        // with truncate, keeps its first three characters.
        if (size_ > 0 && s.size() > size_) {
            qsizetype end = 0;
            int count = 0;
            while (end < s.size() && count < size_) {
                end += s.at(end).isHighSurrogate() && end + 1 < s.size() && s.at(end + 1).isLowSurrogate() ? 2 : 1;
                ++count;
            }
            if (end < s.size()) {
                if (!truncate)
                    throw DbError(ErrorKind::TooLong, QStringLiteral("The value for field '%1' is longer than %2 characters")
                                                          .arg(messageName())
                                                          .arg(size_));
                s.truncate(end);
            }
        }
        return s;
    }
    case ColType::Integer:
    case ColType::BigInt: {
        qint64 n = 0;
        // Integer variants are taken as they are and Bool as 1 or 0. A double is taken only when
        // whole: 3.0 gives 3 and 3.5 throws. Text is trimmed, blank text becomes null, and
        // anything toLongLong refuses throws.
        if (isNumericVariant(v)) {
            n = v.toLongLong();
        } else if (v.metaType().id() == QMetaType::Bool) {
            n = v.toBool() ? 1 : 0;
        } else if (v.metaType().id() == QMetaType::Double) {
            const double d = v.toDouble();
            if (d != double(qint64(d))) throw conversionError();
            n = qint64(d);
        } else {
            const QString s = asText().trimmed();
            if (s.isEmpty()) return QVariant();
            bool ok = false;
            n = s.toLongLong(&ok);
            if (!ok) throw conversionError();
        }
        if (type_ == ColType::Integer) {
            // Integer keeps the int range: 3000000000 throws here but is stored as it is for
            // BigInt.
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) throw conversionError();
            return QVariant(int(n));
        }
        return QVariant(qlonglong(n));
    }
    case ColType::Money: {
        if (v.metaType() == QMetaType::fromType<Money>()) return v;
        // An integer counts whole units, not raw ones, and a double is refused outright. Other
        // values go through their text and Money::parse, blank text meaning null.
        if (isNumericVariant(v)) return QVariant::fromValue(Money::fromUnits(v.toLongLong()));
        if (v.metaType().id() == QMetaType::Double) throw conversionError();
        if (asText().trimmed().isEmpty()) return QVariant();
        const auto m = Money::parse(asText());
        if (!m) throw conversionError();
        return QVariant::fromValue(*m);
    }
    case ColType::Hundredths: {
        if (v.metaType() == QMetaType::fromType<Hundredths>()) return v;
        std::optional<Hundredths> h;
        if (isNumericVariant(v)) {
            qint64 raw;
            // Whole units are scaled to raw hundredths. On overflow h stays empty, and the
            // conversion error below is thrown.
            if (!__builtin_mul_overflow(v.toLongLong(), Hundredths::Scale, &raw)) h = Hundredths::fromRaw(raw);
        } else if (v.metaType().id() == QMetaType::Double) {
            h = Hundredths::fromDouble(v.toDouble());
        } else if (v.metaType() == QMetaType::fromType<Money>()) {
            h = hundredthsOf(v.value<Money>());
        } else {
            if (asText().trimmed().isEmpty()) return QVariant();
            h = Hundredths::parse(asText());
        }
        if (!h) throw conversionError();
        return QVariant::fromValue(*h);
    }
    case ColType::Float: {
        // Doubles and integers go straight through. Text is read with '.' as the decimal point
        // whatever the system locale, and blank text is null.
        if (v.metaType().id() == QMetaType::Double || isNumericVariant(v)) return QVariant(v.toDouble());
        if (v.metaType() == QMetaType::fromType<Hundredths>()) return QVariant(v.value<Hundredths>().toDouble());
        const QString s = asText().trimmed();
        if (s.isEmpty()) return QVariant();
        bool ok = false;
        const double d = QLocale::c().toDouble(s, &ok);
        if (!ok) throw conversionError();
        return QVariant(d);
    }
    case ColType::Boolean: {
        if (v.metaType().id() == QMetaType::Bool) return v;
        // Any non-zero integer is true. A double has no branch of its own, so it goes through its
        // text and parseBoolean, and 0.5 reads as true.
        if (isNumericVariant(v)) return QVariant(v.toLongLong() != 0);
        if (asText().trimmed().isEmpty()) return QVariant();
        const auto b = parseBoolean(asText());
        if (!b) throw conversionError();
        return QVariant(*b);
    }
    case ColType::Date: {
        if (v.metaType().id() == QMetaType::QDate) return v;
        if (v.metaType().id() == QMetaType::QDateTime) return QVariant(v.toDateTime().date());
        const QString s = asText().trimmed();
        if (s.isEmpty()) return QVariant();
        // Readers are tried in a fixed order and the first that accepts wins: parseDate,
        // parseDateTime, ISO text, then the typed readers. Any time part is dropped.
        if (auto d = parseDate(s)) return QVariant(*d);
        if (auto dt = parseDateTime(s)) return QVariant(dt->date());
        if (auto dt = parseIsoDateTime(s)) return QVariant(dt->date());
        if (auto d = parseTypedDate(s)) return QVariant(*d);
        if (auto dt = parseTypedDateTime(s)) return QVariant(dt->date());
        throw conversionError();
    }
    case ColType::DateTime: {
        if (v.metaType().id() == QMetaType::QDateTime) return v;
        if (v.metaType().id() == QMetaType::QDate) return QVariant(v.toDate().startOfDay());
        const QString s = asText().trimmed();
        if (s.isEmpty()) return QVariant();
        if (auto dt = parseDateTime(s)) return QVariant(*dt);
        if (auto dt = parseIsoDateTime(s)) return QVariant(*dt);
        if (auto dt = parseTypedDateTime(s)) return QVariant(*dt);
        throw conversionError();
    }
    case ColType::Blob:
        return QVariant(v.toByteArray());
    }
    return v;
}

QVariant Field::fromDb(QVariant &&v) const
{
    QVariant out;
    fromDbInto(out, std::move(v));
    return out;
}

void Field::fromDbInto(QVariant &out, QVariant &&v) const
{
    // A null clears out only when out holds something, which spares an assignment. A driver string
    // for a text field is swapped in without a copy, leaving out's old contents in v. Anything
    // else goes through the const fromDb.
    if (!v.isValid() || v.isNull()) {
        if (out.isValid()) out = QVariant();
    } else if ((type_ == ColType::Text || type_ == ColType::Memo) && v.metaType().id() == QMetaType::QString) {
        out.swap(v);
    } else {
        out = fromDb(std::as_const(v));
    }
}

QVariant Field::fromDb(const QVariant &v) const
{
    if (!v.isValid() || v.isNull()) return QVariant();
    switch (type_) {
    case ColType::Money: {
        // The driver's number is Money's raw scaled value, not whole units as in normalize.
        if (v.metaType() == QMetaType::fromType<Money>()) return v;
        // A sum the server makes wider than the column (PostgreSQL's numeric,
        // read as text or as a double) is refused when it does not fit.
        const auto outOfRange = [] { return DbError(ErrorKind::Conversion, Money::outOfRangeText()); };
        // Text holding an integer is taken as raw. Text that reads as a double of magnitude 2^63
        // or more, beyond qint64, is refused.
        if (v.metaType().id() == QMetaType::QString) {
            bool ok = false;
            const qint64 raw = v.toString().toLongLong(&ok);
            if (ok) return QVariant::fromValue(Money::fromRaw(raw));
            const double d = v.toString().toDouble(&ok);
            if (ok && std::abs(d) >= 9.2233720368547758e18) throw outOfRange();
        }
        if (v.metaType().id() == QMetaType::Double) {
            const double d = v.toDouble();
            // A double must be finite and inside qint64. llround then takes it to the nearest raw
            // unit, halves going away from zero.
            if (!std::isfinite(d) || std::abs(d) >= 9.2233720368547758e18) throw outOfRange();
            return QVariant::fromValue(Money::fromRaw(qint64(std::llround(d))));
        }
        return QVariant::fromValue(Money::fromRaw(v.toLongLong()));
    }
    case ColType::Hundredths:
        if (v.metaType() == QMetaType::fromType<Hundredths>()) return v;
        if (v.metaType().id() == QMetaType::QString) {
            bool ok = false;
            const qint64 raw = v.toString().toLongLong(&ok);
            if (ok) return QVariant::fromValue(Hundredths::fromRaw(raw));
        }
        return QVariant::fromValue(Hundredths::fromRaw(v.toLongLong()));
    case ColType::Text:
    case ColType::Memo:
        if (v.metaType().id() == QMetaType::QString) return v;
        return QVariant(v.toString());
    case ColType::Date:
    case ColType::DateTime:
        if (v.metaType().id() == QMetaType::QString) {
            const QString s = v.toString();
            // A Date field takes the first ten characters as an ISO date, so any time after them
            // is ignored.
            if (type_ == ColType::Date && s.size() >= 10) {
                const QDate d = isoDateAtStart(s);
                if (d.isValid()) return QVariant(d);
            }
            auto dt = parseStoredDateTime(s);
            if (!dt) dt = parseIsoDateTime(s);
            // Text that no reader accepts becomes null instead of throwing, unlike in normalize.
            if (!dt) return QVariant();
            return type_ == ColType::Date ? QVariant(dt->date()) : QVariant(*dt);
        }
        // Values that are not text go through normalize, which may throw.
        return normalize(v);
    default:
        return normalize(v);
    }
}

QString Field::format(const QVariant &v, bool display) const
{
    if (!v.isValid() || v.isNull()) return QString();
    switch (type_) {
    case ColType::Money: {
        const Money m = v.value<Money>();
        // displayFormat applies only to display text; asString always gets the plain form.
        return display && !displayFormat.isEmpty() ? m.format(displayFormat) : m.toString();
    }
    case ColType::Hundredths:
        return v.value<Hundredths>().toString();
    case ColType::Boolean:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case ColType::Date:
        return display && !displayFormat.isEmpty() ? formatLegacy(displayFormat, v.toDate().startOfDay())
                                                   : formatDate(v.toDate());
    case ColType::DateTime:
        return display && !displayFormat.isEmpty() ? formatLegacy(displayFormat, v.toDateTime())
                                                   : formatDateTime(v.toDateTime());
    case ColType::Float:
        // Fifteen significant digits: 0.1 gives "0.1" and 1e20 gives "1e+20".
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString Field::asString() const
{
    return format(value(), false);
}

QString Field::displayText() const
{
    return format(value(), true);
}

void Field::setAsString(const QString &text)
{
    // A set onSetText replaces storeText, so nothing is stored unless the handler stores it.
    if (onSetText) {
        onSetText(*this, text);
        return;
    }
    storeText(text);
}

void Field::storeText(const QString &text)
{
    // Text fields keep the text exactly, blanks included. For other types, blank text means null
    // and any other text is handed untrimmed to normalize, which trims it.
    setValue(type_ == ColType::Text || type_ == ColType::Memo ? QVariant(text)
             : text.trimmed().isEmpty()                       ? QVariant()
                                                              : QVariant(text));
}

int Field::asInteger() const
{
    const QVariant v = value();
    // Money and Hundredths lose their fraction by integer division toward zero, so an amount of
    // -2.75 gives -2. Text is trimmed and read by toInt, and unreadable text gives 0.
    if (type_ == ColType::Money) return int(v.value<Money>().raw() / Money::Scale);
    if (type_ == ColType::Hundredths) return int(v.value<Hundredths>().raw() / Hundredths::Scale);
    if (type_ == ColType::Text || type_ == ColType::Memo) return v.toString().trimmed().toInt();
    return v.toInt();
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (type_ == ColType::Money) return v.value<Money>().raw() / Money::Scale;
    if (type_ == ColType::Hundredths) return v.value<Hundredths>().raw() / Hundredths::Scale;
    if (type_ == ColType::Text || type_ == ColType::Memo) return v.toString().trimmed().toLongLong();
    return v.toLongLong();
}

double Field::asFloat() const
{
    const QVariant v = value();
    // Text is read with '.' as the decimal point; unreadable text gives 0.
    if (type_ == ColType::Text || type_ == ColType::Memo) return QLocale::c().toDouble(v.toString().trimmed());
    if (type_ == ColType::Hundredths) return v.value<Hundredths>().toDouble();
    return v.toDouble();
}

bool Field::asBoolean() const
{
    const QVariant v = value();
    // Null is false for every type. Types other than Boolean and text are true when their integer
    // conversion is non-zero.
    if (v.isNull()) return false;
    if (type_ == ColType::Boolean) return v.toBool();
    if (type_ == ColType::Text || type_ == ColType::Memo) return textIsTrue(v.toString());
    return v.toLongLong() != 0;
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (type_ == ColType::Date) return v.toDate();
    if (type_ == ColType::DateTime) return v.toDateTime().date();
    // Text is read by parseDate alone. Unreadable text and any other type give an invalid date.
    if (type_ == ColType::Text || type_ == ColType::Memo) return parseDate(v.toString()).value_or(QDate());
    return QDate();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (type_ == ColType::DateTime) return v.toDateTime();
    if (type_ == ColType::Date) return v.toDate().startOfDay();
    if (type_ == ColType::Text || type_ == ColType::Memo) return parseDateTime(v.toString()).value_or(QDateTime());
    return QDateTime();
}

Money Field::asMoney() const
{
    const QVariant v = value();
    if (v.isNull()) return Money();
    if (type_ == ColType::Money) return v.value<Money>();
    // Hundredths are scaled up exactly to Money's raw units, and integers count whole units. Any
    // other type is read from its text, giving a default Money when unreadable.
    if (type_ == ColType::Hundredths) return Money::fromRaw(v.value<Hundredths>().raw() * (Money::Scale / Hundredths::Scale));
    if (type_ == ColType::Integer || type_ == ColType::BigInt) return Money::fromUnits(v.toLongLong());
    return Money::parse(v.toString()).value_or(Money());
}

Hundredths Field::asHundredths() const
{
    const QVariant v = value();
    if (v.isNull()) return Hundredths();
    switch (type_) {
    case ColType::Hundredths: return v.value<Hundredths>();
    case ColType::Integer:
    case ColType::BigInt: return Hundredths::fromUnits(v.toLongLong());
    case ColType::Money: return hundredthsOf(v.value<Money>());
    case ColType::Text:
    case ColType::Memo: return Hundredths::parse(v.toString()).value_or(Hundredths());
    // Other types are read as a double, giving a default Hundredths when fromDouble fails.
    default: return Hundredths::fromDouble(v.toDouble()).value_or(Hundredths());
    }
}

}  // namespace data
