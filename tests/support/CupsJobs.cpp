/*
 * Reads back what the CUPS test server holds, through libcups. jobIds lists a queue's job numbers,
 * completed ones included, in ascending order. lastJob and jobsAfter build on it, and jobsAfter
 * fetches each newer job's attributes over IPP to filter by title. Taking lastJob before printing
 * and passing it to jobsAfter afterwards yields only the jobs submitted in between. waitForPdf is
 * separate: it polls the PDF backend's output directory.
 */
#include "tests/support/CupsJobs.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <algorithm>
#include <cups/cups.h>

namespace testsupport {

const QString PdfQueue = QStringLiteral("velmora-pdf");
const QString TrayQueue = QStringLiteral("velmora-tray");
const QString ClosedQueue = QStringLiteral("velmora-closed");

// Only the environment variable is checked; no connection is attempted.
bool haveCups()
{
    return !qEnvironmentVariableIsEmpty("CUPS_SERVER");
}

Job jobAttributes(const QString &queue, int jobId)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     queue.toUtf8().constData());
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    // cupsDoRequest consumes the request and may return null, and then found stays false.
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    Job j;
    j.id = jobId;
    // Statuses up to successful-ok-conflicting count as success. Otherwise the Job keeps copies 0
    // and empty texts.
    if (response && cupsLastError() <= IPP_STATUS_OK_CONFLICTING) {
        j.found = true;
        if (ipp_attribute_t *c = ippFindAttribute(response, "copies", IPP_TAG_INTEGER)) j.copies = ippGetInteger(c, 0);
        // IPP_TAG_ZERO accepts any value tag, so both keyword and name values are read.
        if (ipp_attribute_t *m = ippFindAttribute(response, "media-source", IPP_TAG_ZERO))
            j.mediaSource = QString::fromUtf8(ippGetString(m, 0, nullptr));
        if (ipp_attribute_t *m = ippFindAttribute(response, "media", IPP_TAG_ZERO))
            j.media = QString::fromUtf8(ippGetString(m, 0, nullptr));
        if (ipp_attribute_t *n = ippFindAttribute(response, "job-name", IPP_TAG_ZERO))
            j.name = QString::fromUtf8(ippGetString(n, 0, nullptr));
    }
    ippDelete(response);
    return j;
}

namespace {

QList<int> jobIds(const QString &queue)
{
    cups_job_t *jobs = nullptr;
    // myjobs 0 and CUPS_WHICHJOBS_ALL take every user's jobs, finished ones too. The sort below
    // fixes the order regardless of how the server lists them.
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QList<int> ids;
    for (int i = 0; i < n; ++i) ids << jobs[i].id;
    cupsFreeJobs(n, jobs);
    std::sort(ids.begin(), ids.end());
    return ids;
}

}  // namespace

int lastJob(const QString &queue)
{
    const QList<int> ids = jobIds(queue);
    // For ids {3, 7, 12} this gives 12. An empty queue gives 0, so jobsAfter(queue, 0, ...) then
    // considers every job.
    return ids.isEmpty() ? 0 : ids.last();
}

QList<Job> jobsAfter(const QString &queue, int after, const QStringList &names)
{
    QList<Job> out;
    for (int id : jobIds(queue)) {
        // Older jobs are skipped before any IPP request. A job that was not found has an empty
        // name and is kept only if names holds an empty string.
        if (id <= after) continue;
        const Job j = jobAttributes(queue, id);
        if (names.contains(j.name)) out << j;
    }
    return out;
}

QString waitForPdf(int jobId, int seconds)
{
    // The backend writes a hidden part file and renames it: a file found is complete.
    const QDir dir(qEnvironmentVariable("VELMORA_TEST_CUPS_PDF_DIR"));
    const QDeadlineTimer deadline(seconds * 1000);
    for (;;) {
        // For job 7 the pattern matches job_7-Report.pdf but not job_70-Report.pdf, because the
        // hyphen must follow the id. QDir::Files without QDir::Hidden leaves out the hidden part
        // file.
        const QStringList found = dir.entryList({QStringLiteral("job_%1-*.pdf").arg(jobId)}, QDir::Files);
        if (!found.isEmpty()) return dir.filePath(found.first());
        // The deadline is checked after each listing, so even with 0 seconds the directory is read
        // once.
        if (deadline.hasExpired()) return {};
        QThread::msleep(50);
    }
}

}  // namespace testsupport
