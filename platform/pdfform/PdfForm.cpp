#include "platform/pdfform/PdfForm.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <set>
#include <exception>

namespace pdfform {

namespace {

std::string utf8(const QString &s) { return s.toStdString(); }
QString text(const std::string &s) { return QString::fromStdString(s); }

QString typeWord(QPDFFormFieldObjectHelper &f)
{
    if (f.isRadioButton()) return QStringLiteral("Radio");
    if (f.isPushbutton()) return QStringLiteral("Button");
    if (f.isCheckbox()) return QStringLiteral("CheckBox");
    if (f.isText()) return QStringLiteral("Text");
    if (f.isChoice()) return QStringLiteral("Choice");
    if (f.getFieldType() == "/Sig") return QStringLiteral("Sig");
    return text(f.getFieldType()).mid(1);
}

// The /AP /N state names of a widget, "Off" among them, without the "/".
QStringList widgetStates(QPDFAnnotationObjectHelper &w)
{
    QStringList states;
    QPDFObjectHandle ap = w.getAppearanceDictionary();
    if (!ap.isDictionary()) return states;
    QPDFObjectHandle n = ap.getKey("/N");
    if (!n.isDictionary()) return states;
    for (const std::string &k : n.getKeys()) states << text(k).mid(1);
    return states;
}

// The widget's own on-state: its first /AP /N state that is not Off.
QString onState(QPDFAnnotationObjectHelper &w)
{
    for (const QString &s : widgetStates(w))
        if (s != QLatin1String("Off")) return s;
    return {};
}

// Helvetica's widths (1/1000 em) of the printable ASCII characters 32..126.
constexpr short kHelvetica[95] = {
    278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  // space../
    556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0..?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @..O
    667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,   // P.._
    333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,   // `..o
    556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};       // p..~

// A text string: plain for ASCII, else UTF-16BE with its byte-order mark.
QPDFObjectHandle pdfText(const QString &value)
{
    bool ascii = true;
    for (const QChar c : value) ascii = ascii && c.unicode() < 0x80;
    if (ascii) return QPDFObjectHandle::newString(value.toStdString());
    std::string bytes("\xFE\xFF");
    for (const QChar c : value) {
        bytes.push_back(char(c.unicode() >> 8));
        bytes.push_back(char(c.unicode() & 0xFF));
    }
    return QPDFObjectHandle::newString(bytes);
}

// The font name and size of a /DA text ("/Helv 10 Tf 0 g").
const QRegularExpression &daFont()
{
    static const QRegularExpression re(QStringLiteral("/([^\\s/]+)\\s+([0-9.]+)\\s+Tf"));
    return re;
}

}  // namespace

struct Form::Impl {
    QPDF pdf;
    std::unique_ptr<QPDFAcroFormDocumentHelper> acro;
    std::vector<QPDFFormFieldObjectHelper> fields;

    QPDFFormFieldObjectHelper *find(const QString &name)
    {
        const std::string n = utf8(name);
        for (auto &f : fields)
            if (f.getFullyQualifiedName() == n) return &f;
        return nullptr;
    }

    // libqpdf lists each widget of a field with several (its kids without a
    // name) as a field of its own: such widgets stand for their parent here.
    void collectFields()
    {
        std::set<QPDFObjGen> seen;
        for (auto &f : acro->getFormFields()) {
            QPDFObjectHandle o = f.getObjectHandle();
            if (!o.hasKey("/T") && o.getKey("/Parent").isDictionary()) o = o.getKey("/Parent");
            if (seen.insert(o.getObjGen()).second) fields.emplace_back(o);
        }
    }

    // The widgets of a field: its kids, or the field itself when the two are one.
    static std::vector<QPDFAnnotationObjectHelper> widgets(QPDFFormFieldObjectHelper &f)
    {
        std::vector<QPDFAnnotationObjectHelper> out;
        QPDFObjectHandle o = f.getObjectHandle();
        QPDFObjectHandle kids = o.getKey("/Kids");
        if (kids.isArray())
            for (QPDFObjectHandle &k : kids.getArrayAsVector()) out.emplace_back(k);
        else
            out.emplace_back(o);
        return out;
    }

    QPDFObjectHandle acroForm() { return pdf.getRoot().getKey("/AcroForm"); }

