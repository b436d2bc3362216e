// Another desk invoicing the same lab at print, for the invoice-at-print tests.
//   invoiceatprint_probe <data setting> <lab number>
// connects, prints "ready", waits for a line on stdin (so that a test can let
// several go at the same moment), answers Yes by making the lab's invoice at
// print, and prints "made <number>" or "already <number>" (or "none").
#include "core/dmXAppl.h"
#include "platform/data/Db.h"
#include "platform/ui/ScriptedSeam.h"
#include "samples/labs/LabReportRules.h"

#include <QCoreApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: invoiceatprint_probe <data setting> <lab number>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        TdmXAppl appl(*db);
        TLabReportRules rules(*db, appl);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        int number = 0;
        switch (rules.InvoiceAtPrint(args.at(2), number)) {
        case TLabReportRules::InvoiceResult::Made: std::printf("made %d\n", number); break;
        case TLabReportRules::InvoiceResult::AlreadyInvoiced: std::printf("already %d\n", number); break;
        case TLabReportRules::InvoiceResult::NoNumber: std::printf("none\n"); break;
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    for (const auto &shown : user.shown()) std::fprintf(stderr, "%s\n", qPrintable(shown.text));
    return user.shown().isEmpty() ? 0 : 2;
}
