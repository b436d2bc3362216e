#pragma once
// The address label's rules: the memo's lines as the label takes them, the
// field a text goes to, and the desk's label printer from the settings file
// (section [Labels]: Queue, the CUPS queue of the label printer; LayoutFolder,
// the folder of the layout files, relative to the settings file's folder).
#include "platform/print/Label.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace labels {

// The memo's lines, the empty lines at its end left out.
QStringList memoLines(const QString &memo);
// The lines joined by "|" (ConvertLines): "name|attention|street", no "|" at the end.
QString ConvertLines(const QString &memo);
// The entry of fields that field names (without regard to case), else 0.
int fieldIndex(const QStringList &fields, const QString &field);

struct LabelSettings {
    QString queue;
    QString layoutFolder;  // absolute; empty: only the built-in layout
};
LabelSettings labelSettings(const QString &settingsFile);

// The label printer the settings file names.
std::unique_ptr<print::LabelPrinter> makeLabelPrinter(const QString &settingsFile);

}  // namespace labels
