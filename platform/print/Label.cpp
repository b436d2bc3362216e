/*
 * Prints text onto labels laid out by JSON ".label" files kept in a folder, falling back to a
 * built-in Address layout when no file of that name exists. CupsLabelPrinter keeps one selected
 * layout and the lines set per field. print() builds a one-band report the size of the label, fits
 * each field's text into its box, picks a queue media name matching that size and sends the job.
 * ScriptedLabelPrinter prints nothing: it records each call as a command and answers from its
 * preset fieldList, fieldsFail and printError. Both set error_ on every call, so it always
 * describes the latest one.
 */
#include "platform/print/Label.h"

#include "platform/print/Print.h"
#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QRegularExpression>

#include <cmath>

namespace print {

namespace {

// Slack in millimetres so that rounding in the measure does not reject text that fits.
constexpr double FitToleranceMm = 0.05;
const QString LayoutSuffix = QStringLiteral(".label");

QString mmText(double mm)
{
    // Examples: 89 gives "89", 88.9 gives "88.9", 12.34 gives "12.3".
    QString s = QString::number(mm, 'f', 1);
    if (s.endsWith(QLatin1String(".0"))) s.chop(2);
    return s;
}

// Case-insensitive, first match wins; -1 when absent.
int indexOfField(const QStringList &names, const QString &field)
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

QStringList namesOf(const LabelLayout &layout)
{
    QStringList names;
    for (const LabelField &f : layout.fields) names << f.name;
    return names;
}

std::optional<LabelLayout> parseLayout(const QString &name, const QByteArray &bytes, QString *error)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    const auto fail = [&](const QString &why) -> std::optional<LabelLayout> {
        if (error) *error = QStringLiteral("Layout \"%1\" cannot be read: %2").arg(name, why);
        return std::nullopt;
    };
    // Covers both unparsable JSON and JSON whose top level is not an object.
    if (!doc.isObject()) return fail(parse.errorString());
    const QJsonObject o = doc.object();
    LabelLayout layout;
    layout.name = name;
    // A missing width or height reads as 0 and is rejected by the range check below.
    layout.sizeMm = QSizeF(o.value(QLatin1String("width")).toDouble(), o.value(QLatin1String("height")).toDouble());
    // The accepted range is 5 to 500 mm wide and 5 to 2000 mm high. The negated form also rejects
    // NaN.
    if (!(layout.sizeMm.width() >= 5 && layout.sizeMm.height() >= 5 && layout.sizeMm.width() <= 500 &&
          layout.sizeMm.height() <= 2000))
        return fail(QStringLiteral("its width and height must be 5 mm or more"));
    for (const QJsonValue &v : o.value(QLatin1String("fields")).toArray()) {
        const QJsonObject f = v.toObject();
        LabelField field;
        // Names are trimmed and upper-cased, e.g. " address" becomes "ADDRESS"; lookups elsewhere
        // ignore case anyway.
        field.name = f.value(QLatin1String("name")).toString().trimmed().toUpper();
        field.rect = QRectF(f.value(QLatin1String("x")).toDouble(), f.value(QLatin1String("y")).toDouble(),
                            f.value(QLatin1String("width")).toDouble(), f.value(QLatin1String("height")).toDouble());
        if (field.name.isEmpty()) return fail(QStringLiteral("a field has no name"));
        // Allows 0.01 mm past each edge, so a field 89.005 wide on an 89 mm label is accepted.
        if (field.rect.width() <= 0 || field.rect.height() <= 0 ||
            !QRectF(QPointF(0, 0), layout.sizeMm).adjusted(-0.01, -0.01, 0.01, 0.01).contains(field.rect))
            return fail(QStringLiteral("field %1 does not lie on the label").arg(field.name));
        // A missing font, size or bold key gives DejaVu Sans, 10 pt, not bold.
        field.font = QFont(f.value(QLatin1String("font")).toString(QStringLiteral("DejaVu Sans")));
        field.font.setPointSizeF(f.value(QLatin1String("size")).toDouble(10));
        field.font.setBold(f.value(QLatin1String("bold")).toBool());
        layout.fields.push_back(field);
    }
    // The first bad field stops the whole load; a layout must have at least one field.
    if (layout.fields.empty()) return fail(QStringLiteral("it has no fields"));
    return layout;
}

}  // namespace

LabelLayout addressLayout()
{
    LabelLayout layout;
    layout.name = QStringLiteral("Address");
    // An 89 x 28 mm label with one ADDRESS field inset 4 mm sideways and 2 mm from the top.
    layout.sizeMm = QSizeF(89, 28);
    LabelField address;
    address.name = QStringLiteral("ADDRESS");
    address.rect = QRectF(4, 2, 81, 24);
    address.font = QFont(QStringLiteral("DejaVu Sans"));
    address.font.setPointSizeF(10);
    layout.fields.push_back(address);
    return layout;
}

