#pragma once
// Generated data of realistic size for the benchmarks: customers with their
// addresses and water sources, a tests catalogue, and labs with their
// chemistry (LabsChem) and microbiology (LabsH2o) result rows. The same
// options always give the same rows.
#include "platform/data/Db.h"

#include <QtGlobal>

namespace benchgen {

struct Options {
    int customers = 10000;
    int labs = 100000;
    quint64 seed = 20250314;
};

struct Counts {
    qint64 customers = 0;
    qint64 addresses = 0;   // CustAdd
    qint64 sources = 0;     // CustSrc
    qint64 tests = 0;       // Tests
    qint64 labs = 0;
    qint64 chemistryRows = 0;     // LabsChem
    qint64 microbiologyRows = 0;  // LabsH2o
    qint64 total() const
    {
        return customers + addresses + sources + tests + labs + chemistryRows + microbiologyRows;
    }
};

// Writes the rows in one transaction, through statements prepared once and
// executed with bound values. The schema must exist and Customer, Labs and
// Tests must be empty. Also moves the LabDate/LabNo counters past the last
// generated lab. Throws data::DbError (and leaves nothing written) when the
// tables already hold rows or a statement fails; std::invalid_argument for
// counts out of range (customers >= 1, labs >= 0).
Counts generate(data::Db &db, const Options &options);

}  // namespace benchgen
