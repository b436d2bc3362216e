/*
 * Keeps a transaction number as whole thousandths: 57001 prints as "57.001", stores as 57.001 and
 * rounds back.
 */
#include "reporting/templates/PaymentRows.h"

#include <cmath>

QString TPayTransNo::text() const
{
    return QStringLiteral("%1.%2").arg(batch()).arg(count(), 3, 10, QLatin1Char('0'));
}

double TPayTransNo::stored() const { return double(key) / 1000.0; }

TPayTransNo TPayTransNo::fromStored(double value) { return {std::llround(value * 1000.0)}; }
