#pragma once
// Hundredths: an exact number with two decimals, held as whole hundredths in
// an int64 (10.01 is 1001). For values that are compared and stepped exactly,
// such as positions; stored in integer columns (HUNDREDTHS in the schema).
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <compare>
#include <optional>

namespace data {

class Hundredths {
public:
    static constexpr qint64 Scale = 100;  // raw units per whole unit

    constexpr Hundredths() = default;
    static constexpr Hundredths fromRaw(qint64 raw) { Hundredths h; h.raw_ = raw; return h; }
    static Hundredths fromUnits(qint64 whole);  // throws std::overflow_error

    // The nearest hundredth, half away from zero (10.004 -> 10, 0.125 -> 0.13);
    // nullopt for NaN, infinities and values beyond the range.
    static std::optional<Hundredths> fromDouble(double value);

    // Typed text: "10", "10.5", "-0.25", "+3", ".5", blanks around the whole
    // text. Refused (nullopt): more than two decimals, anything else that is
    // not a plain number, and numbers beyond the range.
    static std::optional<Hundredths> parse(const QString &text);

    constexpr qint64 raw() const { return raw_; }
    constexpr bool isZero() const { return raw_ == 0; }
    double toDouble() const { return double(raw_) / double(Scale); }

    // The shortest text: "10", "10.5", "10.01", "-0.5".
    QString toString() const;

    // Checked: a result beyond the range throws std::overflow_error.
    Hundredths operator+(Hundredths other) const;
    Hundredths operator-(Hundredths other) const;
    Hundredths &operator+=(Hundredths other) { return *this = *this + other; }

    friend constexpr bool operator==(const Hundredths &, const Hundredths &) = default;
    friend constexpr std::strong_ordering operator<=>(const Hundredths &, const Hundredths &) = default;

private:
    qint64 raw_ = 0;
};

QDebug operator<<(QDebug debug, Hundredths h);

}  // namespace data

Q_DECLARE_METATYPE(data::Hundredths)
