// Another program on the same database, for the counter and settings tests.
//   nextkey_probe <data setting> <counter> <count> [<start>]
//       takes count numbers with NextKey (NextKeyWithDefault when a start is
//       given) and prints them, one per line;
//   nextkey_probe <data setting> --setting <name> <default>
//       prints ApplVarWithDefault(name, default);
//   nextkey_probe <data setting> --create <prefix> <count>
//       creates count counters <prefix>1, <prefix>2, ... and prints the first
//       number of each;
//   nextkey_probe <data setting> --control <count>
//       takes count payment transaction numbers (NextControlNo);
//   nextkey_probe <data setting> --log <code> <message>
//       writes an error-log row, prints "pending <rows waiting>" and waits for
//       stdin to close (a test kills it meanwhile).
// It connects, prints "ready" and waits for a line on stdin before it starts,
// so that a test can start several at the same moment. Messages that the
// module shows go to stderr and make the exit code 2.
#include "core/dmXAppl.h"
#include "platform/ui/ScriptedSeam.h"

#include <QApplication>
#include <QTextStream>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: nextkey_probe <data setting> <counter> <count> [<start>]\n"
                             "       nextkey_probe <data setting> --setting <name> <default>\n");
        return 1;
    }
    ui::ScriptedSeam user;
    try {
        auto db = data::Db::open(args.at(1), QStringLiteral("probe"));
        TdmXAppl appl(*db);
        std::printf("ready\n");
        std::fflush(stdout);
        std::string go;
        std::getline(std::cin, go);

        QTextStream out(stdout);
        if (args.at(2) == QLatin1String("--setting")) {
            if (args.size() < 5) return 1;
            out << appl.ApplVarWithDefault(args.at(3), args.at(4)) << '\n';
        } else if (args.at(2) == QLatin1String("--create")) {
            if (args.size() < 5) return 1;
            for (int i = 1; i <= args.at(4).toInt(); ++i)
                out << appl.NextKeyWithDefault(args.at(3) + QString::number(i), QStringLiteral("1")) << '\n';
        } else if (args.at(2) == QLatin1String("--control")) {
            for (int i = 0; i < args.at(3).toInt(); ++i) out << appl.NextControlNo() << '\n';
        } else if (args.at(2) == QLatin1String("--log")) {
            if (args.size() < 5) return 1;
            appl.WriteErrLog(args.at(3), args.at(4));
            out << "pending " << appl.pendingErrLogRows() << '\n';
            out.flush();
            std::string rest;
            while (std::getline(std::cin, rest)) {
            }
        } else {
            const QString name = args.at(2);
            const int count = args.at(3).toInt();
            const bool withStart = args.size() > 4;
            for (int i = 0; i < count; ++i)
                out << (withStart ? appl.NextKeyWithDefault(name, args.at(4)) : appl.NextKey(name)) << '\n';
        }
        out.flush();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 3;
    }
    for (const QString &text : user.texts()) std::fprintf(stderr, "%s\n", qPrintable(text));
    return user.texts().isEmpty() ? 0 : 2;
}
