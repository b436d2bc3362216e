// The layers of the source tree: every include of a project header points
// down or sideways, never back up. Folders are ranked; a file may include
// headers of its own folder and of folders ranked below it. Tests and
// benchmarks sit above everything and are not checked.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace {

// Lower rank = lower layer. Within samples/ and reporting/ the domain folders
// are layers of their own, in this order.
const QList<QPair<QString, int>> &ranks()
{
    static const QList<QPair<QString, int>> table = {
        {QStringLiteral("platform/"), 0},
        {QStringLiteral("core/"), 10},
        {QStringLiteral("samples/catalogue/"), 20},
        {QStringLiteral("samples/customers/"), 21},
        {QStringLiteral("samples/labs/"), 22},
        {QStringLiteral("reporting/printing/"), 30},
        {QStringLiteral("reporting/templates/"), 31},
        {QStringLiteral("reporting/labreports/"), 32},
        {QStringLiteral("reporting/billing/"), 33},
        {QStringLiteral("reporting/payments/"), 34},
        {QStringLiteral("reporting/edi/"), 35},
        {QStringLiteral("reporting/reports/"), 36},
        {QStringLiteral("program/"), 40},
    };
    return table;
}

// The rank of a path relative to the source root; -1 outside the ranked folders.
int rankOf(const QString &path)
{
    int best = -1;
    qsizetype bestLength = 0;
    for (const auto &[prefix, rank] : ranks()) {
        if (path.startsWith(prefix) && prefix.size() > bestLength) {
            best = rank;
            bestLength = prefix.size();
        }
    }
    return best;
}

// The project headers a file includes ("dir/File.h", not <system> ones).
QStringList includesOf(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s+\"([^\"]+)\""),
                                            QRegularExpression::MultilineOption);
    QStringList found;
    for (auto it = include.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
        found << it.next().captured(1);
    return found;
}

}  // namespace

class tst_layers : public QObject {
    Q_OBJECT
private slots:
    void rankOfAFolder_data();
    void rankOfAFolder();
    void noIncludeRunsBackUp();
};

void tst_layers::rankOfAFolder_data()
{
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::newRow("core over platform") << "platform/data/Db.h" << "core/dmXAppl.cpp";
    QTest::newRow("customers over catalogue") << "samples/catalogue/dmTests2.h" << "samples/customers/dmCust.cpp";
    QTest::newRow("labs over customers") << "samples/customers/dmCust.h" << "samples/labs/Lab1.cpp";
    QTest::newRow("reporting over samples") << "samples/labs/Lab1.h" << "reporting/printing/PrintControl.cpp";
    QTest::newRow("reports over billing") << "reporting/billing/EOMBilling.h" << "reporting/reports/Reports.cpp";
    QTest::newRow("program over reporting") << "reporting/reports/Reports.h" << "program/App.cpp";
}

void tst_layers::rankOfAFolder()
{
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QVERIFY(rankOf(lower) >= 0);
    QVERIFY(rankOf(lower) < rankOf(upper));
}

void tst_layers::noIncludeRunsBackUp()
{
    const QString root = QStringLiteral(VELMORA_SOURCE_DIR) + QLatin1Char('/');
    QStringList backUp;
    int files = 0;
    for (const QString &top : {QStringLiteral("platform"), QStringLiteral("core"), QStringLiteral("samples"),
                               QStringLiteral("reporting"), QStringLiteral("program")}) {
        QDirIterator it(root + top, {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString path = file.mid(root.size());
            const int own = rankOf(path);
            ++files;
            for (const QString &header : includesOf(file)) {
                const int rank = rankOf(header);
                if (rank > own) backUp << path + QStringLiteral(" -> ") + header;
            }
        }
    }
    QVERIFY2(files > 100, qPrintable(QStringLiteral("only %1 files found under %2").arg(files).arg(root)));
    QVERIFY2(backUp.isEmpty(), qPrintable(QStringLiteral("includes running back up:\n") + backUp.join(u'\n')));
}

QTEST_GUILESS_MAIN(tst_layers)
#include "tst_layers.moc"
