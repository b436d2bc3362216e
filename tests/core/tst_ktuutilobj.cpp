// The grid export: clipboard text and the workbook, read back cell by cell.
#include "core/ktuUtilobj.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/Workbook.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QTest>

using data::ColType;

using testsupport::OpenCatcher;
using testsupport::Workbook;
using testsupport::readWorkbook;

// Fills a MemDataset with five rows behind a DbGrid, then exports through ktuExportDBGrid. The
// clipboard text or the workbook is read back. File URLs are caught by OpenCatcher, so the
// workbook is never opened by a real program.
class TestKtuUtilobj : public QObject {
    Q_OBJECT

    std::unique_ptr<data::MemDataset> ds;
    std::unique_ptr<data::DataSource> src;
    std::unique_ptr<data::DbGrid> grid;
    std::unique_ptr<TfrmktuUtilobj> frm;
    std::unique_ptr<ui::ScriptedSeam> user;
    OpenCatcher opened;

    // Sampled and Order are set only when given, so they stay null in rows 2, 4 and 5. That is why
    // those cells are empty on the clipboard and missing in the workbook rows. Amount goes through
    // setAsString, so "1234.5678" is parsed as Money.
    void addRow(const QString &code, const QString &memo, const QString &amount, const QString &sampled,
                const QString &hidden, const QString &order = {})
    {
        ds->append();
        (*ds)["Code"].setValue(code);
        (*ds)["Memo"].setValue(memo);
        (*ds)["Amount"].setAsString(amount);
        if (!sampled.isEmpty()) (*ds)["Sampled"].setAsString(sampled);
        if (!order.isEmpty()) (*ds)["Order"].setAsString(order);
        (*ds)["Hidden"].setValue(hidden);
        ds->post();
    }

    QString clipboard() const { return QGuiApplication::clipboard()->text(); }

    // The clipboard's cells: the header, then the values as text. A text that
    // a spreadsheet would take for a formula starts with an apostrophe; a
    // negative number stays a number.
    static QList<QStringList> clipboardCells()
    {
        // The memo's CR LF and tab come out as single spaces. Amounts show two decimals, so
        // 1234.5678 becomes 1234.57. Dates are padded, so 1/2/2025 becomes 01/02/2025. Hundredths
        // keep their own form, as in 10.5 and -2. Hidden is absent, and the header uses Code's
        // display label.
        return {{"Lab Code", "Memo", "Amount", "Sampled", "Order"},
                {"A1", "first line second line after a tab", "12.50", "12/13/2026", "10.5"},
                {"'=SUM(1,2)", "plain", "-3.00", "", ""},
                {"C3", "", "0.00", "01/02/2025", "-2"},
                {"-12.5", "'+1 555 0100", "1234.57", "", ""},
                {"'@cmd", "'-x", "-0.50", "", ""}};
    }

    // Day count from 1899-12-30, the serial a spreadsheet date cell stores. For example,
    // 1900-01-01 gives 2.
    static QString serial(int y, int m, int d) { return QString::number(QDate(1899, 12, 30).daysTo(QDate(y, m, d))); }

private slots:
    void initTestCase()
    {
        // Routes file URLs opened through QDesktopServices to opened's "open" slot.
        // cleanupTestCase removes the route again.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");
    }

