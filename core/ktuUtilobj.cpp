#include "core/ktuUtilobj.h"

#include "platform/data/DbGrid.h"
#include "platform/data/DisabledControls.h"
#include "platform/os/Desktop.h"
#include "platform/os/Os.h"
#include "platform/sheet/Xlsx.h"
#include "platform/ui/Seam.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <stdexcept>

TfrmktuUtilobj *frmktuUtilobj = nullptr;

namespace {

// A value as one cell: tabs and line breaks would split it into cells or rows.
QString cell(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    for (QChar &c : text)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) c = QLatin1Char(' ');
    return text;
}

// A plain number as the program shows one: "-12.50", "1,234", "+3".
bool isPlainNumber(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[-+]?(\\d{1,3}(,\\d{3})+|\\d+)?(\\.\\d+)?$"));
    return text.size() > 1 && text.contains(QRegularExpression(QStringLiteral("\\d"))) && number.match(text).hasMatch();
}

// A clipboard cell that a spreadsheet would take for a formula ("=", "+", "-"
// or "@" first) gets an apostrophe in front, which makes it plain text there;
// plain numbers, negative ones too, stay numbers.
QString clipboardCell(const QString &text)
{
    if (text.isEmpty()) return text;
    const QChar first = text.front();
    if (first != u'=' && first != u'+' && first != u'-' && first != u'@') return text;
    if (first != u'=' && first != u'@' && isPlainNumber(text)) return text;
    return QLatin1Char('\'') + text;
}

// A field's value as a typed workbook cell: amounts, numbers and dates as
// such, everything else as its text.
QVariant workbookCell(const data::Field &f)
{
    if (f.isNull()) return {};
    switch (f.type()) {
    case data::ColType::Money: return QVariant::fromValue(f.asMoney());
    case data::ColType::Hundredths: return f.value();
    case data::ColType::Integer:
    case data::ColType::BigInt: return f.asLargeInt();
    case data::ColType::Float: return f.asFloat();
    case data::ColType::Date: return f.asDate();
    case data::ColType::DateTime: return f.asDateTime();
    default: return cell(f.asString());
    }
}

// Holds the dataset's controls detached and brings it back to its row.
class KeepRow {
public:
    explicit KeepRow(data::Dataset &ds) : ds_(ds), quiet_(ds), mark_(ds.bookmark()) {}
    ~KeepRow()
    {
        try {
            if (mark_ && ds_.active() && ds_.bookmarkValid(mark_)) ds_.gotoBookmark(mark_);
        } catch (...) {
        }
    }
    KeepRow(const KeepRow &) = delete;
    KeepRow &operator=(const KeepRow &) = delete;

private:
    data::Dataset &ds_;
    data::DisabledControls quiet_;  // ends after the row is back
    data::Bookmark mark_;
};

}  // namespace

TfrmktuUtilobj::TfrmktuUtilobj(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmktuUtilobj"));
}

TfrmktuUtilobj::~TfrmktuUtilobj()
{
    if (frmktuUtilobj == this) frmktuUtilobj = nullptr;
}

void TfrmktuUtilobj::ktuExportDBGrid(data::DbGrid &grid, bool toSpreadsheet, const QString &sheetName)
{
    data::Dataset *ds = grid.dataSource() ? grid.dataSource()->dataset() : nullptr;
    if (!ds || !ds->active()) {
        ui::seam().message(QStringLiteral("Nothing to export!"), ui::Seam::Icon::Warning, int(ui::Seam::Button::Ok));
        return;
    }
    {
        ui::BusyCursor busy;
        KeepRow keep(*ds);
        ds->first();

        // The fields of the shown columns, in grid order.
        QList<data::Field *> fields;
        const data::DatasetModel &model = *grid.datasetModel();
        for (int c = 0; c < model.columnCount(); ++c)
            if (data::Field *f = model.fieldAt(c); f && model.column(c).visible) fields << f;

        QList<QVariantList> rows;
        QVariantList header;
        QString headerLine;
        for (const data::Field *f : fields) {
            header << cell(f->label());
            headerLine += clipboardCell(cell(f->label())) + QLatin1Char('\t');
        }
        rows << header;
        QStringList lines{headerLine};
        const int count = ds->recordCount();
        for (int r = 0; r < count; ++r) {
            QVariantList values;
            QString line;
            for (const data::Field *f : fields) {
                if (toSpreadsheet) values << workbookCell(*f);
                line += clipboardCell(cell(f->asString())) + QLatin1Char('\t');
            }
            if (toSpreadsheet) rows << values;
            lines << line;
            ds->next();
        }
        QGuiApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));

        if (toSpreadsheet) {
            QTemporaryDir dir(os::tempDir() + QStringLiteral("velmora-export-XXXXXX"));
            if (!dir.isValid()) throw std::runtime_error("Cannot create a temporary folder for the workbook");
            dir.setAutoRemove(false);  // the spreadsheet program reads it after we return
            const QString path = QDir(dir.path()).filePath(sheetName + QStringLiteral(".xlsx"));
            try {
                sheet::writeXlsx(path, sheetName, rows);
            } catch (...) {
                QDir(dir.path()).removeRecursively();
                throw;
            }
            if (!os::shellOpen(path))
                throw std::runtime_error(("Cannot open the workbook " + path).toStdString());
        }
    }
    if (!toSpreadsheet)
        ui::seam().message(QStringLiteral("Successfully exported to clipboard."), ui::Seam::Icon::Information,
                           int(ui::Seam::Button::Ok));
}
