// Another program on the same database, for the numbering tests.
//   labnew_probe <data setting> <count> <customer> <working date yyyy-mm-dd>
// makes count labs for the customer with New (automatic numbering, the
// customer chosen in the lookup, every confirmation answered Yes) and prints
// their numbers, one per line. It connects, prints "ready" and waits for a
// line on stdin, so that a test can start several at the same moment. Any
// message other than the confirmation goes to stderr and makes the exit code 2.
#include "core/ktUtil.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/TestApp.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) {
        std::fprintf(stderr, "usage: labnew_probe <data setting> <count> <customer> <yyyy-mm-dd>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    QStringList made;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        testsupport::ProbeApp program(*db);  // the program's parts as the program wires them
        TdmCust &cust = program.custModule;
        TDataModule_Lab1 &lab = program.labModule;
        TLabNew &labNew = program.labNew;
        labNew.ReadSettings();
        WorkingDate = QDateTime(QDate::fromString(args.at(4), Qt::ISODate), QTime(8, 0));
        const QString customer = args.at(3);
        const int count = args.at(2).toInt();

        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);

        for (int i = 0; i < count; ++i) {
            user.onModal([&cust, customer](QDialog &) {
                cust.DataSource_Address->setDataset(cust.tblAddress);
                ktuCheckActive(*cust.tblAddress);
                return cust.tblAddress->locate(QStringLiteral("Customer_code"), customer) ? int(QDialog::Accepted)
                                                                                          : int(QDialog::Rejected);
            });
            labNew.BitBtn_NewClick();
            made << lab.Query_Lab->fieldByName(QStringLiteral("LabNo")).asString();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    QTextStream out(stdout);
    for (const QString &number : made) out << number << '\n';
    out.flush();
    int status = 0;
    for (const auto &shown : user.shown()) {
        if (shown.kind != ui::ScriptedSeam::Kind::Message || shown.text.startsWith(QLatin1String("Assign Lab "))) continue;
        std::fprintf(stderr, "%s\n", qPrintable(shown.text));
        status = 2;
    }
    return status;
}
