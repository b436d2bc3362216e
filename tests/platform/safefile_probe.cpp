// Test helper: writes a file through one of the platform's writers under a
// file-size limit (RLIMIT_FSIZE, with SIGXFSZ ignored so that a write past the
// limit fails with EFBIG instead of ending the process), which holds whoever
// runs it, root included.
//
//   safefile_probe <limit in bytes> <kind> <path> <size>
//
// kinds: bytes (os::writeFile of size bytes), stream (os::SafeFile written in
// 1000-byte pieces, size bytes), ini (os::updateIniFile, System/Data of size
// characters), pdf (report::exportPdf of a report with an image of size by
// size noise pixels), xlsx (sheet::writeXlsx of size rows).
// Prints "OK" or "FAILED <reason>"; exit status 0, 1, or 2 for bad usage.
#include "platform/os/SafeFile.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/sheet/Xlsx.h"

#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>

#include <csignal>
#include <cstdio>
#include <exception>
#include <sys/resource.h>

namespace {

int done(bool ok, const QString &reason)
{
    if (ok) std::printf("OK\n");
    else std::printf("FAILED %s\n", reason.toUtf8().constData());
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 5) return 2;
    const rlim_t limit = rlim_t(QByteArray(argv[1]).toLongLong());
    const QByteArray kind = argv[2];
    const QString path = QString::fromLocal8Bit(argv[3]);
    const int size = QByteArray(argv[4]).toInt();

    // Everything the writer needs is made before the limit is set.
    QImage noise;
    QList<QVariantList> rows;
    if (kind == "pdf") {
        noise = QImage(size, size, QImage::Format_RGB32);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) noise.setPixel(x, y, QRandomGenerator::global()->generate());
    } else if (kind == "xlsx") {
        for (int r = 0; r < size; ++r)
            rows << QVariantList{QStringLiteral("row %1 %2").arg(r).arg(QRandomGenerator::global()->generate64()),
                                 r};
    }

    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit rl{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 2;

    try {
        QString error;
        if (kind == "bytes") {
            const bool ok = os::writeFile(path, QByteArray(size, 'x'), &error);
            return done(ok, error);
        }
        if (kind == "stream") {
            os::SafeFile f(path);
            if (!f.open(QIODevice::WriteOnly)) return done(false, f.errorString());
            for (int written = 0; written < size; written += 1000) f.write(QByteArray(qMin(1000, size - written), 'y'));
            const bool ok = f.commit();
            return done(ok, f.errorString());
        }
        if (kind == "ini") {
            const bool ok = os::updateIniFile(path, {{QStringLiteral("System/Data"), QString(size, u'd')}}, &error);
            return done(ok, error);
        }
        if (kind == "pdf") {
            report::Report rpt;
            rpt.addBand(report::BandType::Title, 100).addImage(0, 0, 100, 100, noise);
            const print::Result r = report::exportPdf(rpt, path);
            return done(r.ok, r.error);
        }
        if (kind == "xlsx") {
            sheet::writeXlsx(path, QStringLiteral("Sheet"), rows);
            return done(true, {});
        }
    } catch (const std::exception &e) {
        return done(false, QString::fromLocal8Bit(e.what()));
    }
    return 2;
}
