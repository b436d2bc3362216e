/*
 * Seeds the Tests and testsub tables with a fixed catalogue of twelve tests and eight group
 * memberships. The three group tests have no units, method or limits, and the last two tests are
 * flagged retired. seed inserts every kTests row first, then every kMembers row, binding each
 * field by name. money turns a price text into a Money value, and textOrNull stores an empty text
 * as NULL rather than as an empty string.
 */
#pragma once
// A small catalogue of a water-testing laboratory for the catalogue tests:
// single analytes, three group tests (IOC, NITRATES, LEADCOPPER) whose
// memberships hold stale copies, and two retired tests.
#include "platform/data/Db.h"
#include "platform/data/Money.h"

#include <QString>
#include <QVariant>

namespace catalogue {

// One Tests row. Prices are decimal texts parsed as money, and any empty text among units through
// detLimit is stored as NULL.
struct Test {
    const char *code, *desc, *price1, *price2;
    double order;
    const char *units, *limits, *method, *certified, *certCode, *detLimit;
    int collectedHours;
    bool retired;
};

// Only FLUORIDE has a certCode. A price2 of "0" is stored as a zero amount, not as NULL.
inline const Test kTests[] = {
    {"AS", "Arsenic", "32.00", "30.00", 20, "mg/L", "0.010", "EPA 200.8", "1005", "", "0.001", 4320, false},
    {"CU", "Copper", "24.00", "22.00", 22, "mg/L", "1.3", "EPA 200.8", "1022", "", "0.02", 4320, false},
    {"FLUORIDE", "Fluoride", "20.00", "0", 12, "mg/L", "4.0", "SM 4500-F C", "1025", "OR100021", "0.1", 672, false},
    {"IOC", "Inorganic Chemicals", "245.00", "230.00", 1, "", "", "", "", "", "", 0, false},
    {"LEADCOPPER", "Lead & Copper", "48.00", "45.00", 2, "", "", "", "", "", "", 0, false},
    {"NITRATES", "Nitrate + Nitrite", "30.00", "0", 3, "", "", "", "", "", "", 0, false},
    {"NO2", "Nitrite", "18.00", "16.00", 11, "mg/L", "1", "EPA 300.0", "1041", "", "0.1", 48, false},
    {"NO3", "Nitrate", "18.00", "16.00", 10, "mg/L", "10", "EPA 300.0", "1040", "", "0.2", 48, false},
    {"PB", "Lead", "28.00", "26.00", 21, "mg/L", "0.015", "EPA 200.8", "1030", "", "0.001", 4320, false},
    {"SN", "\u00c9tain (tin)", "35.00", "0", 23, "mg/L", "", "EPA 200.8", "", "", "0.01", 4320, false},
    {"ALK", "Alkalinity", "15.00", "0", 30, "mg/L", "", "SM 2320 B", "1927", "", "5", 336, true},
    {"CR-OLD", "Chromium (old method)", "25.00", "0", 24, "mg/L", "0.1", "EPA 218.2", "1020", "", "0.01", 4320, true},
};

// Memberships: group, member, member order and a stale description and price.
struct Member {
    const char *group, *sub, *desc;
    double order;
    const char *price1;
};

// The copies are stale by design. For example, NO3 under IOC holds "Nitrate (old)" at 15.00, while
// its Tests row says "Nitrate" at 18.00. NITRATES lists NO3 and NO2 at orders 1 and 2 instead of
// their catalogue orders 10 and 11.
inline const Member kMembers[] = {
    {"IOC", "NO3", "Nitrate (old)", 10, "15.00"},  {"IOC", "NO2", "Nitrite", 11, "18.00"},
    {"IOC", "FLUORIDE", "Fluoride", 12, "20.00"},  {"IOC", "AS", "Arsenic", 20, "32.00"},
    {"NITRATES", "NO3", "Nitrate (old)", 1, "15.00"}, {"NITRATES", "NO2", "Nitrite", 2, "18.00"},
    {"LEADCOPPER", "PB", "Lead", 21, "28.00"},     {"LEADCOPPER", "CU", "Copper", 22, "24.00"},
};

inline QVariant money(const char *text)
{
    return QVariant::fromValue(*data::Money::parse(QString::fromLatin1(text)));
}

inline QVariant textOrNull(const char *text)
{
    // Only the first byte is checked: "" gives a null QVariant and so a NULL column, and any other
    // text is read as UTF-8.
    return *text ? QVariant(QString::fromUtf8(text)) : QVariant();
}

inline void seed(data::Db &db)
{
    for (const Test &t : kTests)
        db.exec(QStringLiteral("INSERT INTO Tests (Test_Code, Test_Desc, Price_1, Price_2, Test_order, Units, Limits, Method, "
                               "Certified, TestsCertCode, TestsDetLimit, CollectedHours, TestsZDeleteFlag) VALUES (:c, :d, "
                               ":p1, :p2, :o, :u, :l, :m, :cert, :lab, :det, :hours, :retired)"),
                {{"c", t.code}, {"d", QString::fromUtf8(t.desc)}, {"p1", money(t.price1)}, {"p2", money(t.price2)},
                 {"o", t.order}, {"u", textOrNull(t.units)}, {"l", textOrNull(t.limits)}, {"m", textOrNull(t.method)},
                 {"cert", textOrNull(t.certified)}, {"lab", textOrNull(t.certCode)}, {"det", textOrNull(t.detLimit)},
                 {"hours", t.collectedHours}, {"retired", t.retired}});
    for (const Member &m : kMembers)
        db.exec(QStringLiteral("INSERT INTO testsub (Test_Code, Sub_Code, Test_Desc, Test_order, Units, Price_1, Certified, "
                               "CollectedHours) VALUES (:g, :s, :d, :o, 'mg/l', :p, 'OLD', 1)"),
                {{"g", m.group}, {"s", m.sub}, {"d", m.desc}, {"o", m.order}, {"p", money(m.price1)}});
}

}  // namespace catalogue
