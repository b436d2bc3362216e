/*
 * Builds the one-page fillable form that the fill tests work on, using the libqpdf object API, and
 * reads a filled copy back with the qpdf command-line tool. Maker holds the page, its /Annots
 * array, the P1[0] parent field and the two shared check box appearance streams, and places
 * widgets left to right in rows. writeStateForm makes the fonts and the page, then the field tree
 * F[0] → P1[0] → leaf fields, adds every field through Maker, and finally attaches the /AcroForm
 * with its default resources before writing. readForm parses qpdf's JSON into names, types, values
 * and appearance states, and a second qpdf run looks for /XFA.
 */
#include "tests/support/StateFormMaker.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <exception>

namespace testsupport {

// Partial names only; StateFormFields::name builds the full name. Narrow is also the one that
// writeStateForm gives the small width.
QStringList StateFormFields::texts()
{
    return {"SampleInitialPositive", "SampleOriginalPostiveID", "MethodOther", "LabUseReviewedByDate",
            "LabUseReviewedBy", "SourceOriginalPositiveID", "SourceInitialPositive", "VelmoraFooter",
            "SampleAddress", "SampleLocation", "SampleInvalidOther", "PWSname", "PWSid", "Collected", "City",
            "Comment", "Zero", "Empty", "DistDate", "SourceDate", "DistAddress", "SourceAddress", "Narrow"};
}

// Each of these is drawn with the on-state "1"; CBYesState is kept apart because its on-state is
// "Yes".
QStringList StateFormFields::checkBoxes()
{
    return {"CBMethod19", "CBMethod20", "CBMethod21", "CBMethod9221B", "CBMethod9221D", "CBMethod9221DE",
            "CBMethod9221DF", "CBMethod9221E", "CBMethod9221F", "CBMethod9222B", "CBMethod9222BE", "CBMethod9222BF",
            "CBMethod9222BG", "CBMethod9223", "CBMethodChromcult", "CBMethodColiBlue", "CBMethodColiert",
            "CBMethodColiert18", "CBMethodColiscan", "CBMethodColisure", "CBMethodColiTag", "CBMethodMiagar",
            "CBMethodReadycult", "cbSampleInvOther", "CBCollectedAM", "CBCollectedPM", "CBPresent", "CBNotPresent",
            "CBNo", "CBYes", "CBNA", "CBNotNA", "CBDistRoutine", "CBDistRepeat", "CBDistSpecial", "CBDistOther",
            "CBSrcRaw", "CBSrcRepeat", "CBSrcSpecial", "CBSrcOther"};
}

namespace {

using OH = QPDFObjectHandle;

OH parse(const std::string &text) { return OH::parse(text); }
std::string s(const QString &text) { return text.toStdString(); }
// PDF rectangles are [llx lly urx ury], so width and height become the far corner. rect(36, 740,
// 180, 14) gives [36.000000 740.000000 216.000000 754.000000], since std::to_string prints six
// decimals.
std::string rect(double x, double y, double w, double h)
{
    return "[" + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(x + w) + " " + std::to_string(y + h) + "]";
}

// The state of the form being built. x/y is where the next widget goes, starting at the top left.
// annots and p1Kids are handles to the arrays held by the page and by P1[0], so appending to them
// adds to the document.
struct Maker {
    QPDF pdf;
    OH page, annots, p1Kids, p1;
    OH onStream, offStream;
    double x = 36, y = 740;

