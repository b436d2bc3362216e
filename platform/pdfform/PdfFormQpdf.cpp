// The libqpdf module of the fillable forms (PdfFormBackend.h).
#include "platform/pdfform/PdfFormBackend.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QRegularExpression>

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
    // An unrecognised /FT comes back without its slash, e.g. "/Xyz" gives "Xyz"; an empty type
    // gives an empty word.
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
    // Keys come back as "/Off", "/1" and so on; mid(1) strips the slash. They are listed in the
    // order getKeys gives them.
    for (const std::string &k : n.getKeys()) states << text(k).mid(1);
    return states;
}

// The widget's own on-state: its first /AP /N state that is not Off.
QString onState(QPDFAnnotationObjectHelper &w)
{
    for (const QString &s : widgetStates(w))
        if (s != QLatin1String("Off")) return s;
    // Empty when the widget has no /AP /N dictionary or only an Off state; the check box code then
    // never ticks that widget.
    return {};
}

// A text string: plain for ASCII, else UTF-16BE with its byte-order mark.
QPDFObjectHandle pdfText(const QString &value)
{
    bool ascii = true;
    // Example: "Lake View" is all ASCII and is stored as is; "Zoë" becomes FE FF 00 5A 00 6F 00
    // EB. Each UTF-16 unit is written high byte first, so a character outside the BMP goes out as
    // its surrogate pair.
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
    // Example: "/Helv 10 Tf 0 g" captures "Helv" and "10"; "/Helv 0 Tf" captures "0", which
    // drawText treats as an automatic size.
    static const QRegularExpression re(QStringLiteral("/([^\\s/]+)\\s+([0-9.]+)\\s+Tf"));
    return re;
}

// velmora_pdfform_open fills these in order: pdf reads the file, acro is built on pdf, and
// collectFields builds formFields from acro. The helpers stay valid only while pdf lives, and this
// object owns pdf.
class QpdfForm final : public Backend {
public:
    QPDF pdf;
    std::unique_ptr<QPDFAcroFormDocumentHelper> acro;
    std::vector<QPDFFormFieldObjectHelper> formFields;

    // A linear search by fully qualified name, compared as UTF-8 bytes; the first match wins.
    QPDFFormFieldObjectHelper *find(const QString &name)
    {
        const std::string n = utf8(name);
        for (auto &f : formFields)
            if (f.getFullyQualifiedName() == n) return &f;
        return nullptr;
    }

    // libqpdf lists each widget of a field with several (its kids without a
    // name) as a field of its own: such widgets stand for their parent here.
    void collectFields()
    {
        // Dedupes by object and generation number, so a parent with several unnamed kid widgets is
        // added once, at the place of its first widget.
        std::set<QPDFObjGen> seen;
        for (auto &f : acro->getFormFields()) {
            QPDFObjectHandle o = f.getObjectHandle();
            if (!o.hasKey("/T") && o.getKey("/Parent").isDictionary()) o = o.getKey("/Parent");
            if (seen.insert(o.getObjGen()).second) formFields.emplace_back(o);
        }
    }

