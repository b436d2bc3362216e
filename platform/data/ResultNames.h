#pragma once
// The names of a result's columns, in order. Qt's record() of a PostgreSQL
// result asks the server for the name of each table a column comes from (a
// round trip per table the first time); the names need none.
#include <QStringList>

class QSqlQuery;

namespace data {

QStringList resultNames(const QSqlQuery &result);
// True when resultNames(result) would be names; makes no list (a dataset
// reading the same statement again checks its columns with it).
bool resultNamesAre(const QSqlQuery &result, const QStringList &names);

}  // namespace data
