/*
 * Implements the two-decimal fixed-point number: conversion from whole units, doubles and typed
 * text, shortest text output, and checked addition and subtraction. Each path that could leave the
 * int64 range checks with the compiler's overflow builtins. Arithmetic and fromUnits then throw
 * std::overflow_error, while fromDouble and parse return nullopt.
 */
#include "platform/data/Hundredths.h"

#include <cmath>
#include <stdexcept>

namespace data {

namespace {

[[noreturn]] void throwOverflow()
{
    throw std::overflow_error("Hundredths: number out of range");
}

}  // namespace

Hundredths Hundredths::fromUnits(qint64 whole)
{
    qint64 r;
    if (__builtin_mul_overflow(whole, Scale, &r)) throwOverflow();
    return fromRaw(r);
}

std::optional<Hundredths> Hundredths::fromDouble(double value)
{
    // NaN and infinities are refused before scaling. In the range check that follows, 2^63 itself
    // is refused while -2^63 is accepted, matching the qint64 range.
    if (!std::isfinite(value)) return std::nullopt;
    const double scaled = std::round(value * double(Scale));  // half away from zero
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (scaled >= 9223372036854775808.0 || scaled < -9223372036854775808.0) return std::nullopt;
    return fromRaw(qint64(scaled));
}

std::optional<Hundredths> Hundredths::parse(const QString &text)
{
    QStringView s = QStringView(text).trimmed();
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    const qsizetype point = s.indexOf(u'.');
    const QStringView whole = point < 0 ? s : s.left(point);
    const QStringView fraction = point < 0 ? QStringView() : s.mid(point + 1);
    // A lone sign or a lone point leaves both parts empty and is refused, while "5." and ".5"
    // pass. Three or more decimals are refused rather than rounded.
    if ((whole.isEmpty() && fraction.isEmpty()) || fraction.size() > 2) return std::nullopt;
    qint64 raw = 0;
    for (QChar c : whole) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (__builtin_mul_overflow(raw, qint64(10), &raw) || __builtin_add_overflow(raw, qint64(c.unicode() - u'0'), &raw))
            return std::nullopt;
    }
    qint64 frac = 0;
    for (QChar c : fraction) {
        if (c < u'0' || c > u'9') return std::nullopt;
        frac = frac * 10 + (c.unicode() - u'0');
    }
    // A single decimal counts tenths: "0.5" gives frac 5, which becomes 50 hundredths.
    if (fraction.size() == 1) frac *= 10;
    // Whole part times Scale plus the fraction: "10.01" gives 10 × 100 + 1 = 1001.
    if (__builtin_mul_overflow(raw, Scale, &raw) || __builtin_add_overflow(raw, frac, &raw)) return std::nullopt;
    return fromRaw(negative ? -raw : raw);
}

QString Hundredths::toString() const
{
    // The magnitude is taken in unsigned arithmetic, so the most negative raw value does not
    // overflow.
    const quint64 mag = raw_ < 0 ? quint64(0) - quint64(raw_) : quint64(raw_);
    QString out = QString::number(mag / quint64(Scale));
    const quint64 frac = mag % quint64(Scale);
    if (frac != 0) {
        // The fraction is padded to two digits and a trailing zero dropped: raw 1050 gives
        // "10.50", then "10.5", while 1001 stays "10.01".
        out += u'.' + QStringLiteral("%1").arg(frac, 2, 10, QLatin1Char('0'));
        if (out.endsWith(u'0')) out.chop(1);
    }
    return raw_ < 0 ? u'-' + out : out;
}

Hundredths Hundredths::operator+(Hundredths other) const
{
    qint64 r;
    if (__builtin_add_overflow(raw_, other.raw_, &r)) throwOverflow();
    return fromRaw(r);
}

Hundredths Hundredths::operator-(Hundredths other) const
{
    qint64 r;
    if (__builtin_sub_overflow(raw_, other.raw_, &r)) throwOverflow();
    return fromRaw(r);
}

QDebug operator<<(QDebug debug, Hundredths h)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "Hundredths(" << h.toString() << ')';
    return debug;
}

}  // namespace data
