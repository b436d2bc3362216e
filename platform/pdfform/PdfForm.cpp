/*
 * Wraps a form made by the libqpdf module behind a small front that never touches libqpdf itself.
 * open() checks that the file exists, loads the module at first use, resolves its entry point and
 * takes ownership of the Backend it returns. All other calls forward to that Backend unchanged.
 * save() asks for the whole document as bytes first and writes them only when that succeeded.
 */
#include "platform/pdfform/PdfForm.h"
#include "platform/pdfform/PdfFormBackend.h"
#include "platform/os/SharedLib.h"

#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace pdfform {

namespace {

// The libqpdf module, loaded with the first form opened.
os::SharedLib &qpdfModule()
{
    // A function-local static: the module is loaded at the first call only, which is the first
    // open(), and stays loaded until the program ends.
    static os::SharedLib lib(VELMORA_PDFFORM_MODULE);
    return lib;
}

}  // namespace

struct Form::Impl {
    std::unique_ptr<Backend> form;
};

Form::Form(std::unique_ptr<Impl> impl, QString path) : d(std::move(impl)), path_(std::move(path)) {}
Form::~Form() = default;

std::unique_ptr<Form> Form::open(const QString &path, QString *error)
{
    if (!QFileInfo(path).isFile()) {
        if (error) *error = QStringLiteral("The PDF form %1 does not exist.").arg(path);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    try {
        // Any std::exception thrown while loading the module, resolving the entry point or opening
        // the file becomes the error text below.
        impl->form.reset(qpdfModule().fn<decltype(&::velmora_pdfform_open)>("velmora_pdfform_open")(path, error));
    } catch (const std::exception &e) {
        if (error) *error = QString::fromLocal8Bit(e.what());
    }
    // Null here covers both an entry point that returned null (it sets error itself) and the
    // exception caught above.
    if (!impl->form) return nullptr;
    return std::unique_ptr<Form>(new Form(std::move(impl), path));
}

// Only open() builds a Form, and only with a non-null backend, so these calls may dereference
// d->form without a check.
QList<Field> Form::fields() const { return d->form->fields(); }
bool Form::hasField(const QString &name) const { return d->form->hasField(name); }
SetResult Form::setValue(const QString &name, const QString &value) { return d->form->setValue(name, value); }
bool Form::needAppearances() const { return d->form->needAppearances(); }
void Form::setNeedAppearances(bool on) { d->form->setNeedAppearances(on); }
bool Form::hasXfa() const { return d->form->hasXfa(); }
void Form::dropXfa() { d->form->dropXfa(); }
void Form::flatten() { d->form->flatten(); }
QByteArray Form::bytes(QString *error) const { return d->form->bytes(error); }

bool Form::save(const QString &path, QString *error) const
{
    const QByteArray pdf = bytes(error);
    // bytes() returns empty with error already set, so nothing is written and the file at path is
    // left alone.
    if (pdf.isEmpty()) return false;
    QSaveFile out(path);
    // QSaveFile writes to a temporary file and replaces path only at commit(), so a failed open,
    // short write or commit leaves any existing file unchanged.
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

}  // namespace pdfform