    // Wraps to a new row when the widget would pass x = 590 on the 612-point page: the next row
    // starts at x = 36, 18 points lower. A widget wider than 554 still overflows its new row.
    void place(double w)
    {
        if (x + w > 590) {
            x = 36;
            y -= 18;
        }
    }
    // Every widget is made indirect, linked to the page and appended to /Annots; the cursor then
    // moves right by its width plus a 6-point gap. With a null parent the dictionary is itself the
    // field as well as the widget.
    OH widgetDict(OH parent, double w, double h, const std::string &extra)
    {
        place(w);
        OH d = pdf.makeIndirectObject(parse("<< /Type /Annot /Subtype /Widget /F 4 /Rect " + rect(x, y, w, h) + " " + extra + " >>"));
        d.replaceKey("/P", page);
        if (!parent.isNull()) d.replaceKey("/Parent", parent);
        annots.appendItem(d);
        x += w + 6;
        return d;
    }
    // The normal appearance of a button: the on-state, e.g. /1 or /Yes, and /Off point at the
    // shared streams, so all buttons use the same two streams.
    OH boxAppearance(const std::string &on)
    {
        OH n = OH::newDictionary();
        n.replaceKey("/" + on, onStream);
        n.replaceKey("/Off", offStream);
        OH ap = OH::newDictionary();
        ap.replaceKey("/N", n);
        return ap;
    }
    // Links a field to P1[0] both ways, /Parent up and /Kids down, so that full names read like
    // F[0].P1[0].City[0].
    void add(OH field)
    {
        field.replaceKey("/Parent", p1);
        p1Kids.appendItem(field);
    }
    void text(const QString &partial, double w)
    {
        // Font size 0 in /DA means auto-sized text. /Helv resolves through the AcroForm's /DR,
        // which writeStateForm sets up.
        OH f = widgetDict(OH::newNull(), w, 14, "/FT /Tx /DA (/Helv 0 Tf 0 g)");
        f.replaceKey("/T", OH::newString(s(partial + "[0]")));
        add(f);
    }
    void box(const QString &partial, const std::string &on)
    {
        // Each box starts unchecked: both value and appearance state are /Off.
        OH f = widgetDict(OH::newNull(), 12, 12, "/FT /Btn /V /Off /AS /Off /DA (/ZaDb 0 Tf 0 g)");
        f.replaceKey("/T", OH::newString(s(partial + "[0]")));
        f.replaceKey("/AP", boxAppearance(on));
        add(f);
    }
};

}  // namespace

bool writeStateForm(const QString &path, bool xfa, QString *error)
{
    try {
        Maker m;
        m.pdf.emptyPDF();
        OH helv = m.pdf.makeIndirectObject(
            parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
        OH zadb = m.pdf.makeIndirectObject(parse("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>"));
        // The page content only draws the title; the fields are annotations, not content.
        OH content = OH::newStream(&m.pdf, "BT /Helv 14 Tf 36 760 Td (State Laboratory Reporting Form) Tj ET");
        m.page = m.pdf.makeIndirectObject(parse("<< /Type /Page /MediaBox [0 0 612 792] >>"));
        OH resources = parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey("/Helv", helv);
        m.page.replaceKey("/Resources", resources);
        m.page.replaceKey("/Contents", content);
        m.annots = OH::newArray();
        m.page.replaceKey("/Annots", m.annots);
        // page and annots are read back from the document after addPage, so that later appends go
        // to the /Annots array the added page carries.
        QPDFPageDocumentHelper(m.pdf).addPage(QPDFPageObjectHelper(m.page), false);
        m.page = m.pdf.getAllPages().at(0);
        m.annots = m.page.getKey("/Annots");

        // The on appearance fills an 8×8 black square inside the 12×12 box, and the off appearance
        // is empty. Both are form XObjects the size of the box.
        m.onStream = OH::newStream(&m.pdf, "0 0 0 rg 2 2 8 8 re f");
        m.onStream.replaceDict(parse("<< /Type /XObject /Subtype /Form /BBox [0 0 12 12] /Resources << >> >>"));
        m.offStream = OH::newStream(&m.pdf, "");
        m.offStream.replaceDict(parse("<< /Type /XObject /Subtype /Form /BBox [0 0 12 12] /Resources << >> >>"));

        // Non-terminal fields: F[0] holds P1[0], which holds the leaf fields.
        OH top = m.pdf.makeIndirectObject(parse("<< /T (F[0]) >>"));
        m.p1 = m.pdf.makeIndirectObject(parse("<< /T (P1[0]) >>"));
        m.p1.replaceKey("/Parent", top);
        m.p1Kids = OH::newArray();
        m.p1.replaceKey("/Kids", m.p1Kids);
        top.replaceKey("/Kids", OH::newArray({m.p1}));
        // Read back from P1[0], so that add appends to the array stored in P1[0].
        m.p1Kids = m.p1.getKey("/Kids");

        // Text fields are 180 points wide, except Narrow at 30.
        for (const QString &t : StateFormFields::texts())
            m.text(t, t == StateFormFields::narrow() ? 30 : 180);
        for (const QString &b : StateFormFields::checkBoxes()) m.box(b, "1");
        m.box(StateFormFields::yesBox(), "Yes");

        // A radio group of two buttons, "1" and "2".
        OH radio = m.pdf.makeIndirectObject(parse("<< /FT /Btn /Ff 49152 /V /Off >>"));
        // The group is the field and carries the name and /V. Its two kid widgets have the
        // on-states 1 and 2, use the shared streams, and start /Off.
        radio.replaceKey("/T", OH::newString(s(StateFormFields::radio() + "[0]")));
        OH radioKids = OH::newArray();
        for (const char *on : {"1", "2"}) {
            OH w = m.widgetDict(radio, 12, 12, "/AS /Off");
            w.replaceKey("/AP", m.boxAppearance(on));
            radioKids.appendItem(w);
        }
        radio.replaceKey("/Kids", radioKids);
        m.add(radio);

        // A combo box.
        OH choice = m.widgetDict(OH::newNull(), 120, 14, "/FT /Ch /Ff 131072 /Opt [(Adams) (Brown)] /DA (/Helv 0 Tf 0 g)");
        // The combo box is a merged field and widget like the text fields, offering Adams and
        // Brown.
        choice.replaceKey("/T", OH::newString(s(StateFormFields::choice() + "[0]")));
        m.add(choice);

        // One text field shown twice.
        OH two = m.pdf.makeIndirectObject(parse("<< /FT /Tx /DA (/Helv 0 Tf 0 g) >>"));
        // As with the radio group, the field carries the name and the value, and its two kids are
        // bare widgets, so one value is shown in two places.
        two.replaceKey("/T", OH::newString(s(StateFormFields::twoWidgets() + "[0]")));
        OH twoKids = OH::newArray();
        for (int i = 0; i < 2; ++i) twoKids.appendItem(m.widgetDict(two, 120, 14, ""));
        two.replaceKey("/Kids", twoKids);
        m.add(two);

        // /DR makes /Helv and /ZaDb, which the fields' /DA strings use, resolvable. /Fields lists
        // only the top field, which reaches all the others through /Kids.
        OH acro = parse("<< /DA (/Helv 0 Tf 0 g) /DR << /Font << >> >> >>");
        acro.getKey("/DR").getKey("/Font").replaceKey("/Helv", helv);
        acro.getKey("/DR").getKey("/Font").replaceKey("/ZaDb", zadb);
        acro.replaceKey("/Fields", OH::newArray({top}));
        // With xfa, a stream holding an empty XDP packet is added; readForm reports it as hasXfa.
        if (xfa)
            acro.replaceKey("/XFA", OH::newStream(&m.pdf, "<xdp:xdp xmlns:xdp=\"http://ns.adobe.com/xdp/\"></xdp:xdp>"));
        m.pdf.getRoot().replaceKey("/AcroForm", m.pdf.makeIndirectObject(acro));

        // The path is passed in the local 8-bit file name encoding. A static /ID keeps the output
        // the same each time the same form is written.
        QPDFWriter w(m.pdf, QFile::encodeName(path).constData());
        w.setStaticID(true);
        w.write();
        return true;
    } catch (const std::exception &e) {
        // libqpdf reports failures by exception; they become the error text and false.
        if (error) *error = QString::fromLocal8Bit(e.what());
        return false;
    }
}

// Runs qpdf --json with only the acroform key. A run still going after 120 s, or a non-zero exit,
// returns a form with error set and no fields.
FilledForm readForm(const QString &path)
{
    FilledForm out;
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json"), QStringLiteral("--json-key=acroform"), path});
    if (!qpdf.waitForFinished(120000) || qpdf.exitCode() != 0) {
        out.error = QStringLiteral("qpdf --json failed: ") + QString::fromLocal8Bit(qpdf.readAllStandardError());
        return out;
    }
    const QJsonObject acro = QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object().value("acroform").toObject();
    out.needAppearances = acro.value("needappearances").toBool();
    for (const QJsonValue &v : acro.value("fields").toArray()) {
        const QJsonObject f = v.toObject();
        // Fields are keyed by full name. A later entry with the same full name, such as a second
        // widget of LabNo, reuses the same FilledField and adds its appearance state to the list,
        // so LabNo ends with two states.
        FilledField &field = out.fields[f.value("fullname").toString()];
        field.type = f.value("fieldtype").toString();
        const QJsonValue value = f.value("value");
        // Non-string values, such as a missing /V, become empty.
        field.value = value.isString() ? value.toString() : QString();
        // A "u:" prefix on string values is stripped, so text reads as typed; names keep their
        // "/".
        if (field.value.startsWith(QLatin1String("u:"))) field.value = field.value.mid(2);
        field.appearanceStates << f.value("annotation").toObject().value("appearancestate").toString();
    }
    QProcess qdf;
    // A second run writes the file in QDF form to stdout with object streams off, so every
    // dictionary key is plain text and a search finds /XFA. If this run times out, hasXfa stays
    // false.
    qdf.start(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), path, QStringLiteral("-")});
    if (qdf.waitForFinished(120000)) out.hasXfa = qdf.readAllStandardOutput().contains("/XFA");
    return out;
}

}  // namespace testsupport
