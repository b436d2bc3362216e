#pragma once
// What the print-control tests share (tst_printcontrol: the rules;
// tst_ktprintctrl: the window): a probe report, the stored printctrl rows,
// the error log, settings and the SMTP peer's account.
#include "core/dmXAppl.h"
#include "platform/data/Dataset.h"
#include "platform/ui/ScriptedSeam.h"
#include "reporting/printing/PrintControl.h"
#include "reporting/templates/ReportTemplate.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/TestDb.h"
#include "tests/support/Checks.h"

#include <QSqlQuery>

namespace printcontroltest {

const QString Lab = QStringLiteral("ARTest");
const QVariant NoBin = QVariant(QMetaType::fromType<int>());

// A report of some pages that notes, at each layout, the identification text
// of the output being printed (the current row of source) and whether it is
// the signed e-mailed PDF.
class TestReport : public TReportTemplate {
public:
    static inline const TPrintControl *source = nullptr;

    explicit TestReport(const QString &reportTitle, int pages = 1, const QString &keyword = {})
    {
        setObjectName(QStringLiteral("qrTest"));
        title = reportTitle;
        HelpKeyword = keyword;
        rows_.addField({QStringLiteral("N"), data::ColType::Integer, 0});
        rows_.open();
        for (int i = 1; i <= pages; ++i) {
            rows_.append();
            rows_[QStringLiteral("N")].setValue(i);
            rows_.post();
        }
        dataset = &rows_;
        auto &detail = addBand(report::BandType::Detail, 10);
        detail.forceNewPage = true;
        detail.addLabel(0, 0, 0, 6, QStringLiteral("PRINTCTRL PROBE ") + reportTitle);
        auto &footer = addBand(report::BandType::PageFooter, 10);
        footer.addComputed(0, 0, 80, 5, [] { return QStringLiteral("IDENT[%1]").arg(currentIdent()); });
        footer.addComputed(100, 0, 40, 5, [this] { return SignedPdf() ? QStringLiteral("SIGNED") : QString(); });
        beforePrint = [this](report::Report &) {
            idents << currentIdent();
            pdfFlags << SignedPdf();
        };
    }

    static QString currentIdent()
    {
        if (!source || source->currentRow() < 0) return {};
        return (*source->mPrintCtrl)[QStringLiteral("PrintCtrlDocIdent")].asString();
    }

    QStringList idents;
    QList<bool> pdfFlags;

private:
    data::MemDataset rows_;
};

struct StoredRow {
    QString printer;
    int copies = 0;
    QString ident;
    QVariant bin;
};

class Fixture {
protected:
    testsupport::SmtpPeer smtp;
    testsupport::TestDb *t = nullptr;  // the test's fresh database
    std::unique_ptr<ui::ScriptedSeam> user;
    TdmXAppl *appl = nullptr;
    QStringList madeFiles;  // removed after each test

    data::Db &db() { return t->db(); }

    void addRow(const QString &userKey, const QString &reportName, const QString &printer, int copies,
                const QVariant &bin = NoBin, const QString &ident = {})
    {
        static int id = 1000;
        db().exec(QStringLiteral("INSERT INTO printctrl (PrintCtrlID, PrintCtrlUserName, PrintCtrlReportName, "
                                 "PrintCtrlPrinterName, PrintCtrlCopies, PrintCtrlBin, PrintCtrlDocIdent) "
                                 "VALUES (:id, :u, :r, :p, :c, :b, :i)"),
                  {{"id", ++id}, {"u", userKey}, {"r", reportName}, {"p", printer}, {"c", copies}, {"b", bin},
                   {"i", ident.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(ident)}});
    }