bool isLayoutName(const QString &name)
{
    // Rejects anything that could reach outside the folder: "/", "\", ":", "..", control
    // characters. Blank names and names over 100 characters are rejected too.
    if (name.trimmed().isEmpty() || name.size() > 100 || name.contains(QLatin1String(".."))) return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == u'/' || c == u'\\' || c == u':') return false;
    return true;
}

std::optional<LabelLayout> loadLayout(const QString &folder, const QString &name, QString *error)
{
    if (!isLayoutName(name)) {
        if (error) *error = QStringLiteral("\"%1\" is not a layout name (a name of the layout folder, without folders).").arg(name);
        return std::nullopt;
    }
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(name + LayoutSuffix);
    if (path.isEmpty() || !QFile::exists(path)) {
        // A file named Address in the folder wins over the built-in layout; the built-in one is
        // used with no folder at all.
        if (name.compare(QLatin1String("Address"), Qt::CaseInsensitive) == 0) return addressLayout();
        if (error)
            *error = folder.isEmpty() ? QStringLiteral("There is no layout \"%1\": no layout folder is set.").arg(name)
                                      : QStringLiteral("There is no layout \"%1\" in %2.").arg(name, QDir::toNativeSeparators(folder));
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("Layout \"%1\" cannot be read: %2").arg(name, file.errorString());
        return std::nullopt;
    }
    // Only the first 1 MiB (1 << 20 bytes) is read and parsed.
    return parseLayout(name, file.read(1 << 20), error);
}

std::optional<FittedText> fitLabelText(const QString &text, const QFont &font, const QSizeF &boxMm)
{
    const auto fits = [&](const QFont &f, bool wrap) {
        const QSizeF s = report::measureText(text, f, boxMm.width(), wrap);
        return s.width() <= boxMm.width() + FitToleranceMm && s.height() <= boxMm.height() + FitToleranceMm;
    };
    QFont f = font;
    // A font with no point size counts as 10 pt.
    const double size = f.pointSizeF() > 0 ? f.pointSizeF() : 10;
    // A font already below FitFloorPt is never shrunk, only tried at its own size.
    const double floor = std::min(size, report::FitFloorPt);
    // From 10 pt the sizes tried are 10, 9.5, 9 and so on down to just above the floor, all
    // unwrapped. Then the floor is tried unwrapped, and wrapping is tried only at the floor.
    for (double pt = size; pt > floor; pt -= 0.5) {
        f.setPointSizeF(pt);
        if (fits(f, false)) return FittedText{f, false};
    }
    f.setPointSizeF(floor);
    if (fits(f, false)) return FittedText{f, false};
    if (fits(f, true)) return FittedText{f, true};
    return std::nullopt;
}

QString labelMedia(const QString &queue, const QSizeF &sizeMm)
{
    // Matches PWG names ending in "_<w>x<h>mm" or "in", e.g. "..._4x6in" is read as 101.6 x 152.4
    // mm.
    static const QRegularExpression pwg(QStringLiteral("_(\\d+(?:\\.\\d+)?)x(\\d+(?:\\.\\d+)?)(mm|in)$"));
    // Sizes may differ by 0.5 mm and match in either orientation.
    const auto near = [](double a, double b) { return std::abs(a - b) <= 0.5; };
    for (const QString &media : mediaSupported(queue)) {
        const QRegularExpressionMatch m = pwg.match(media);
        if (!m.hasMatch()) continue;
        const double unit = m.captured(3) == QLatin1String("in") ? 25.4 : 1.0;
        const double w = m.captured(1).toDouble() * unit, h = m.captured(2).toDouble() * unit;
        if ((near(w, sizeMm.width()) && near(h, sizeMm.height())) ||
            (near(w, sizeMm.height()) && near(h, sizeMm.width())))
            return media;
    }
    // Without a matching queue medium a custom size is asked for, e.g. "Custom.89x28mm".
    return QStringLiteral("Custom.%1x%2mm").arg(mmText(sizeMm.width()), mmText(sizeMm.height()));
}

LabelPrinter::~LabelPrinter() = default;

// ---- the real side ---------------------------------------------------------------------------

CupsLabelPrinter::CupsLabelPrinter(const QString &queue, const QString &layoutFolder, const QString &noQueue)
    : queue_(queue.trimmed()),
      folder_(layoutFolder),
      noQueue_(noQueue.isEmpty() ? QStringLiteral("No label printer is set.") : noQueue),
      layout_(addressLayout())
{
}

bool CupsLabelPrinter::done(bool ok, const QString &error)
{
    // Success stores LabelNoError, so the error always belongs to the latest call.
    error_ = ok ? LabelNoError : error;
    return ok;
}

bool CupsLabelPrinter::selectLayout(const QString &name)
{
    QString why;
    std::optional<LabelLayout> layout = loadLayout(folder_, name.trimmed(), &why);
    if (!layout) return done(false, why);
    // A new layout drops the texts, as they were set for the old layout's fields.
    layout_ = std::move(*layout);
    texts_.clear();
    return done(true);
}

