#pragma once
// libpq, loaded with the first PostgreSQL connection (Qt's driver loads it
// then as well), so that a program on SQLite never loads it and what it pulls in.
//   PQ_FN(PQfinish)(conn);
#include "platform/os/SharedLib.h"

#include <libpq-fe.h>

namespace data {

inline os::SharedLib &libpq()
{
    static os::SharedLib lib("libpq.so.5");
    return lib;
}

}  // namespace data

#define PQ_FN(f) (::data::libpq().fn<decltype(&::f)>(#f))
