#pragma once
// The pending payments as stored in the work tables PayNew2 and PayNew2s,
// with their transaction numbers: what the payment rules (PaymentRules.h)
// read and the confirmation report (QR_PaymentConfirmation) prints.
#include "platform/data/Money.h"

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <vector>

// A transaction number as whole thousandths: 57.001 is 57001.
struct TPayTransNo {
    qint64 key = 0;
    int batch() const { return int(key / 1000); }
    int count() const { return int(key % 1000); }
    QString text() const;        // "57.001"
    double stored() const;       // the TransNo column's value
    static TPayTransNo fromStored(double value);
    friend bool operator==(const TPayTransNo &, const TPayTransNo &) = default;
};

// One part of a split payment as stored (PayNew2s).
struct TPayPart {
    qint64 rowId = 0;
    QString invoiceNo;
    QString customer;
    QDate date;
    data::Money totalDue, paid, balance;
};

// One pending payment as stored (PayNew2), with its parts when it is a split.
struct TPendingPayment {
    qint64 rowId = 0;
    TPayTransNo transNo;
    QString invoiceNo;  // a whole number, or "SPLIT"
    QString customer;
    QDate date;
    data::Money amountPaid, totalDue, paid, balance;
    QString checkNo;
    std::vector<TPayPart> parts;
    bool isSplit() const { return invoiceNo.compare(QLatin1String("SPLIT"), Qt::CaseInsensitive) == 0; }
};
