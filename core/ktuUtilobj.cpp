#include "core/ktuUtilobj.h"

#include "platform/data/DbGrid.h"
#include "platform/os/Os.h"
#include "platform/sheet/Xlsx.h"
#include "platform/ui/Seam.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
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

// Holds the dataset's controls detached and brings it back to its row.
class KeepRow {
public:
    explicit KeepRow(data::Dataset &ds) : ds_(ds)
    {
        ds_.disableControls();
        mark_ = ds_.bookmark();
    }
    ~KeepRow()
    {
        try {
            if (mark_ && ds_.active() && ds_.bookmarkValid(mark_)) ds_.gotoBookmark(mark_);
        } catch (...) {
        }
        ds_.enableControls();
    }
    KeepRow(const KeepRow &) = delete;
    KeepRow &operator=(const KeepRow &) = delete;

private:
    data::Dataset &ds_;
    data::Bookmark mark_ = 0;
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

        QList<QStringList> rows;
        QStringList header;
        for (const data::Field *f : fields) header << cell(f->label());
        rows << header;
        const int count = ds->recordCount();
        for (int r = 0; r < count; ++r) {
            QStringList values;
            for (const data::Field *f : fields) values << cell(f->asString());
            rows << values;
            ds->next();
        }

        QStringList lines;
        for (const QStringList &row : rows) {
            QString line;
            for (const QString &v : row) line += v + QLatin1Char('\t');
            lines << line;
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
