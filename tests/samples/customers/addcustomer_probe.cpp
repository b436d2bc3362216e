// Another desk adding a customer, for the two-desk tests.
//   addcustomer_probe <data setting> <code> <name>
// Connects, prints "ready", waits for a line on stdin, adds the customer and
// prints "added", "in use", "no code" or "error: <message>".
#include "samples/customers/dmCust.h"
#include "platform/ui/ScriptedSeam.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: addcustomer_probe <data setting> <code> <name>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        TdmCust cust(db.get());
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        switch (cust.AddCustomer(args.at(2), args.at(3))) {
        case TdmCust::AddResult::Added: std::printf("added\n"); break;
        case TdmCust::AddResult::CodeInUse: std::printf("in use\n"); break;
        case TdmCust::AddResult::EmptyCode: std::printf("no code\n"); break;
        }
    } catch (const data::DbError &e) {
        std::printf("error: %s\n", qPrintable(e.message()));
    }
    std::fflush(stdout);
    return 0;
}
