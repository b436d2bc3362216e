#include "platform/pdfform/PdfForm.h"

// The text measures of a form, shared by the program and the libqpdf module.
namespace pdfform {

namespace {

// Helvetica's widths (1/1000 em) of the printable ASCII characters 32..126.
constexpr short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space../
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0..?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @..O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P.._
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // `..o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // p..~

}  // namespace

bool Form::winAnsi(const QString &text)
{
    static const QString extra = QStringLiteral(
        u"\u20AC\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018\u2019"
        u"\u201C\u201D\u2022\u2013\u2014\u02DC\u2122\u0161\u203A\u0153\u017E\u0178");
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if ((u >= 0x20 && u <= 0x7E) || (u >= 0xA0 && u <= 0xFF)) continue;
        if (!extra.contains(c)) return false;
    }
    return true;
}

double Form::helveticaWidth(const QString &text, double size)
{
    double units = 0;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        units += (u >= 32 && u <= 126) ? kHelvetica[u - 32] : 556;
    }
    return units * size / 1000.0;
}

}  // namespace pdfform
