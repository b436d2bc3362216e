// Another program on the same database, for the route collection's tests:
//   routecollection_probe <data setting> <route> <working date yyyy-mm-dd>
// opens the lab window and its route collection, selects the route and
// presses Next until the run ends, every confirmation answered Yes, then
// prints the labs it made, "<lab number> <customer>" one per line. It
// connects, prints "ready" and waits for a line on stdin, so that a test can
// start several at the same moment. Any message other than the confirmation
// goes to stderr and makes the exit code 2.
#include "platform/ui/ScriptedSeam.h"
#include "samples/labs/Lab1.h"
#include "samples/labs/RouteCollection.h"
#include "tests/support/TestApp.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: routecollection_probe <data setting> <route> <yyyy-mm-dd>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    QStringList made;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        testsupport::ProbeApp program(*db);
        TForm_Lab1 &lab = *program.labWindow;
        lab.show();
        WorkingDate = QDateTime(QDate::fromString(args.at(3), Qt::ISODate), QTime(8, 0));
        lab.RouteCollection1->trigger();
        TfrmRouteCollection &run = *program.routeCollection;
        const auto items = run.lbRoutes->findItems(args.at(2), Qt::MatchExactly);
        if (items.isEmpty()) throw std::runtime_error("no such route");
        run.lbRoutes->setCurrentItem(items.first());
        run.btnSRouteClick();
        run.edTestType->setText(QStringLiteral("M"));

        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);

        for (int guard = 0; labFromRouteCollection && guard < 1000; ++guard) {
            user.onModal([](QDialog &) { return int(QDialog::Rejected); });  // the lookup after the run
            run.btNextClick();
            const QString number = program.labModule.Query_Lab->active() && !program.labModule.Query_Lab->isEmpty()
                                       ? program.labModule.Query_Lab->fieldByName(QStringLiteral("LabNo")).asString()
                                       : QString();
            if (labFromRouteCollection && !number.isEmpty() && (made.isEmpty() || !made.last().startsWith(number)))
                made << number + QLatin1Char(' ')
                            + program.labModule.Query_Lab->fieldByName(QStringLiteral("Customer_code")).asString();
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    QTextStream out(stdout);
    for (const QString &line : made) out << line << '\n';
    out.flush();
    int status = 0;
    for (const auto &shown : user.shown()) {
        if (shown.kind != ui::ScriptedSeam::Kind::Message || shown.text.startsWith(QLatin1String("Assign Lab "))) continue;
        std::fprintf(stderr, "%s\n", qPrintable(shown.text));
        status = 2;
    }
    return status;
}
