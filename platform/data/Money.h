#pragma once
// Money: a fixed-point amount in ten-thousandths (four decimals), the width of
// the currency columns. No floating point anywhere on the path: typed text,
// arithmetic, rounding and display all work on the integer.
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace data {

class Exact;

class Money {
public:
    static constexpr qint64 Scale = 10000;   // raw units per whole unit

    constexpr Money() = default;
    static constexpr Money fromRaw(qint64 raw) { Money m; m.raw_ = raw; return m; }
    static Money fromUnits(qint64 whole);     // throws std::overflow_error

    // What an operator is told of an amount beyond the range: the text of the
    // std::overflow_error that checked arithmetic throws, and of the errors of
    // a stored or summed amount that does not fit.
    static QString outOfRangeText();

    constexpr qint64 raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }

    // Typed text: "12", "12.5", "-12.3456", "+3", ".5", "1,234.50", "$1,234.50",
    // "-$5", "(12.00)" (negative); blanks around the whole text. Refused (nullopt):
    // more than four decimals, misplaced group separators, anything else that is
    // not a plain amount, and amounts beyond the range.
    static std::optional<Money> parse(const QString &text);

    // Display with a number pattern of the original runtime:
    //   '0' digit, always shown; '#' digit, shown when significant;
    //   '.' the decimal point (the first one; later ones are ignored);
    //   ',' anywhere: group the whole part by thousands;
    //   'text' or "text" literal; any other character literal;
    //   up to three sections "positive;negative;zero". The negative section
    //   shows the magnitude (it carries its own sign or brackets); an absent or
    //   empty section falls back to the first, with "-" in front for negatives.
    //   A value that rounds to zero at the shown decimals counts as zero.
    // Rounds half away from zero to the decimals shown. An empty pattern gives
    // the plain amount without trailing zeros ("12.5", "-3").
    // Exponent notation is not supported ("E+" is literal text).
    QString format(const QString &pattern = QStringLiteral("0.00")) const;
    QString toString() const { return format(); }

    // Arithmetic is checked: a result outside the range throws std::overflow_error.
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money operator-() const;
    Money operator*(qint64 factor) const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }

    // this × numerator / denominator at four decimals, half away from zero.
    // Throws std::domain_error for a zero denominator.
    Money scaled(qint64 numerator, qint64 denominator) const;
    // this × rate, the rate being an amount itself (1.5 % = 0.015), four decimals,
    // half away from zero.
    Money mulRate(Money rate) const { return scaled(rate.raw_, Scale); }
    // Rounded half away from zero to the given number of decimals (below 0
    // counts as 0; 4 or more leaves the amount as it is).
    Money roundedTo(int decimals) const;

    // Exact products and quotients, for a result that is rounded once at the
    // end (Exact::rounded) rather than at four decimals on the way.
    Exact times(Money factor) const;
    Exact times(qint64 numerator, qint64 denominator) const;
    Exact dividedBy(Money divisor) const;

    friend constexpr bool operator==(const Money &, const Money &) = default;
    friend constexpr std::strong_ordering operator<=>(const Money &, const Money &) = default;

private:
    qint64 raw_ = 0;
};

inline Money operator*(qint64 factor, Money m) { return m * factor; }

// An amount kept exact through products and quotients: a fraction of two
// 128-bit integers in ten-thousandths, reduced after every step, so that it is
// rounded once, from the exact value, when it becomes Money again.
//   Money due = Money::parse("2.0099")->times(*Money::parse("0.5")).rounded(2);  // 1.00495 -> 1.00
// Arithmetic throws std::overflow_error when a step does not fit, and
// std::domain_error for a division by zero.
class Exact {
public:
    Exact() = default;
    Exact(Money m) : num_(m.raw()) {}  // an amount is exact as it stands

    Exact operator+(const Exact &other) const;
    Exact operator-(const Exact &other) const;
    Exact operator-() const;
    Exact operator*(const Exact &other) const;  // amount × amount (a rate is an amount: 1.5 % = 0.015)
    Exact operator/(const Exact &other) const;  // amount ÷ amount
    Exact operator*(qint64 factor) const;
    Exact operator/(qint64 divisor) const;

    // Half away from zero at the given number of decimals, from the exact
    // value (below 0 counts as 0; above 4 as 4, the amount's own scale).
    Money rounded(int decimals = 4) const;

    friend bool operator==(const Exact &a, const Exact &b) { return a.num_ == b.num_ && a.den_ == b.den_; }

private:
    __extension__ typedef __int128 Int128;
    Exact(Int128 num, Int128 den);
    Int128 num_ = 0;  // value = num_ / den_ ten-thousandths
    Int128 den_ = 1;  // always above 0, no factor shared with num_
};

QDebug operator<<(QDebug debug, Money m);

} // namespace data

Q_DECLARE_METATYPE(data::Money)
