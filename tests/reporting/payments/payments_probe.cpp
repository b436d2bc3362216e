// Another program posting the pending payments of a test's database.
//   payments_probe <data setting>
// Connects, reads the pending payments (the rows its operator sees), prints
// "ready", waits for a line on stdin (so that a test can start several at
// the same moment), posts them (the confirmation counted as printed, the
// question answered OK) and prints three lines: 1 when they were posted, else
// 0; the confirmations printed; 1 when it was told that another desk posted
// them, else 0. Messages go to stderr.
#include "core/dmXAppl.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/payments/PaymentRules.h"

#include <QApplication>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: payments_probe <data setting>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    bool posted = false;
    int printed = 0;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        TdmXAppl appl(*db);
        dmXAppl = &appl;
        TPaymentRules rules(db.get(), appl);
        rules.PrintConfirmation = [&printed](const std::vector<TPendingPayment> &) {
            ++printed;
            return print::JobResult{1, {}, {}};
        };
        QList<qint64> shown;
        for (const TPendingPayment &p : rules.Pending()) shown << p.rowId;
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);
        posted = rules.Post(shown);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    bool told = false;
    for (const auto &shown : user.shown()) told = told || shown.text == TPaymentRules::PostedElsewhereText;
    std::printf("%d\n%d\n%d\n", posted ? 1 : 0, printed, told ? 1 : 0);
    std::fflush(stdout);
    for (const auto &shown : user.shown()) std::fprintf(stderr, "%s\n", qPrintable(shown.text));
    return 0;
}
