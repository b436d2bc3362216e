// Another program on the same database, for the billing-run tests.
//   eombills_probe <data setting> [report name]
// runs "EOM Bills" (invoice date 04/01/2026, no cut-off), or the report named:
// "Microbiological Reports & Invoices" (cut-off 06/10/2023, report date
// 06/12/2023, report by "KM"), without printing and prints the numbers of the
// invoices it made, one per line. It connects,
// prints "ready" and waits for a line on stdin, so that a test can start
// several at the same moment. Messages go to stderr.
#include "core/dmXAppl.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/reports/ReportProcess.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/dmCombinedReports.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: eombills_probe <data setting> [report name]\n");
        return 1;
    }
    ui::ScriptedSeam user;
    QList<int> made;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        TdmXAppl appl(*db);
        dmXAppl = &appl;
        TDMAcctAr acct(db.get());
        DMAcctAr = &acct;
        TdmCombinedReports reports(db.get());
        dmCombinedReports = &reports;
        TDataModule_Lab1 lab(db.get());
        DataModule_Lab1 = &lab;
        TReportProcess run(acct, reports, lab);
        run.Billing().Print = [](const QString &, bool) { return 1; };
        run.Billing().PrinterResume = [] {};
        run.Billing().Pause = [](int) {};
        const QString report = args.value(2, QStringLiteral("EOM Bills"));
        TReportCriteria c;
        c.InvoiceDate = QDate(2026, 4, 1);
        if (report == Rpt3MicroBio) {
            c.InvoiceDate = {};
            c.CutOffDate = QDate(2023, 6, 10);
            c.ReportDate = QDate(2023, 6, 12);
            c.ReportBy = QStringLiteral("KM");
        }

        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);

        run.Process(report, c);
        made = report == Rpt3MicroBio ? run.Micro().Invoices() : run.Billing().Invoices();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    QTextStream out(stdout);
    for (int number : made) out << number << '\n';
    out.flush();
    for (const auto &shown : user.shown()) std::fprintf(stderr, "%s\n", qPrintable(shown.text));
    return 0;
}