    // Draws a text widget at the size that fits, no smaller than MinFontSize;
    // false when the text is wider than the box even at that size.
    bool drawText(QPDFAnnotationObjectHelper &w, const QString &value)
    {
        QPDFObjectHandle widget = w.getObjectHandle();
        QPDFFormFieldObjectHelper asField(widget);
        QString da = text(asField.getDefaultAppearance());
        if (da.isEmpty()) da = QStringLiteral("/Helv 0 Tf 0 g");
        QRegularExpressionMatch m = daFont().match(da);
        const QPDFObjectHandle::Rectangle r = w.getRect();
        const double width = r.urx - r.llx - 4.0;
        const double height = r.ury - r.lly;
        double size = m.hasMatch() ? m.captured(2).toDouble() : 0.0;
        if (size <= 0.0) size = std::clamp(height * 0.7, MinFontSize, 12.0);
        bool fits = true;
        const double needed = helveticaWidth(value, size);
        if (needed > width) {
            size = width > 0 ? size * width / needed : MinFontSize;
            if (size < MinFontSize) {
                size = MinFontSize;
                fits = false;
            }
        }
        const QString sized = m.hasMatch()
            ? da.left(m.capturedStart(2)) + QString::number(size, 'f', 2) + da.mid(m.capturedEnd(2))
            : QStringLiteral("/Helv %1 Tf 0 g ").arg(size, 0, 'f', 2) + da;
        widget.replaceKey("/DA", QPDFObjectHandle::newString(utf8(sized)));
        asField.generateAppearance(w);
        return fits;
    }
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
        impl->pdf.setSuppressWarnings(true);
        impl->pdf.processFile(QFile::encodeName(path).constData());
        impl->acro = std::make_unique<QPDFAcroFormDocumentHelper>(impl->pdf);
        impl->collectFields();
    } catch (const std::exception &e) {
        if (error) *error = QStringLiteral("%1 is not a PDF form: %2").arg(path, QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    return std::unique_ptr<Form>(new Form(std::move(impl), path));
}

QList<Field> Form::fields() const
{
    QList<Field> out;
    for (auto &f : d->fields) {
        Field field{text(f.getFullyQualifiedName()), typeWord(f), {}};
        if (f.isChoice()) {
            for (const std::string &c : f.getChoices()) field.values << text(c);
        } else if (f.getFieldType() == "/Btn") {
            for (auto &w : Impl::widgets(f))
                for (const QString &s : widgetStates(w))
                    if (!field.values.contains(s)) field.values << s;
        }
        out << field;
    }
    return out;
}

bool Form::hasField(const QString &name) const { return d->find(name); }

SetResult Form::setValue(const QString &name, const QString &value)
{
    QPDFFormFieldObjectHelper *f = d->find(name);
    if (!f) return SetResult::Missing;
    try {
        std::vector<QPDFAnnotationObjectHelper> widgets = Impl::widgets(*f);
        QPDFObjectHandle field = f->getObjectHandle();
        if (f->isText() || f->isChoice()) {
            field.replaceKey("/V", pdfText(value));
            bool shown = winAnsi(value);
            for (auto &w : widgets)
                if (!d->drawText(w, value)) shown = false;
            return shown ? SetResult::Shown : SetResult::NotShown;
        }
        if (f->isCheckbox()) {
            const bool off = value == QLatin1String("Off");
            QString v = QStringLiteral("Off");
            bool matched = off;
            for (auto &w : widgets) {
                const QString on = onState(w);
                const bool tick = !off && !on.isEmpty() && (value == QLatin1String("1") || value == on);
                matched = matched || tick;
                if (tick && v == QLatin1String("Off")) v = on;
                w.getObjectHandle().replaceKey("/AS", QPDFObjectHandle::newName(utf8(QLatin1Char('/') + (tick ? on : QStringLiteral("Off")))));
            }
            if (!matched) return SetResult::Refused;
            field.replaceKey("/V", QPDFObjectHandle::newName(utf8(QLatin1Char('/') + v)));
            return SetResult::Shown;
        }
        if (f->isRadioButton()) {
            int pick = -1;
            for (size_t i = 0; i < widgets.size() && pick < 0; ++i)
                if (onState(widgets[i]) == value) pick = int(i);
            if (pick < 0 && value == QLatin1String("1") && !widgets.empty()) pick = 0;
            if (pick < 0) return SetResult::Refused;
            const QString on = onState(widgets[size_t(pick)]);
            for (size_t i = 0; i < widgets.size(); ++i)
                widgets[i].getObjectHandle().replaceKey(
                    "/AS", QPDFObjectHandle::newName(utf8(QLatin1Char('/') + (int(i) == pick ? on : QStringLiteral("Off")))));
            field.replaceKey("/V", QPDFObjectHandle::newName(utf8(QLatin1Char('/') + on)));
            return SetResult::Shown;
        }
    } catch (const std::exception &) {
        return SetResult::NotShown;
    }
    return SetResult::Refused;
}

bool Form::needAppearances() const { return d->acro->getNeedAppearances(); }
void Form::setNeedAppearances(bool on) { d->acro->setNeedAppearances(on); }

bool Form::hasXfa() const
{
    QPDFObjectHandle acro = d->acroForm();
    return acro.isDictionary() && acro.hasKey("/XFA");
}

void Form::dropXfa()
{
    QPDFObjectHandle acro = d->acroForm();
    if (acro.isDictionary()) acro.removeKey("/XFA");
}

void Form::flatten()
{
    // libqpdf flattens no field while viewers are asked to draw them: what
    // could be drawn here is what prints.
    d->acro->setNeedAppearances(false);
    QPDFPageDocumentHelper(d->pdf).flattenAnnotations(an_print);
    d->fields.clear();
}

QByteArray Form::bytes(QString *error) const
{
    try {
        QPDFWriter w(d->pdf);
        w.setOutputMemory();
        w.write();
        std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(b->getBuffer()), qsizetype(b->getSize()));
    } catch (const std::exception &e) {
        if (error) *error = QString::fromLocal8Bit(e.what());
        return {};
    }
}

bool Form::save(const QString &path, QString *error) const
{
    const QByteArray pdf = bytes(error);
    if (pdf.isEmpty()) return false;
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size() || !out.commit()) {
        if (error) *error = QStringLiteral("Cannot write %1: %2").arg(path, out.errorString());
        return false;
    }
    return true;
}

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
