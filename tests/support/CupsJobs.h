#pragma once
// The CUPS test server that ./test starts (scripts/peers.sh), as the printing
// tests see it: its queues, the attributes it keeps of a job (read over IPP),
// and the PDF that its velmora-pdf backend writes for each job. Other tests
// print on the same queues meanwhile: pick jobs by number and title.
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

namespace testsupport {

// The queues: velmora-pdf (the default; each job's PDF lands in
// $VELMORA_TEST_CUPS_PDF_DIR), velmora-tray (five paper sources) and
// velmora-closed (refuses jobs; nobody may pause or resume it).
extern const QString PdfQueue;
extern const QString TrayQueue;
extern const QString ClosedQueue;

// True when ./test's CUPS server is there (CUPS_SERVER set).
bool haveCups();
// Under ./test (VELMORA_REQUIRE_PG=1) a missing server is a failure, else a skip.
#define VELMORA_REQUIRE_CUPS()                                                                     \
    do {                                                                                           \
        if (!testsupport::haveCups()) {                                                            \
            if (qgetenv("VELMORA_REQUIRE_PG") == "1") QFAIL("./test must provide the CUPS test server"); \
            QSKIP("No CUPS test server (CUPS_SERVER unset); ./test starts one");                   \
        }                                                                                          \
    } while (0)

struct Job {
    bool found = false;
    int id = 0;
    int copies = 0;
    QString mediaSource;
    QString media;  // the paper size asked for
    QString name;  // the job's title
};

// The job's attributes as the server keeps them (Get-Job-Attributes).
Job jobAttributes(const QString &queue, int jobId);
// The highest job number of the queue; 0 when it has none.
int lastJob(const QString &queue);
// The jobs of the queue numbered above after whose titles are among names, in number order.
QList<Job> jobsAfter(const QString &queue, int after, const QStringList &names);
// The file velmora-pdf wrote for the job (job_<id>-<title>.pdf), once it is
// complete; empty when none came within the time.
QString waitForPdf(int jobId, int seconds = 120);

}  // namespace testsupport
