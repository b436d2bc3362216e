// Another program on the same database, driven line by line:
//   sql_probe <data setting>
// prints "ready" once connected, then runs each line of stdin as one
// statement (BEGIN, COMMIT and ROLLBACK included) and answers "ok" or
// "error <text>". Ends at the end of input; an open transaction is rolled back.
#include "platform/data/Db.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: sql_probe <data setting>\n");
        return 1;
    }
    std::unique_ptr<data::Db> db;
    try {
        db = data::Db::open(QString::fromLocal8Bit(argv[1]), QStringLiteral("sql_probe"));
    } catch (const data::DbError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 3;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        try {
            db->exec(QString::fromStdString(line)).finish();
            std::printf("ok\n");
        } catch (const data::DbError &e) {
            std::printf("error %s\n", qPrintable(e.message().simplified()));
        }
        std::fflush(stdout);
    }
    return 0;
}
