/*
 * Talks to a CUPS server through libcups, which is loaded on first use and called function by
 * function through CUPS_FN. Each entry point that reaches the server first runs quiet(), which
 * loads the library and turns password prompts into failures. Printer names are then checked with
 * isValidPrinterName. Requests are built by newRequest with the printer's URI and the current
 * user, sent with cupsDoRequest, and judged by failed(), which reads libcups's last status.
 * lastError() turns that status into readable text, and each response is released with ippDelete
 * once it has been read.
 */
#include "platform/print/Print.h"
#include "platform/os/SharedLib.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cups/cups.h>

namespace print {

namespace {

// libcups, loaded with the first printer asked for.
os::SharedLib &cupsLib()
{
    // A function-local static, so the library is opened by the first caller and this one handle
    // serves every later lookup for the life of the process.
    static os::SharedLib lib("libcups.so.2");
    return lib;
}
// Looks up f by name in libcups and types the pointer as the header's own declaration of f, so
// each call keeps the real signature; quiet() is the one place here that catches
// std::runtime_error around it.
#define CUPS_FN(f) (cupsLib().fn<decltype(&::f)>(#f))

// No terminal prompts: a request that needs a password fails instead.
const char *noPassword(const char *, http_t *, const char *, const char *, void *)
{
    // A null password tells libcups there is none, so a request that needs one ends with an
    // authentication status instead of prompting.
    return nullptr;
}

// Loads CUPS and keeps it from prompting; why it cannot be loaded, else "".
QString quiet()
{
    try {
        // The first libcups call forces the load; because every entry point calls quiet() first,
        // the callback is in place before any request is sent.
        CUPS_FN(cupsSetPasswordCB2)(noPassword, nullptr);
    } catch (const std::runtime_error &e) {
        return QStringLiteral("Printing is not available: %1").arg(QString::fromLocal8Bit(e.what()));
    }
    return {};
}

QString lastError()
{
    const ipp_status_t status = CUPS_FN(cupsLastError)();
    QString text = QString::fromUtf8(CUPS_FN(cupsLastErrorString)());
    // The last request's own message comes first, with the generic text for the status code as the
    // fallback; the common refusals get a plain prefix, as in "no such printer (<server text>)".
    if (text.isEmpty()) text = QString::fromUtf8(CUPS_FN(ippErrorString)(status));
    switch (status) {
    case IPP_STATUS_ERROR_FORBIDDEN:
        return QStringLiteral("not allowed (%1)").arg(text);
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("not authorised (%1)").arg(text);
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("no such printer (%1)").arg(text);
    default:
        return text;
    }
}

bool failed()
{
    // IPP statuses up to IPP_STATUS_OK_CONFLICTING are successes, so a request whose attributes
    // were ignored or substituted still counts as done.
    return CUPS_FN(cupsLastError)() > IPP_STATUS_OK_CONFLICTING;
}

QByteArray printerUri(const QString &printer)
{
    char uri[HTTP_MAX_URI];
    // The queue name becomes the resource path /printers/<name> on localhost, encoded by libcups.
    CUPS_FN(httpAssembleURIf)(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", 0, "/printers/%s",
                     printer.toUtf8().constData());
    return QByteArray(uri);
}

ipp_t *newRequest(ipp_op_t op, const QString &printer)
{
    ipp_t *request = CUPS_FN(ippNewRequest)(op);
    // Every operation names its target printer and the requesting user; cupsDoRequest takes the
    // request over and frees it, which is why callers never delete it.
    CUPS_FN(ippAddString)(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, printerUri(printer).constData());
    CUPS_FN(ippAddString)(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, CUPS_FN(cupsUser)());
    return request;
}

QString option(const cups_dest_t &dest, const char *name)
{
    // cupsGetOption gives null for an option the destination lacks, which reads here as an empty
    // string.
    return QString::fromUtf8(CUPS_FN(cupsGetOption)(name, dest.num_options, dest.options));
}

// The printer-state-message of one queue (cupsGetDests leaves it out).
QString stateMessage(const QString &printer)
{
    ipp_t *request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    CUPS_FN(ippAddString)(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    ipp_t *response = CUPS_FN(cupsDoRequest)(CUPS_HTTP_DEFAULT, request, "/");
    QString message;
    // The message is read only from a successful response holding a TEXT value; anything else
    // leaves it empty.
    if (response && !failed())
        if (ipp_attribute_t *m = CUPS_FN(ippFindAttribute)(response, "printer-state-message", IPP_TAG_TEXT))
            message = QString::fromUtf8(CUPS_FN(ippGetString)(m, 0, nullptr));
    CUPS_FN(ippDelete)(response);
    return message;
}

QString badName(const QString &printer)
{
    return QStringLiteral("\"%1\" is not a valid printer name").arg(printer);
}

Result queueCommand(ipp_op_t op, const QString &printer, const char *verb)
{
    if (!isValidPrinterName(printer)) return {false, badName(printer)};
    if (const QString why = quiet(); !why.isEmpty()) return {false, why};
    // The response is dropped at once; only libcups's last status decides the outcome, and
    // administrative operations go to the "/admin/" resource.
    CUPS_FN(ippDelete)(CUPS_FN(cupsDoRequest)(CUPS_HTTP_DEFAULT, newRequest(op, printer), "/admin/"));
    if (failed())
        return {false, QStringLiteral("Could not %1 printer \"%2\": %3").arg(QLatin1String(verb), printer, lastError())};
    return {true, {}};
}

}  // namespace

bool isValidPrinterName(const QString &name)
{
    if (name.isEmpty() || name.size() > 127) return false;
    // Each UTF-16 unit is checked: anything at or below a blank, DEL, the separators and both
    // quotes fail, while non-ASCII characters pass.
    for (const QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'#' || c == u'\\' || c == u'\'' ||
            c == u'"')
            return false;
    }
    return true;
}

QList<Printer> printers(QString *error)
{
    if (const QString why = quiet(); !why.isEmpty()) {
        if (error) *error = why;
        return {};
    }
    cups_dest_t *dests = nullptr;
    const int count = CUPS_FN(cupsGetDests2)(CUPS_HTTP_DEFAULT, &dests);
    // No destinations with a NOT_FOUND status is a server without queues, not a failure; a failing
    // status that still came with destinations is also accepted.
    if (count == 0 && failed() && CUPS_FN(cupsLastError)() != IPP_STATUS_ERROR_NOT_FOUND) {
        if (error) *error = QStringLiteral("Could not list the printers: %1").arg(lastError());
        return {};
    }
    // Cleared only on success, so an empty error means the list is complete.
    if (error) error->clear();
    QList<Printer> list;
    for (int i = 0; i < count; ++i) {
        const cups_dest_t &d = dests[i];
        // Named instances of a queue are skipped, so each queue appears once.
        if (d.instance) continue;
        Printer p;
        p.name = QString::fromUtf8(d.name);
        p.description = option(d, "printer-info");
        p.location = option(d, "printer-location");
        p.isDefault = d.is_default != 0;
        const QString accepting = option(d, "printer-is-accepting-jobs");
        // A queue that does not report the attribute counts as accepting.
        p.accepting = accepting.isEmpty() || accepting.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        // A missing state reads as 0, which is not the stopped state, so such a queue shows as not
        // paused.
        p.paused = option(d, "printer-state").toInt() == IPP_PSTATE_STOPPED;
        list << p;
    }
    CUPS_FN(cupsFreeDests)(count, dests);
    // The list holds its own copies, so the destinations are already freed; only refusing or
    // stopped queues cost the extra request for a state message.
    for (Printer &p : list)
        if ((!p.accepting || p.paused) && isValidPrinterName(p.name)) p.stateMessage = stateMessage(p.name);
    return list;
}

QString defaultPrinter()
{
    // A failed load is not reported here: the caller sees only an empty name.
    if (!quiet().isEmpty()) return {};
    cups_dest_t *dest = CUPS_FN(cupsGetNamedDest)(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) return {};
    const QString name = QString::fromUtf8(dest->name);
    CUPS_FN(cupsFreeDests)(1, dest);
    return name;
}

namespace {

QStringList keywordsOf(const QString &printer, const char *attribute, const char *what, QString *error)
{
    // Cleared first, so a successful call that finds no keywords also leaves error empty.
    if (error) error->clear();
    if (!isValidPrinterName(printer)) {
        if (error) *error = badName(printer);
        return {};
    }
    if (const QString why = quiet(); !why.isEmpty()) {
        if (error) *error = why;
        return {};
    }
    ipp_t *request = newRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, printer);
    CUPS_FN(ippAddString)(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 attribute);
    ipp_t *response = CUPS_FN(cupsDoRequest)(CUPS_HTTP_DEFAULT, request, "/");
    QStringList sources;
    if (!response || failed()) {
        if (error) *error = QStringLiteral("Could not read the %1 of \"%2\": %3").arg(QLatin1String(what), printer, lastError());
    } else if (ipp_attribute_t *a = CUPS_FN(ippFindAttribute)(response, attribute, IPP_TAG_ZERO)) {
        for (int i = 0; i < CUPS_FN(ippGetCount)(a); ++i) sources << QString::fromUtf8(CUPS_FN(ippGetString)(a, i, nullptr));
    }
    CUPS_FN(ippDelete)(response);
    return sources;
}

}  // namespace

