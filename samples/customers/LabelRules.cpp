/*
 * Turns an address memo into the lines a label takes, finds a field by name, and reads the
 * [Labels] section of an INI settings file to build a CUPS label printer. ConvertLines goes
 * through memoLines, and makeLabelPrinter goes through labelSettings.
 */
#include "samples/customers/LabelRules.h"

#include "core/ktuStringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace labels {

QStringList memoLines(const QString &memo)
{
    QStringList lines = ::memoLines(memo);
    while (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString ConvertLines(const QString &memo)
{
    return labels::memoLines(memo).join(QLatin1Char('|'));
}

int fieldIndex(const QStringList &fields, const QString &field)
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0) return i;
    // An unknown name gives 0, the same result as a match on the first entry.
    return 0;
}

LabelSettings labelSettings(const QString &settingsFile)
{
    LabelSettings s;
    if (settingsFile.isEmpty()) return s;
    QSettings ini(settingsFile, QSettings::IniFormat);
    s.queue = ini.value(QStringLiteral("Labels/Queue")).toString().trimmed();
    const QString folder = ini.value(QStringLiteral("Labels/LayoutFolder")).toString().trimmed();
    // A relative folder such as "layouts" resolves against the settings file's own folder; an
    // absolute folder stays as it is.
    if (!folder.isEmpty()) s.layoutFolder = QFileInfo(settingsFile).absoluteDir().absoluteFilePath(folder);
    return s;
}

std::unique_ptr<print::LabelPrinter> makeLabelPrinter(const QString &settingsFile)
{
    const LabelSettings s = labelSettings(settingsFile);
    const QString where = settingsFile.isEmpty() ? QStringLiteral("the settings file") : QDir::toNativeSeparators(settingsFile);
    return std::make_unique<print::CupsLabelPrinter>(
        s.queue, s.layoutFolder,
        QStringLiteral("No label printer is set: name its CUPS queue as Queue in section [Labels] of %1.").arg(where));
}

}  // namespace labels
