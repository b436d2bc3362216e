// Start-up as a whole process: this program started again as a worker that
// makes the program's parts as the program does (App), shows the main window
// and ends when the start-up has enabled it (its 10 ms start-up timer
// included), against 100,000 labs; beside a worker that shows a bare Qt
// window and ends after a 10 ms timer. Both are timed from the start of the
// process to its end. Runs on a temporary SQLite file, or, when
// VELMORA_BENCH_PG holds a postgresql:// address, in a fresh schema of that
// database.
//
// The workers are this program started as
//   bench_startup --worker program|bare <settings file>
#include "bench/RatioReporter.h"
#include "bench/BenchMain.h"
#include "platform/ui/ScriptedSeam.h"
#include "program/App.h"

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

namespace {

QString gIni;

int worker(const QString &mode, const QString &ini)
{
    if (mode == QLatin1String("bare")) {
        QWidget w;
        w.resize(480, 160);
        w.show();
        QTimer::singleShot(10, qApp, &QCoreApplication::quit);
        return QCoreApplication::exec();
    }
    ui::ScriptedSeam seam;
    const QString dir = QFileInfo(ini).absolutePath();
    App program(TfrmMain::Options{{QStringLiteral("DEV")}, QCoreApplication::applicationFilePath(), ini,
                                  dir + QStringLiteral("/velmora.USR"), true});
    TfrmMain &w = program.mainWindow;
    bool ready = false;
    QObject::connect(&w, &TfrmMain::startupFinished, qApp, [&] {
        ready = w.databaseReady();
        QCoreApplication::quit();
    });
    QTimer::singleShot(60000, qApp, &QCoreApplication::quit);
    w.show();
    QCoreApplication::exec();
    if (!ready) std::fprintf(stderr, "start-up did not finish%s\n", seam.shown().isEmpty() ? "" : qPrintable(": " + seam.lastText()));
    return ready ? 0 : 1;
}

void run(benchmark::State &state, const char *mode)
{
    for (auto _ : state) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--worker"), QString::fromLatin1(mode), gIni});
        if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError("the worker failed");
            break;
        }
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program does (main.cpp); the workers inherit it.
    if (qEnvironmentVariableIsEmpty("TZ")) qputenv("TZ", ":/etc/localtime");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 4 && std::string(argv[1]) == "--worker") {
        QApplication app(argc, argv);
        return worker(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    const int labs = benchgen::labsOption(argc, argv);
    QTemporaryDir dir;
    gIni = dir.filePath(QStringLiteral("velmora.INI"));
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_startup", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        const auto n = benchgen::generate(db, benchgen::labsOptions(labs));
        benchgen::analyze(db);
        std::printf("Engine: %s; %lld labs, %lld customers\n", benchgen::engineName(db), n.labs, n.customers);
        QSettings(gIni, QSettings::IniFormat).setValue(QStringLiteral("System/Data"), scratch.setting());

        benchgen::runBesideBare(
            "start-up/bare window process", "startup_process", [](benchmark::State &s) { run(s, "program"); },
            "bare_window_process", [](benchmark::State &s) { run(s, "bare"); });
    });
}
