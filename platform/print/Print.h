#pragma once
// Printers and print queues through libcups: the printer list, the default
// printer, paper sources, jobs (a file with copies and a paper source) and
// pausing and resuming a queue.
//
// Everything talks IPP to the CUPS server that libcups is configured for (the
// local scheduler, or CUPS_SERVER). Printer names go into IPP requests only,
// never through a shell; a name that CUPS could not hold (empty, blanks,
// control characters, "/", "#", "\") is refused before anything is sent.
// Failures come back with the server's reason; nothing asks for a password on
// the terminal (a request that needs one fails as not authorised).
#include <QList>
#include <QString>
#include <QStringList>

namespace print {

struct Result {
    bool ok = false;
    QString error;  // why it failed
    explicit operator bool() const { return ok; }
};

struct Printer {
    QString name;
    QString description;  // printer-info
    QString location;
    bool isDefault = false;
    bool accepting = true;  // takes new jobs
    bool paused = false;    // queue stopped: jobs wait
    QString stateMessage;   // why it is paused or refuses jobs, as the server says
};

// The queues of the server, in its order. On failure the list is empty and
// error (when given) says why; an empty list without error is a server with
// no printers.
QList<Printer> printers(QString *error = nullptr);

// The default destination (the user's own choice first, as lp takes it); empty
// when there is none.
QString defaultPrinter();

// True for a name that CUPS can hold as a queue name.
bool isValidPrinterName(const QString &name);

// The printer's paper sources (IPP media-source-supported keywords, such as
// "auto", "manual", "tray-1"); empty when it names none. An unknown printer
// fails.
QStringList mediaSources(const QString &printer, QString *error = nullptr);

// The paper sizes the printer takes (IPP media-supported keywords, such as
// "na_letter_8.5x11in"); empty when it names none. An unknown printer fails.
QStringList mediaSupported(const QString &printer, QString *error = nullptr);

// Pauses (stops) or resumes a queue. Needs administrative rights on the
// server; a refusal comes back as an error with the server's reason.
Result pauseQueue(const QString &printer);
Result resumeQueue(const QString &printer);

struct JobOptions {
    QString printer;      // empty: the default printer
    int copies = 1;       // 1 to 9999
    QString mediaSource;  // paper source keyword (see mediaSources); empty: the printer's choice
    QString title;        // job name; empty: the file name
    QString media;        // paper size ("Letter", "A4", an IPP media name); empty: the printer's default
    bool raw = false;     // the bytes go to the printer as they are (printer commands), not as a PDF
};

struct JobResult {
    int jobId = 0;        // above 0 once the server accepted the job
    QString printer;      // the queue it went to
    QString error;
    bool ok() const { return jobId > 0; }
    explicit operator bool() const { return ok(); }
};

// Submits a file (PDF) as one job. Succeeds only when the server accepted the
// job (the job id comes back); a refusal (a queue that rejects jobs, an
// unknown printer, a bad option) is an error with the server's reason. What
// happens to the job later (paper out, a printer switched off) is the queue's
// business, as with any print job.
JobResult printFile(const QString &path, const JobOptions &options);

}  // namespace print
