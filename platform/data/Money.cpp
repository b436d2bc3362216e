/*
 * Implements money as a qint64 count of ten-thousandths: parsing of typed amounts, formatting by
 * pattern, and checked arithmetic. format splits a pattern into positive, negative and zero
 * sections and scans the chosen one into a Layout. It then rounds the magnitude with
 * roundMagnitude and places the digits with applyLayout. Exact keeps a reduced 128-bit fraction of
 * ten-thousandths, so products, quotients and ratios stay lossless until rounded once to Money.
 * Overflow raises std::overflow_error with the out-of-range text, and a zero divisor raises
 * std::domain_error.
 */
#include "platform/data/Money.h"

#include <limits>
#include <stdexcept>
#include <vector>

namespace data {

QString Money::outOfRangeText()
{
    return QStringLiteral("The amount is out of range: an amount must lie between -922,337,203,685,477.58 and "
                          "922,337,203,685,477.58.");
}

namespace {

__extension__ typedef __int128 Int128;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();

[[noreturn]] void throwOverflow()
{
    throw std::overflow_error(Money::outOfRangeText().toStdString());
}

// Called here only with 0 to 4, so the product never exceeds 10000.
constexpr quint64 pow10(int n)
{
    quint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// Unsigned negation, so the most negative raw value gives its magnitude without overflow.
quint64 magnitude(qint64 raw)
{
    return raw < 0 ? quint64(0) - quint64(raw) : quint64(raw);
}

// A magnitude in ten-thousandths rounded half away from zero to `decimals`:
// the whole part and exactly `decimals` fraction digits.
struct Rounded {
    quint64 whole = 0;
    QString fraction;
    bool isZero() const
    {
        if (whole != 0)
            return false;
        for (QChar c : fraction)
            if (c != u'0')
                return false;
        return true;
    }
};

// With four or more decimals nothing is rounded: the four stored digits are padded with zeros.
// Otherwise the quotient by 10^(4−decimals) goes up when the remainder is at least half. Example:
// mag 123456 (12.3456) at 2 decimals gives div 100, q 1234, remainder 56, so q becomes 1235, whole
// 12 and fraction "35".
Rounded roundMagnitude(quint64 mag, int decimals)
{
    Rounded r;
    if (decimals >= 4) {
        r.whole = mag / Money::Scale;
        r.fraction = QStringLiteral("%1").arg(mag % Money::Scale, 4, 10, QLatin1Char('0'));
        r.fraction += QString(decimals - 4, QLatin1Char('0'));
        return r;
    }
    const quint64 div = pow10(4 - decimals);
    quint64 q = mag / div;
    if ((mag % div) * 2 >= div)
        ++q;   // mag <= 2^63, so no wrap
    const quint64 unit = pow10(decimals);
    r.whole = q / unit;
    if (decimals > 0)
        r.fraction = QStringLiteral("%1").arg(q % unit, decimals, 10, QLatin1Char('0'));
    return r;
}

// One section of a number pattern, scanned.
struct Layout {
    enum class Kind { Literal, IntDigit, Point, DecDigit };
    struct Token {
        Kind kind;
        QString text;   // for literals
    };
    std::vector<Token> tokens;
    bool grouping = false;
    int intCount = 0;   // digit placeholders before the point
    int minInt = 0;     // whole digits always shown (from the first '0' on)
    int decCount = 0;   // digit placeholders after the point
    int minDec = 0;     // fraction digits always shown (up to the last '0')
};

// Quoted text, up to the matching quote or the end, becomes a literal. '0' and '#' are digit
// places, the first '.' is the point, and ',' anywhere only switches grouping on. minInt counts
// the places from the first '0' to the point: "#,##0" gives intCount 4 and minInt 1. minDec is the
// position of the last '0' after the point: "0.0#" gives decCount 2 and minDec 1.
Layout scanSection(QStringView sec)
{
    Layout l;
    bool pointSeen = false;
    int firstIntZero = -1;
    for (qsizetype i = 0; i < sec.size(); ++i) {
        const QChar c = sec[i];
        if (c == u'\'' || c == u'"') {
            qsizetype end = sec.indexOf(c, i + 1);
            if (end < 0)
                end = sec.size();
            l.tokens.push_back({Layout::Kind::Literal, sec.mid(i + 1, end - i - 1).toString()});
            i = end;
        } else if (c == u'0' || c == u'#') {
            if (!pointSeen) {
                if (c == u'0' && firstIntZero < 0)
                    firstIntZero = l.intCount;
                ++l.intCount;
                l.tokens.push_back({Layout::Kind::IntDigit, {}});
            } else {
                ++l.decCount;
                if (c == u'0')
                    l.minDec = l.decCount;
                l.tokens.push_back({Layout::Kind::DecDigit, {}});
            }
        } else if (c == u'.') {
            if (!pointSeen) {
                pointSeen = true;
                l.tokens.push_back({Layout::Kind::Point, {}});
            }
        } else if (c == u',') {
            l.grouping = true;
        } else {
            l.tokens.push_back({Layout::Kind::Literal, QString(c)});
        }
    }
    l.minInt = firstIntZero < 0 ? 0 : l.intCount - firstIntZero;
    return l;
}

// The first integer place also takes every leading digit the pattern has no room for. Example:
// "#,##0.00" with mag 12345678 (1234.5678) rounds to whole 1234 and fraction "57". The four places
// each take one digit, grouping adds ',' where three digits remain, and the result is "1,234.57".
// A zero whole part shows digits only as far as minInt asks for zeros.
QString applyLayout(const Layout &l, quint64 mag, bool minus)
{
    const Rounded r = roundMagnitude(mag, l.decCount);
    QString whole = r.whole == 0 ? QString() : QString::number(r.whole);
    if (whole.size() < l.minInt)
        whole.prepend(QString(l.minInt - whole.size(), QLatin1Char('0')));
    int shown = l.decCount;
    while (shown > l.minDec && r.fraction[shown - 1] == u'0')
        --shown;

    QString out;
    if (minus)
        out += u'-';
    const qsizetype n = whole.size();
    auto emitWhole = [&](qsizetype from, qsizetype to) {
        for (qsizetype k = from; k < to; ++k) {
            out += whole[k];
            const qsizetype rest = n - 1 - k;
            if (l.grouping && rest > 0 && rest % 3 == 0)
                out += u',';
        }
    };
    int intIndex = 0;
    int decIndex = 0;
    for (const Layout::Token &t : l.tokens) {
        switch (t.kind) {
        case Layout::Kind::Literal:
            out += t.text;
            break;
        case Layout::Kind::IntDigit: {
            // Placeholder for the digit at this position from the right; the
            // first placeholder also takes every digit the pattern has no room for.
            const qsizetype pos = l.intCount - 1 - intIndex;
            if (intIndex == 0)
                emitWhole(0, qMax<qsizetype>(0, n - pos));
            else if (pos < n)
                emitWhole(n - 1 - pos, n - pos);
            ++intIndex;
            break;
        }
        case Layout::Kind::Point:
            // With no integer places, the whole part, if any, is written at the point.
            if (l.intCount == 0)
                emitWhole(0, n);
            if (shown > 0)
                out += u'.';
            break;
        case Layout::Kind::DecDigit:
            if (decIndex < shown)
                out += r.fraction[decIndex];
            ++decIndex;
            break;
        }
    }
    return out;
}

// Splits on ';' outside quotes. The result always has at least one section, and an empty piece
// stays as an empty section.
std::vector<QStringView> splitSections(QStringView pattern)
{
    std::vector<QStringView> sections;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            sections.push_back(pattern.mid(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(pattern.mid(start));
    return sections;
}

} // namespace

Money Money::fromUnits(qint64 whole)
{
    qint64 r;
    if (__builtin_mul_overflow(whole, Scale, &r))
        throwOverflow();
    return fromRaw(r);
}

// Accepts a bracketed amount as negative, with no sign allowed inside the brackets. Outside
// brackets one sign may stand before or after an optional '$'. Commas may group the whole part,
// and up to four decimals are allowed.
std::optional<Money> Money::parse(const QString &text)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    bool bracketed = false;
    if (s.size() >= 2 && s.front() == u'(' && s.back() == u')') {
        negative = bracketed = true;
        s = s.mid(1, s.size() - 2);
    }
    bool signSeen = false;
    auto takeSign = [&] {
        if (!bracketed && !signSeen && !s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
            negative = s.front() == u'-';
            signSeen = true;
            s = s.mid(1);
        }
    };
    takeSign();
    if (!s.isEmpty() && s.front() == u'$')
        s = s.mid(1);
    takeSign();

    const qsizetype point = s.indexOf(u'.');
    const QStringView whole = point < 0 ? s : s.left(point);
    const QStringView fraction = point < 0 ? QStringView() : s.mid(point + 1);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    if (fraction.size() > 4)
        return std::nullopt;

    qint64 mag = 0;
    qsizetype groupLength = 0;
    bool grouped = false;
    for (QChar c : whole) {
        if (c == u',') {
            // first group 1-3 digits, every later group exactly 3
            if (groupLength == 0 || groupLength > 3 || (grouped && groupLength != 3))
                return std::nullopt;
            grouped = true;
            groupLength = 0;
            continue;
        }
        if (!isAsciiDigit(c))
            return std::nullopt;
        ++groupLength;
        if (__builtin_mul_overflow(mag, qint64(10), &mag)
            || __builtin_add_overflow(mag, qint64(c.unicode() - u'0'), &mag))
            return std::nullopt;
    }
    // The last group must have exactly three digits too: "1,234" passes, while "12,34" and
    // "1,2345" are refused.
    if (grouped && groupLength != 3)
        return std::nullopt;

    qint64 frac = 0;
    for (QChar c : fraction) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        frac = frac * 10 + (c.unicode() - u'0');
    }
    // The fraction is scaled to four places: ".5" gives 5 × 1000 = 5000 ten-thousandths.
    frac *= qint64(pow10(4 - int(fraction.size())));

    qint64 raw;
    if (__builtin_mul_overflow(mag, Scale, &raw) || __builtin_add_overflow(raw, frac, &raw))
        return std::nullopt;
    return fromRaw(negative ? -raw : raw);
}

// An empty pattern gives the shortest plain text with up to four decimals. Otherwise the zero
// section applies when the amount rounds to zero at the first section's decimals, so raw -40 with
// "0.00" shows "0.00" without a minus. A negative amount uses the second section without a minus
// if there is one, and otherwise the first section with a '-'.
QString Money::format(const QString &pattern) const
{
    const quint64 mag = magnitude(raw_);
    if (pattern.isEmpty()) {
        QString out = QString::number(mag / Scale);
        QString frac = QStringLiteral("%1").arg(mag % Scale, 4, 10, QLatin1Char('0'));
        while (frac.endsWith(u'0'))
            frac.chop(1);
        if (!frac.isEmpty())
            out += u'.' + frac;
        return raw_ < 0 ? u'-' + out : out;
    }

    const std::vector<QStringView> sections = splitSections(pattern);
    const Layout first = scanSection(sections[0]);
    // A section counts only if it is present and non-empty, so "0.00;;" uses the first section for
    // every case.
    auto usable = [&](size_t i) { return sections.size() > i && !sections[i].isEmpty(); };

    if (roundMagnitude(mag, first.decCount).isZero()) {
        if (usable(2))
            return applyLayout(scanSection(sections[2]), 0, false);
        return applyLayout(first, 0, false);
    }
    if (raw_ < 0) {
        if (usable(1))
            return applyLayout(scanSection(sections[1]), mag, false);
        return applyLayout(first, mag, true);
    }
    return applyLayout(first, mag, false);
}

Money Money::operator+(Money other) const
{
    qint64 r;
    if (__builtin_add_overflow(raw_, other.raw_, &r))
        throwOverflow();
    return fromRaw(r);
}

Money Money::operator-(Money other) const
{
    qint64 r;
    if (__builtin_sub_overflow(raw_, other.raw_, &r))
        throwOverflow();
    return fromRaw(r);
}

Money Money::operator-() const
{
    if (raw_ == std::numeric_limits<qint64>::min())
        throwOverflow();
    return fromRaw(-raw_);
}

Money Money::operator*(qint64 factor) const
{
    qint64 r;
    if (__builtin_mul_overflow(raw_, factor, &r))
        throwOverflow();
    return fromRaw(r);
}

// Multiplies in 128 bits so raw × numerator cannot overflow, then rounds half away from zero.
// Example: raw 20000 × 1 / 3 gives q 6666 and remainder 2; since 2 × 2 ≥ 3, q becomes 6667.
Money Money::scaled(qint64 numerator, qint64 denominator) const
{
    if (denominator == 0)
        throw std::domain_error("Money: division by zero");
    const Int128 p = Int128(raw_) * numerator;
    Int128 q = p / denominator;
    const Int128 rem = p % denominator;
    const Int128 absRem = rem < 0 ? -rem : rem;
    const Int128 absDen = denominator < 0 ? -Int128(denominator) : Int128(denominator);
    if (absRem * 2 >= absDen)
        q += ((p < 0) != (denominator < 0)) ? -1 : 1;
    if (q > kMax || q < std::numeric_limits<qint64>::min())
        throwOverflow();
    return fromRaw(qint64(q));
}

// Negative decimals count as 0. Example: raw 12350 (1.235) at 2 decimals gives div 100, q 123 and
// remainder 50; since 50 × 2 ≥ 100, q becomes 124 and the result is raw 12400.
Money Money::roundedTo(int decimals) const
{
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    const qint64 div = qint64(pow10(4 - decimals));
    qint64 q = raw_ / div;
    const qint64 rem = raw_ % div;
    if ((rem < 0 ? -rem : rem) * 2 >= div)
        q += raw_ < 0 ? -1 : 1;
    qint64 r;
    if (__builtin_mul_overflow(q, div, &r))
        throwOverflow();
    return fromRaw(r);
}

// ---- exact amounts ---------------------------------------------------------------------

namespace {

Int128 abs128(Int128 v)
{
    return v < 0 ? -v : v;
}

// Euclid's algorithm on magnitudes. gcd of 0 and d is |d|, so the constructor reduces zero to 0/1.
Int128 gcd128(Int128 a, Int128 b)
{
    a = abs128(a);
    b = abs128(b);
    while (b != 0) {
        const Int128 t = a % b;
        a = b;
        b = t;
    }
    return a;
}

Int128 mul128(Int128 a, Int128 b)
{
    Int128 r;
    if (__builtin_mul_overflow(a, b, &r)) throwOverflow();
    return r;
}

Int128 add128(Int128 a, Int128 b)
{
    Int128 r;
    if (__builtin_add_overflow(a, b, &r)) throwOverflow();
    return r;
}

}  // namespace

// Keeps den_ positive and the fraction in lowest terms, so equal values always hold the same num_
// and den_.
Exact::Exact(Int128 num, Int128 den)
{
    if (den == 0) throw std::domain_error("Money: division by zero");
    if (den < 0) {
        num = -num;
        den = -den;
    }
    const Int128 g = gcd128(num, den);
    num_ = g > 1 ? num / g : num;
    den_ = g > 1 ? den / g : den;
}

Exact Exact::operator+(const Exact &o) const
{
    // Over the least common denominator, so that sums of amounts stay small.
    const Int128 g = gcd128(den_, o.den_);
    const Int128 a = o.den_ / g, b = den_ / g;
    return Exact(add128(mul128(num_, a), mul128(o.num_, b)), mul128(den_, a));
}

Exact Exact::operator-(const Exact &o) const
{
    return *this + (-o);
}

Exact Exact::operator-() const
{
    return Exact(-num_, den_);
}

Exact Exact::operator*(const Exact &o) const
{
    // (n1/d1) × (n2/d2) ten-thousandths² = n1·n2 / (d1·d2·Scale) ten-thousandths
    const Int128 g1 = gcd128(num_, o.den_), g2 = gcd128(o.num_, den_);
    // Cross-cancelling before multiplying keeps the intermediate products smaller and further from
    // overflow.
    const Int128 n1 = g1 > 1 ? num_ / g1 : num_, d2 = g1 > 1 ? o.den_ / g1 : o.den_;
    const Int128 n2 = g2 > 1 ? o.num_ / g2 : o.num_, d1 = g2 > 1 ? den_ / g2 : den_;
    return Exact(mul128(n1, n2), mul128(mul128(d1, d2), Money::Scale));
}

Exact Exact::operator/(const Exact &o) const
{
    if (o.num_ == 0) throw std::domain_error("Money: division by zero");
    // (n1/d1) ÷ (n2/d2) = n1·d2 / (d1·n2), a plain number; × Scale in ten-thousandths
    const Int128 gn = gcd128(num_, o.num_), gd = gcd128(den_, o.den_);
    const Int128 n1 = gn > 1 ? num_ / gn : num_, n2 = gn > 1 ? o.num_ / gn : o.num_;
    const Int128 d1 = gd > 1 ? den_ / gd : den_, d2 = gd > 1 ? o.den_ / gd : o.den_;
    return Exact(mul128(mul128(n1, d2), Money::Scale), mul128(d1, n2));
}

Exact Exact::operator*(qint64 factor) const
{
    const Int128 g = gcd128(factor, den_);
    return Exact(mul128(num_, g > 1 ? factor / g : factor), g > 1 ? den_ / g : den_);
}

Exact Exact::operator/(qint64 divisor) const
{
    if (divisor == 0) throw std::domain_error("Money: division by zero");
    const Int128 g = gcd128(num_, divisor);
    return Exact(g > 1 ? num_ / g : num_, mul128(den_, g > 1 ? divisor / g : divisor));
}

// Clamps decimals to 0–4. step is the denominator times the ten-thousandths per kept digit, and a
// remainder of at least half rounds away from zero. Example: num 10000, den 3 (0.3333…) at 2
// decimals gives step 300, q 33 and remainder 100; since 100 < 200 there is no rounding up, and
// raw is 3300.
Money Exact::rounded(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    const Int128 unit = Int128(pow10(4 - decimals));  // ten-thousandths per last digit kept
    const Int128 step = mul128(den_, unit);
    Int128 q = num_ / step;
    const Int128 rem = abs128(num_ % step);
    if (rem >= step - rem) q += num_ < 0 ? -1 : 1;
    const Int128 raw = mul128(q, unit);
    if (raw > kMax || raw < std::numeric_limits<qint64>::min()) throwOverflow();
    return Money::fromRaw(qint64(raw));
}

Exact Money::times(Money factor) const
{
    return Exact(*this) * Exact(factor);
}

Exact Money::times(qint64 numerator, qint64 denominator) const
{
    // Multiplies first and divides second, and Exact reduces the fraction after each step.
    return Exact(*this) * numerator / denominator;
}

Exact Money::dividedBy(Money divisor) const
{
    return Exact(*this) / Exact(divisor);
}

QDebug operator<<(QDebug debug, Money m)
{
    QDebugStateSaver saver(debug);
    // The "0.0000" pattern has minDec 4, so debug output always shows all four stored decimals.
    debug.nospace().noquote() << "Money(" << m.format(QStringLiteral("0.0000")) << ')';
    return debug;
}

} // namespace data
