/*
 * Runs poppler's command-line tools on a PDF and parses what they print: pdftotext for text,
 * pdfinfo for page count and sizes, pdfimages -list for image rows, pdftoppm for one rendered
 * page. Every tool goes through run, which turns a timeout, crash or non-zero exit into empty
 * output. The parsers then find nothing and return zero, empty lists or a null image instead of
 * failing.
 */
#include "tests/support/PdfTools.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace testsupport {

namespace {

// One minute for any single tool run.
constexpr int kToolTimeoutMs = 60000;

QString run(const QString &tool, const QStringList &args)
{
    QProcess p;
    p.start(tool, args);
    // waitForFinished is also false when the tool cannot be started, so a missing tool lands here
    // as well, with its standard error logged.
    if (!p.waitForFinished(kToolTimeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        qWarning() << tool << "failed:" << p.readAllStandardError();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

}  // namespace

QString pdfText(const QString &path, int page)
{
    QStringList args{QStringLiteral("-layout")};
    // A page of 0 or below adds no range, so the whole document is read; page 3 gives "-f 3 -l 3".
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    // The output file "-" sends the text to standard output, which run collects.
    args << path << QStringLiteral("-");
    // The copy is made whether or not extraction later succeeds; the old copy is removed first
    // because QFile::copy does not overwrite.
    if (const QByteArray keep = qgetenv("VELMORA_KEEP_PDF"); !keep.isEmpty()) {
        const QString copy = QString::fromLocal8Bit(keep) + QLatin1Char('/') + QFileInfo(path).fileName();
        QFile::remove(copy);
        QFile::copy(path, copy);
    }
    return run(QStringLiteral("pdftotext"), args);
}

PdfInfo pdfInfo(const QString &path)
{
    // With an explicit page range pdfinfo prints one "Page N size:" line per page, which the size
    // pattern gathers.
    const QString out =
        run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("999"), path});
    static const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression size(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption);
    PdfInfo info;
    // Without a "Pages:" line, pages stays 0.
    if (auto m = pages.match(out); m.hasMatch()) info.pages = m.captured(1).toInt();
    for (auto it = size.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        info.sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return info;
}

QString pdfPagesAndSize(const QString &path)
{
    const PdfInfo info = pdfInfo(path);
    // With no sizes, value(0) yields a default QSizeF, so the text becomes "0 -1 x -1".
    const QSizeF first = info.sizes.value(0);
    return QStringLiteral("%1 %2 x %3").arg(info.pages).arg(first.width()).arg(first.height());
}

namespace {

// The rows of pdfimages -list as columns: page num type width height ...
QList<QStringList> imageRows(const QString &path)
{
    QList<QStringList> rows;
    const QStringList lines = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split(QLatin1Char('\n'));
    // The trailing empty line and any short line have too few columns and are dropped by the size
    // check.
    for (qsizetype i = 2; i < lines.size(); ++i) {  // after two heading lines
        const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
        if (cols.size() > 4) rows << cols;
    }
    return rows;
}

}  // namespace

QStringList pdfImageSizes(const QString &path)
{
    QStringList sizes;
    // Only rows of type "image" count; smask rows are left to pdfSoftMasks.
    for (const QStringList &cols : imageRows(path))
        if (cols[2] == QLatin1String("image")) sizes << cols[3] + QLatin1Char('x') + cols[4];
    return sizes;
}

int pdfSoftMasks(const QString &path)
{
    int masks = 0;
    // Each soft-mask row adds 1 through the bool-to-int conversion.
    for (const QStringList &cols : imageRows(path)) masks += cols[2] == QLatin1String("smask");
    return masks;
}

QImage pdfPageImage(const QString &path, int page, int dpi)
{
    // With -singlefile, pdftoppm adds no page number to the name, so it writes exactly base plus
    // ".png" beside the PDF.
    const QString base = path + QStringLiteral("-page%1").arg(page);
    const QString n = QString::number(page);
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n, QStringLiteral("-l"), n,
                                     QStringLiteral("-singlefile"), QStringLiteral("-png"), path, base});
    // The image is read into memory before its file is removed; it is null when pdftoppm produced
    // nothing.
    const QImage image(base + QStringLiteral(".png"));
    QFile::remove(base + QStringLiteral(".png"));
    return image;
}

}  // namespace testsupport