    QList<StoredRow> stored(const QString &userKey, const QString &reportName)
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT PrintCtrlPrinterName, PrintCtrlCopies, PrintCtrlDocIdent, "
                                               "PrintCtrlBin FROM printctrl WHERE PrintCtrlUserName = :u AND "
                                               "PrintCtrlReportName = :r ORDER BY PrintCtrlRowID"),
                                {{"u", userKey}, {"r", reportName}});
        QList<StoredRow> rows;
        while (q.next()) rows << StoredRow{q.value(0).toString(), q.value(1).toInt(), q.value(2).toString(), q.value(3)};
        return rows;
    }

    static QStringList printerNames(const QList<StoredRow> &rows)
    {
        QStringList names;
        for (const StoredRow &r : rows) names << r.printer;
        return names;
    }

    int emailRowsStored()
    {
        return db().rowCount(QStringLiteral("SELECT * FROM printctrl WHERE PrintCtrlPrinterName LIKE 'Email%'"));
    }

    QStringList errLog()
    {
        QSqlQuery q = db().exec(QStringLiteral("SELECT ErrNbr, ErrMsg FROM errlog ORDER BY ErrDTTM"));
        QStringList out;
        while (q.next()) out << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        return out;
    }

    void setting(const QString &name, const QString &value)
    {
        appl->ApplVarWithDefault(name, value);
        appl->UpdateApplVar(name, value);
    }

    QStringList messages() const { return testsupport::messages(*user); }

    // A job title of this test's own (both engines run at once, beside other print tests).
    static QString uniqueTitle(const QString &base)
    {
        static int n = 0;
        return QStringLiteral("%1 %2 %3-%4")
            .arg(base, testsupport::engineName())
            .arg(QCoreApplication::applicationPid())
            .arg(++n);
    }

    // A file name of this engine's run and program (both engines run at once).
    static QString fileName(const QString &base)
    {
        return QStringLiteral("%1 %2 %3").arg(base, testsupport::engineName(), QCoreApplication::applicationName());
    }

    // The laboratory's account on the SMTP peer, and the e-mail settings.
    void configureMail()
    {
        db().exec(QStringLiteral("UPDATE Owner SET OwnerEmail = :e, OwnerBusName = :n, OwnerSMTPServer = :s, "
                                 "OwnerZRowUpdateCnt = 0"),
                  {{"e", "lab@velmora.test"},
                   {"n", "Velmora Water Lab"},
                   {"s", QStringLiteral("127.0.0.1:%1").arg(smtp.port())}});
        setting(QStringLiteral("EmailSubject"), QStringLiteral("Report <reporttitle> attached"));
        setting(QStringLiteral("EmailBody"), QStringLiteral("Please find <ATTACHEDFILENAME> attached."));
    }

    // The rows of "Route List" (velmora-pdf, velmora-tray, velmora-closed) after
    // the edits both tests make: two copies more and "Office copy" on the first,
    // Decrease at 0 and paper source Manual on the second, the third deleted.
    void routeListEdited()
    {
        const QList<StoredRow> rows = stored(Lab, "Route List");
        QCOMPARE(printerNames(rows), QStringList({QStringLiteral("velmora-pdf"), QStringLiteral("velmora-tray")}));
        QCOMPARE(rows[0].copies, 3);
        QCOMPARE(rows[0].ident, QStringLiteral("Office copy"));
        QCOMPARE(rows[1].copies, 0);
        QCOMPARE(rows[1].bin.toInt(), 4);
    }

    // initTestCase: the SMTP peer, and a key file of the class's own for the stored password.
    void startPeers()
    {
        QString error;
        QVERIFY2(smtp.start(testsupport::SmtpPeer::Options{}, &error), qPrintable(error));
        qputenv("VELMORA_KEY_FILE", keyDir_.filePath("default.key").toUtf8());
    }

    // init, before the test makes its database: a user seam; the peer's mailbox emptied.
    void beginTest()
    {
        smtp.clear();
        user = std::make_unique<ui::ScriptedSeam>();
    }

    // cleanup, after the test's own parts are gone.
    void endTest()
    {
        TestReport::source = nullptr;
        appl = nullptr;
        t = nullptr;
        user.reset();
        for (const QString &f : std::exchange(madeFiles, {})) QFile::remove(f);
        qunsetenv("LPDEST");
    }

private:
    QTemporaryDir keyDir_;
};

}  // namespace printcontroltest
