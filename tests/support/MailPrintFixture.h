#pragma once
// What the reporting tests that print and mail share: one SMTP peer for the
// whole test, a key file for the sealed mail password, and per test the wired
// program on a fresh database with its scripted operator.
#include "core/dmXAppl.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/NewLabFixture.h"
#include "tests/support/SmtpPeer.h"
#include "tests/support/Checks.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class MailPrintFixture {
protected:
    testsupport::SmtpPeer smtp;
    QTemporaryDir dir;
    std::unique_ptr<labfixture::NewLabWorld> world;
    ui::ScriptedSeam *user = nullptr;

    data::Db &db() { return world->db(); }
    void insert(const QString &table, const QVariantMap &columns) { world->insert(table, columns); }

    // The texts of the messages shown to the operator, in order.
    QStringList messages() const { return testsupport::messages(*user); }

    // initTestCase: pdftotext at hand, the SMTP peer started, the key file named.
    void startPeers()
    {
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext missing");
        testsupport::SmtpPeer::Options o;
        QString error;
        QVERIFY2(smtp.start(o, &error), qPrintable(error));
        qputenv("VELMORA_KEY_FILE", dir.filePath("default.key").toUtf8());
    }

    // init: the peer's mail forgotten, the wired program on a fresh database.
    void newWorld()
    {
        smtp.clear();
        world = std::make_unique<labfixture::NewLabWorld>();
        user = world->user.get();
    }

    // The laboratory mails through the peer, subject and body naming the report.
    void mailThroughPeer()
    {
        db().exec(QStringLiteral("UPDATE Owner SET OwnerEmail = :e, OwnerSMTPServer = :s, OwnerZRowUpdateCnt = 0"),
                  {{"e", "lab@velmora.test"}, {"s", QStringLiteral("127.0.0.1:%1").arg(smtp.port())}});
        for (const auto &[name, value] : {std::pair{"EmailSubject", "Report <ReportTitle>"},
                                          std::pair{"EmailBody", "Attached: <AttachedFilename>"}}) {
            world->appl->ApplVarWithDefault(name, value);
            world->appl->UpdateApplVar(name, value);
        }
    }
};
