#pragma once
// The part of a form that libqpdf does, in a module of its own
// (velmora_pdfform_qpdf) that Form loads at the first form it opens, so that a
// program loads libqpdf and all it pulls in (GnuTLS, p11-kit, libjpeg) only
// when it first fills a form. Each call does what Form's call of that name says.
#include "platform/pdfform/PdfForm.h"

namespace pdfform {

class Backend {
public:
    virtual ~Backend() = default;
    virtual QList<Field> fields() = 0;
    virtual bool hasField(const QString &name) = 0;
    virtual SetResult setValue(const QString &name, const QString &value) = 0;
    virtual bool needAppearances() = 0;
    virtual void setNeedAppearances(bool on) = 0;
    virtual bool hasXfa() = 0;
    virtual void dropXfa() = 0;
    virtual void flatten() = 0;
    virtual QByteArray bytes(QString *error) = 0;
};

}  // namespace pdfform

// The module's entry point: the form of an existing file, or null with error
// set ("... is not a PDF form: ...").
extern "C" pdfform::Backend *velmora_pdfform_open(const QString &path, QString *error);