QStringList mediaSources(const QString &printer, QString *error)
{
    return keywordsOf(printer, "media-source-supported", "paper sources", error);
}

QStringList mediaSupported(const QString &printer, QString *error)
{
    return keywordsOf(printer, "media-supported", "paper sizes", error);
}

Result pauseQueue(const QString &printer)
{
    return queueCommand(IPP_OP_PAUSE_PRINTER, printer, "pause");
}

Result resumeQueue(const QString &printer)
{
    return queueCommand(IPP_OP_RESUME_PRINTER, printer, "resume");
}

JobResult printFile(const QString &path, const JobOptions &options)
{
    JobResult result;
    if (const QString why = quiet(); !why.isEmpty()) {
        result.error = why;
        return result;
    }
    result.printer = options.printer.isEmpty() ? defaultPrinter() : options.printer;
    if (result.printer.isEmpty()) {
        result.error = QStringLiteral("There is no default printer.");
        return result;
    }
    if (!isValidPrinterName(result.printer)) {
        result.error = badName(result.printer);
        return result;
    }
    // The same range the setup dialog's copies box allows.
    if (options.copies < 1 || options.copies > 9999) {
        result.error = QStringLiteral("Copies must be between 1 and 9999, not %1.").arg(options.copies);
        return result;
    }
    // A keyword: a comma would make CUPS send several values.
    static const QRegularExpression keyword(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]*$"));
    if (!options.mediaSource.isEmpty() && !keyword.match(options.mediaSource).hasMatch()) {
        result.error = QStringLiteral("\"%1\" is not a valid paper source.").arg(options.mediaSource);
        return result;
    }
    if (!options.media.isEmpty() && !keyword.match(options.media).hasMatch()) {
        result.error = QStringLiteral("\"%1\" is not a valid paper size.").arg(options.media);
        return result;
    }
    // Checked before anything is submitted; a folder fails as well as a missing path.
    if (!QFileInfo(path).isFile()) {
        result.error = QStringLiteral("The file to print does not exist: %1").arg(path);
        return result;
    }

    cups_option_t *opts = nullptr;
    // cupsAddOption returns the new option count, which each later call and cupsFreeOptions need;
    // the options are freed whether or not the job was accepted.
    int n = CUPS_FN(cupsAddOption)("copies", QByteArray::number(options.copies).constData(), 0, &opts);
    if (!options.mediaSource.isEmpty())
        n = CUPS_FN(cupsAddOption)("media-source", options.mediaSource.toUtf8().constData(), n, &opts);
    if (!options.media.isEmpty()) n = CUPS_FN(cupsAddOption)("media", options.media.toUtf8().constData(), n, &opts);
    if (options.raw) n = CUPS_FN(cupsAddOption)("raw", "true", n, &opts);
    // Without a title the job is named after the file alone, so "/tmp/out/label.pdf" becomes
    // "label.pdf".
    const QByteArray title = (options.title.isEmpty() ? QFileInfo(path).fileName() : options.title).toUtf8();
    const int id = CUPS_FN(cupsPrintFile2)(CUPS_HTTP_DEFAULT, result.printer.toUtf8().constData(),
                                  QFile::encodeName(path).constData(), title.constData(), n, opts);
    CUPS_FN(cupsFreeOptions)(n, opts);
    // cupsPrintFile2 gives 0 when the job was not created, and the reason is then in libcups's
    // last status.
    if (id <= 0) {
        result.error = QStringLiteral("Printer \"%1\" did not accept the job: %2").arg(result.printer, lastError());
        return result;
    }
    result.jobId = id;
    return result;
}

}  // namespace print