    // The widgets of a field: its kids, or the field itself when the two are one.
    static std::vector<QPDFAnnotationObjectHelper> widgetsOf(QPDFFormFieldObjectHelper &f)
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
        // 4 points of the width are kept free as inner padding; the full height is used.
        const double width = r.urx - r.llx - 4.0;
        const double height = r.ury - r.lly;
        double size = m.hasMatch() ? m.captured(2).toDouble() : 0.0;
        // Example with an automatic size: a box 20 high gives 14, clamped to 12; a box 5 high
        // gives 3.5, raised to MinFontSize.
        if (size <= 0.0) size = std::clamp(height * 0.7, Form::MinFontSize, 12.0);
        bool fits = true;
        const double needed = Form::helveticaWidth(value, size);
        if (needed > width) {
            // The width grows linearly with size, so scaling by width/needed fits exactly.
            // Example: width 96 and 120 needed at 12 gives 9.6; 300 needed gives 3.84, which is
            // raised to 6 and counted as not fitting.
            size = width > 0 ? size * width / needed : Form::MinFontSize;
            if (size < Form::MinFontSize) {
                size = Form::MinFontSize;
                fits = false;
            }
        }
        // Swaps only the number, keeping font and colour, e.g. "/Helv 0 Tf 0 g" at 9.6 becomes
        // "/Helv 9.60 Tf 0 g". Without a Tf operator, a Helv one is put in front of the old text.
        const QString sized = m.hasMatch()
            ? da.left(m.capturedStart(2)) + QString::number(size, 'f', 2) + da.mid(m.capturedEnd(2))
            : QStringLiteral("/Helv %1 Tf 0 g ").arg(size, 0, 'f', 2) + da;
        // Written on the widget before generateAppearance, so the appearance is drawn at the
        // chosen size.
        widget.replaceKey("/DA", QPDFObjectHandle::newString(utf8(sized)));
        asField.generateAppearance(w);
        return fits;
    }

    QList<Field> fields() override
    {
        QList<Field> out;
        for (auto &f : formFields) {
            Field field{text(f.getFullyQualifiedName()), typeWord(f), {}};
            if (f.isChoice()) {
                for (const std::string &c : f.getChoices()) field.values << text(c);
            } else if (f.getFieldType() == "/Btn") {
                for (auto &w : widgetsOf(f))
                    for (const QString &s : widgetStates(w))
                        if (!field.values.contains(s)) field.values << s;
            }
            out << field;
        }
        return out;
    }

    bool hasField(const QString &name) override { return find(name); }

    SetResult setValue(const QString &name, const QString &value) override
    {
        QPDFFormFieldObjectHelper *f = find(name);
        if (!f) return SetResult::Missing;
        try {
            std::vector<QPDFAnnotationObjectHelper> widgets = widgetsOf(*f);
            QPDFObjectHandle field = f->getObjectHandle();
            if (f->isText() || f->isChoice()) {
                // /V is written first, so the exact value is kept even when it cannot be drawn.
                // Every widget is still drawn; one that does not fit, or text outside WinAnsi,
                // makes the result NotShown.
                field.replaceKey("/V", pdfText(value));
                bool shown = Form::winAnsi(value);
                for (auto &w : widgets)
                    if (!drawText(w, value)) shown = false;
                return shown ? SetResult::Shown : SetResult::NotShown;
            }
            if (f->isCheckbox()) {
                // "Off" unticks all widgets. "1" ticks every widget that has an on-state. Any
                // other value ticks the widgets whose on-state equals it. /V becomes the first
                // ticked widget's on-state. Example: "1" with on-states /1 and /Yes ticks both and
                // sets /V /1.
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
                // Picks the first widget whose on-state equals the value. "1" with no such widget
                // falls back to widget 0.
                for (size_t i = 0; i < widgets.size() && pick < 0; ++i)
                    if (onState(widgets[i]) == value) pick = int(i);
                if (pick < 0 && value == QLatin1String("1") && !widgets.empty()) pick = 0;
                if (pick < 0) return SetResult::Refused;
                const QString on = onState(widgets[size_t(pick)]);
                // Exactly one widget shows its on-state; all others get /AS /Off, and /V names the
                // picked on-state.
                for (size_t i = 0; i < widgets.size(); ++i)
                    widgets[i].getObjectHandle().replaceKey(
                        "/AS", QPDFObjectHandle::newName(utf8(QLatin1Char('/') + (int(i) == pick ? on : QStringLiteral("Off")))));
                field.replaceKey("/V", QPDFObjectHandle::newName(utf8(QLatin1Char('/') + on)));
                return SetResult::Shown;
            }
        } catch (const std::exception &) {
            // A libqpdf exception while setting counts as NotShown, not as Refused.
            return SetResult::NotShown;
        }
        // Push buttons, signatures and any other field type take no value.
        return SetResult::Refused;
    }

    bool needAppearances() override { return acro->getNeedAppearances(); }
    void setNeedAppearances(bool on) override { acro->setNeedAppearances(on); }

    bool hasXfa() override
    {
        QPDFObjectHandle form = acroForm();
        return form.isDictionary() && form.hasKey("/XFA");
    }

    void dropXfa() override
    {
        QPDFObjectHandle form = acroForm();
        if (form.isDictionary()) form.removeKey("/XFA");
    }

    void flatten() override
    {
        // libqpdf flattens no field while viewers are asked to draw them: what
        // could be drawn here is what prints.
        acro->setNeedAppearances(false);
        // Flattening removes the form, so formFields is cleared: afterwards fields() is empty,
        // hasField is false and setValue answers Missing.
        QPDFPageDocumentHelper(pdf).flattenAnnotations(an_print);
        formFields.clear();
    }

    QByteArray bytes(QString *error) override
    {
        try {
            QPDFWriter w(pdf);
            w.setOutputMemory();
            w.write();
            std::shared_ptr<Buffer> b = w.getBufferSharedPointer();
            // The QByteArray is built with its own copy of the bytes before the writer's buffer
            // goes away.
            return QByteArray(reinterpret_cast<const char *>(b->getBuffer()), qsizetype(b->getSize()));
        } catch (const std::exception &e) {
            if (error) *error = QString::fromLocal8Bit(e.what());
            return {};
        }
    }
};

}  // namespace

}  // namespace pdfform

pdfform::Backend *velmora_pdfform_open(const QString &path, QString *error)
{
    auto form = std::make_unique<pdfform::QpdfForm>();
    try {
        // Only warnings are silenced; a damaged or unreadable file still throws and is reported
        // below.
        form->pdf.setSuppressWarnings(true);
        // QFile::encodeName gives the path in the file system's local 8-bit encoding, as
        // processFile takes a char path.
        form->pdf.processFile(QFile::encodeName(path).constData());
        form->acro = std::make_unique<QPDFAcroFormDocumentHelper>(form->pdf);
        form->collectFields();
    } catch (const std::exception &e) {
        if (error) *error = QStringLiteral("%1 is not a PDF form: %2").arg(path, QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
    // Ownership passes to the caller; Form::open holds it in a unique_ptr.
    return form.release();
}
