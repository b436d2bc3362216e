#pragma once
// Runs a benchmark's body; a failure skips the benchmark with its message.
#include "platform/data/Db.h"

#include <benchmark/benchmark.h>

#include <exception>

namespace benchgen {

template <typename Body>
void guarded(benchmark::State &state, Body body)
{
    try {
        body();
    } catch (const data::DbError &e) {
        state.SkipWithError(qPrintable(e.message()));
    } catch (const std::exception &e) {
        state.SkipWithError(e.what());
    }
}

}  // namespace benchgen