    void cleanupTestCase()
    {
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void init()
    {
        opened.urls.clear();
        ds = std::make_unique<data::MemDataset>();
        ds->addField({"Code", ColType::Text, 10}).displayLabel = QStringLiteral("Lab Code");
        ds->addField({"Memo", ColType::Memo});
        ds->addField({"Amount", ColType::Money});
        ds->addField({"Sampled", ColType::Date});
        ds->addField({"Order", ColType::Hundredths});
        ds->addField({"Hidden", ColType::Text, 10});
        ds->open();
        addRow("A1", "first line\r\nsecond line\tafter a tab", "12.5", "12/13/2026", "h1", "10.5");
        addRow("=SUM(1,2)", "plain", "-3", "", "h2");
        addRow("C3", "", "0", "1/2/2025", "h3", "-2");
        addRow("-12.5", "+1 555 0100", "1234.5678", "", "h4");
        addRow("@cmd", "-x", "-0.5", "", "h5");
        src = std::make_unique<data::DataSource>(ds.get());
        grid = std::make_unique<data::DbGrid>();
        grid->setDataSource(src.get());
        // The Hidden entry and the trailing empty entry must never reach an export: every expected
        // header lists five columns.
        grid->columns().set({{"Code"}, {"Memo", "Notes"}, {"Amount"}, {"Sampled"}, {"Hidden", {}, 0, false}, {"Order"}, {}});
        frm = std::make_unique<TfrmktuUtilobj>();
        user = std::make_unique<ui::ScriptedSeam>();
        // The clipboard is seeded so that a test can show it was left untouched.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    }

    // Objects are destroyed in reverse order of creation, so the grid lets go of the source before
    // the source's dataset goes.
    void cleanup()
    {
        user.reset();
        frm.reset();
        grid.reset();
        src.reset();
        ds.reset();
    }

    void toClipboard()
    {
        // The cursor is moved off the first row so the test can show the export puts it back.
        ds->setRecNo(2);
        frm->ktuExportDBGrid(*grid, false, QStringLiteral("Data Grid"));
        QStringList lines;
        // Each line ends with a tab after its last cell, and lines are joined by '\n' with no
        // newline at the end.
        for (const QStringList &row : clipboardCells()) lines << row.join(QLatin1Char('\t')) + QLatin1Char('\t');
        QCOMPARE(clipboard(), lines.join(QLatin1Char('\n')));
        QCOMPARE(user->shown().size(), 1);
        QCOMPARE(user->lastText(), QStringLiteral("Successfully exported to clipboard."));
        QCOMPARE(user->shown().first().icon, ui::Seam::Icon::Information);
        QCOMPARE(ds->recNo(), 2);
        // After walking every row, the export must re-enable the dataset's controls and leave no
        // busy state open.
        QVERIFY(!ds->controlsDisabled());
        QCOMPARE(user->busyDepth(), 0);
        QVERIFY(opened.urls.isEmpty());
    }

    void emptyDatasetGivesHeaderOnly()
    {
        ds->emptyTable();
        frm->ktuExportDBGrid(*grid, false, QStringLiteral("Data Grid"));
        // An empty dataset still yields the header line and the success message.
        QCOMPARE(clipboard(), QStringLiteral("Lab Code\tMemo\tAmount\tSampled\tOrder\t"));
        QCOMPARE(user->lastText(), QStringLiteral("Successfully exported to clipboard."));
    }

    void closedDatasetHasNothingToExport_data()
    {
        QTest::addColumn<bool>("withDataset");
        QTest::newRow("closed") << true;
        QTest::newRow("no data source") << false;
    }

    void closedDatasetHasNothingToExport()
    {
        QFETCH(bool, withDataset);
        if (withDataset) ds->close();
        else grid->setDataSource(nullptr);
        // The spreadsheet flag is set, yet nothing is written, copied or opened, and only the
        // warning is shown.
        frm->ktuExportDBGrid(*grid, true, QStringLiteral("Data Grid"));
        QCOMPARE(user->texts(), QStringList{QStringLiteral("Nothing to export!")});
        QCOMPARE(user->shown().first().icon, ui::Seam::Icon::Warning);
        QCOMPARE(clipboard(), QStringLiteral("before"));
        QVERIFY(opened.urls.isEmpty());
    }

    void toSpreadsheet()
    {
        // readWorkbook unzips the file, so the test cannot run without unzip.
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QFAIL("unzip is needed to read the workbook back");
        ds->setRecNo(3);
        frm->ktuExportDBGrid(*grid, true, QStringLiteral("Data Grid"));
        QCOMPARE(opened.urls.size(), 1);
        const QString file = opened.urls.first().toLocalFile();
        // The file name is the export title plus .xlsx, in a folder under the system temp path.
        QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("Data Grid.xlsx"));
        QVERIFY(QFileInfo(file).absolutePath().startsWith(QDir::tempPath()));
        QVERIFY(QFileInfo::exists(file));

        // Text as text (never a formula, never neutralised: a text cell runs
        // nothing), amounts and dates as numbers that can be summed and sorted.
        const Workbook wb = readWorkbook(file);
        QCOMPARE(wb.sheetName, QStringLiteral("Data Grid"));
        const QList<QStringList> values = {{"Lab Code", "Memo", "Amount", "Sampled", "Order"},
                                           {"A1", "first line second line after a tab", "12.5", serial(2026, 12, 13), "10.5"},
                                           {"=SUM(1,2)", "plain", "-3"},
                                           {"C3", "", "0", serial(2025, 1, 2), "-2"},
                                           {"-12.5", "+1 555 0100", "1234.5678"},
                                           {"@cmd", "-x", "-0.5"}};
        QCOMPARE(wb.rows, values);
        // Header and text cells are strings. Amount, date and hundredths cells carry no string
        // type.
        const QList<QStringList> types = {{"s", "s", "s", "s", "s"}, {"s", "s", "", "", ""}, {"s", "s", ""},
                                          {"s", "-", "", "", ""},    {"s", "s", ""},         {"s", "s", ""}};
        QCOMPARE(wb.types, types);
        QVERIFY(!wb.hasFormula);
        // Amounts are stored raw (12.5) with a 0.00 format, and dates as serials with an
        // mm/dd/yyyy format.
        QVERIFY(wb.styles.contains("formatCode=\"0.00\""));
        QVERIFY(wb.styles.contains("formatCode=\"mm/dd/yyyy\""));

        // The clipboard holds the text; no message after the spreadsheet.
        QVERIFY(clipboard().startsWith(QStringLiteral("Lab Code\tMemo\tAmount\tSampled\tOrder\t\nA1\t")));
        QVERIFY(user->shown().isEmpty());
        QCOMPARE(ds->recNo(), 3);
        QVERIFY(!ds->controlsDisabled());
        // Removes the folder that held the workbook.
        QDir(QFileInfo(file).absolutePath()).removeRecursively();
    }

    // A workbook that cannot be written is the caller's error; the dataset and cursor are back.
    void spreadsheetFailureRestores()
    {
        // The colon in "Bad:Name" makes the workbook unwritable. The std::runtime_error must pass
        // out after the cursor, controls and busy state are restored, with nothing opened or
        // shown.
        ds->setRecNo(2);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 frm->ktuExportDBGrid(*grid, true, QStringLiteral("Bad:Name")));
        QCOMPARE(ds->recNo(), 2);
        QVERIFY(!ds->controlsDisabled());
        QCOMPARE(user->busyDepth(), 0);
        QVERIFY(opened.urls.isEmpty());
        QVERIFY(user->shown().isEmpty());
    }
};

QTEST_MAIN(TestKtuUtilobj)
#include "tst_ktuutilobj.moc"