bool CupsLabelPrinter::openLayoutFile(const QString &fileName)
{
    QString name = fileName.trimmed();
    // The suffix is stripped regardless of case, so "Shipping.LABEL" selects "Shipping".
    if (name.endsWith(LayoutSuffix, Qt::CaseInsensitive)) name.chop(LayoutSuffix.size());
    return selectLayout(name);
}

QStringList CupsLabelPrinter::fields()
{
    done(true);
    return namesOf(layout_);
}

bool CupsLabelPrinter::setText(const QString &field, const QStringList &lines)
{
    const int i = indexOfField(namesOf(layout_), field);
    if (i < 0) return done(false, QStringLiteral("Layout \"%1\" has no field \"%2\".").arg(layout_.name, field));
    // Stored under the layout's own upper-case name, so print() can compare names exactly.
    const QString name = layout_.fields[size_t(i)].name;
    // Setting a field again replaces its lines instead of adding a second entry.
    for (auto &[f, text] : texts_)
        if (f == name) {
            text = lines;
            return done(true);
        }
    texts_.emplace_back(name, lines);
    return done(true);
}

bool CupsLabelPrinter::print()
{
    // Reset first, so a failed print leaves the job id at 0.
    jobId_ = 0;
    if (queue_.isEmpty()) return done(false, noQueue_);
    report::Report label;
    label.title = jobTitle.isEmpty() ? QStringLiteral("Label %1").arg(layout_.name) : jobTitle;
    // The page is exactly the label size with no margins, and the single band fills it, so field
    // rectangles in mm map straight onto the label.
    label.pageSize = QPageSize(layout_.sizeMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    label.margins = QMarginsF(0, 0, 0, 0);
    report::Band &band = label.addBand(report::BandType::Detail, layout_.sizeMm.height());
    for (const LabelField &field : layout_.fields) {
        QString text;
        for (const auto &[f, lines] : texts_)
            if (f == field.name) text = lines.join(QLatin1Char('\n'));
        // Fields given no text, or only empty lines, are left blank.
        if (text.isEmpty()) continue;
        const std::optional<FittedText> fitted = fitLabelText(text, field.font, field.rect.size());
        // The first field that does not fit fails the whole print; no job is sent.
        if (!fitted)
            return done(false, QStringLiteral("The text of %1 does not fit the label, even in %2 pt type.")
                                   .arg(field.name, QString::number(std::min(report::FitFloorPt, field.font.pointSizeF()))));
        report::Text &t = band.addLabel(field.rect.x(), field.rect.y(), field.rect.width(), field.rect.height(), text);
        t.font = fitted->font;
        t.wordWrap = fitted->wrap;
    }
    JobOptions options;
    options.printer = queue_;
    options.title = label.title;
    options.media = labelMedia(queue_, layout_.sizeMm);
    const JobResult job = report::printReport(label, options);
    if (!job) return done(false, job.error);
    jobId_ = job.jobId;
    return done(true);
}

// ---- the scripted side -----------------------------------------------------------------------

bool ScriptedLabelPrinter::selectLayout(const QString &name)
{
    // Records the command, then checks only that the name is a valid layout name.
    commands << QStringLiteral("SelectTemplate(%1)").arg(name);
    error_ = isLayoutName(name) ? LabelNoError : QStringLiteral("\"%1\" is not a layout name.").arg(name);
    return error_ == LabelNoError;
}

bool ScriptedLabelPrinter::openLayoutFile(const QString &fileName)
{
    commands << QStringLiteral("Open(%1)").arg(fileName);
    error_ = isLayoutName(fileName) ? LabelNoError : QStringLiteral("\"%1\" is not a layout name.").arg(fileName);
    return error_ == LabelNoError;
}

QStringList ScriptedLabelPrinter::fields()
{
    commands << QStringLiteral("Fields");
    // With fieldsFail set, an empty list comes back with an error.
    if (fieldsFail) {
        error_ = QStringLiteral("The fields cannot be read.");
        return {};
    }
    error_ = LabelNoError;
    return fieldList;
}

bool ScriptedLabelPrinter::setText(const QString &field, const QStringList &lines)
{
    commands << QStringLiteral("SetObjectText(%1,%2)").arg(field, lines.join(QLatin1Char('|')));
    // A field is accepted only when fieldList has it, ignoring case; the command is recorded
    // either way.
    error_ = indexOfField(fieldList, field) >= 0 ? LabelNoError : QStringLiteral("No field \"%1\".").arg(field);
    return error_ == LabelNoError;
}

bool ScriptedLabelPrinter::print()
{
    commands << QStringLiteral("Print");
    // A non-empty printError is returned as the failure of this print.
    error_ = printError.isEmpty() ? LabelNoError : printError;
    return error_ == LabelNoError;
}

}  // namespace print
