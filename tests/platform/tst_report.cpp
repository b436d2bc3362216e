/*
 * Tests the banded report engine. A report::Report is given a page layout, a dataset and bands
 * holding labels, fields, computed texts, counts, sums and pictures. prepare() lays it out into a
 * document whose pages and items are checked directly, and exportPdf writes it so that pdftotext,
 * page renderings and image listings can read it back. The helpers build a lab dataset with
 * derived customers, dates and money values, and a 100 mm square page whose body size the paging
 * tests are based on. Checks cover paging, page-frame bands, groups, sub-details, child bands,
 * handlers, stretching, pictures, formats, empty and broken reports, joining reports into one PDF,
 * and the preview dialog driven by a scripted seam.
 */
#include "platform/data/Dataset.h"
#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/report/Report.h"
#include "platform/ui/ScriptedSeam.h"
#include "tests/support/PdfTools.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

#include <cstdlib>
#include <tuple>

using data::ColType;
using data::MemDataset;
using data::Money;
using report::BandType;
using testsupport::PdfInfo;
using testsupport::pdfInfo;
using testsupport::pdfText;

namespace {

// Lines of text with their blanks squeezed, for order checks.
QStringList lines(const QString &text)
{
    // Each line is simplified, so the runs of spaces pdftotext puts between items become single
    // spaces, and empty lines are dropped; "  L0001    1.23 " becomes "L0001 1.23".
    QStringList out;
    for (QString l : text.split(QLatin1Char('\n'))) {
        l = l.simplified();
        if (!l.isEmpty()) out << l;
    }
    return out;
}

// The pixel of a page image at dpi, xMm and yMm from its top-left corner.
QColor pixelAtMm(const QImage &page, int dpi, double xMm, double yMm)
{
    // Millimetres become pixels by dividing by 25.4 mm an inch and multiplying by dpi, then
    // truncating; at 72 dpi, 20 mm gives int(56.69) = 56.
    return page.pixelColor(int(xMm / 25.4 * dpi), int(yMm / 25.4 * dpi));
}

// Each of red, green and blue within tolerance of the other colour's.
bool colorNear(const QColor &a, const QColor &b, int tolerance)
{
    // The bound is inclusive and alpha is ignored, so a half-transparent pixel can match an opaque
    // colour.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// Left half of the picture in one colour, the rest as it is.
void fillLeftHalf(QImage &picture, const QColor &color)
{
    // With an odd width the middle column goes to the right half: for width 5, only x 0 and 1 are
    // filled.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() / 2; ++x) picture.setPixelColor(x, y, color);
}

// Labs: LabNo, Customer, Received (date), Total (money), Qty.
std::unique_ptr<MemDataset> makeLabs(int count)
{
    auto ds = std::make_unique<MemDataset>();
    ds->setObjectName(QStringLiteral("qLabs"));
    ds->addField({QStringLiteral("LabNo"), ColType::Text, 20});
    ds->addField({QStringLiteral("Customer"), ColType::Text, 10});
    ds->addField({QStringLiteral("Received"), ColType::Date});
    ds->addField({QStringLiteral("Total"), ColType::Money});
    ds->addField({QStringLiteral("Qty"), ColType::Integer});
    ds->addField({QStringLiteral("Notes"), ColType::Memo});
    ds->open();
    // Row i gets LabNo padded to four digits, customer C((i-1)/4+1), so four labs per customer, a
    // received date one day later every two labs, raw Money i*12345 (read elsewhere as 1.2345 per
    // lab) and Qty i. For i = 5 that is L0005, C2, the third day, raw 61725 and 5. Notes stays
    // empty.
    for (int i = 1; i <= count; ++i) {
        ds->append();
        (*ds)[QStringLiteral("LabNo")].setValue(QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')));
        (*ds)[QStringLiteral("Customer")].setValue(QStringLiteral("C%1").arg((i - 1) / 4 + 1));
        (*ds)[QStringLiteral("Received")].setValue(QDate(2026, 3, 1).addDays((i - 1) / 2));
        (*ds)[QStringLiteral("Total")].setValue(QVariant::fromValue(Money::fromRaw(i * 12345)));
        (*ds)[QStringLiteral("Qty")].setValue(i);
        ds->post();
    }
    // Leaves the dataset on its first row, where field reads and reports start.
    ds->first();
    return ds;
}

// A 100 x 100 mm page: margins 10, page header 10, page footer 10, so the
// body holds exactly 60 mm.
void squarePage(report::Report &rpt)
{
    rpt.pageSize = QPageSize(QSizeF(100, 100), QPageSize::Millimeter);
    // With 10 mm margins the printable area is 80 by 80 mm; the 10 mm page header and footer leave
    // the 60 mm body, so six 10 mm detail rows fill one page.
    rpt.margins = QMarginsF(10, 10, 10, 10);
    rpt.font = QFont(QStringLiteral("DejaVu Sans"), 8);
}

}  // namespace

class TestReport : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();

    void pageCountAndPageOfPages_data();
    void pageCountAndPageOfPages();
    void pageFrameBands();
    void forcedPageBreaks_data();
    void forcedPageBreaks();
    void groupsCloseOnTheirLastRow();
    void groupHeaderReprintedOnNewPage();
    void subDetails_data();
    void subDetails();
    void childBandsAndSkippedBands();
    void handlersSeePageAndRow();
    void runtimeHeightAndVisibility();
    void memoAndRichTextStretch();
    void imagesChangePerRow();
    void transparentPictures_data();
    void transparentPictures();
    void picturesNoFinerThan600Dpi_data();
    void picturesNoFinerThan600Dpi();
    void fieldFormats_data();
    void fieldFormats();
    void emptyDataset_data();
    void emptyDataset();
    void unknownFieldIsAnError();
    void datasetPositionsRestored();
    void concatenation();
    void pdfWriteFailure();
    void previewPagesThrough();
    void lineBreaks_data();
    void lineBreaks();
    void textsStayInTheirBoxes_data();
    void textsStayInTheirBoxes();

private:
    QTemporaryDir dir_;
    QString path(const QString &name) const { return dir_.filePath(name); }
};

void TestReport::initTestCase()
{
    QVERIFY(dir_.isValid());
    // pdfText runs pdftotext, so the tests cannot read PDFs back without it.
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "pdftotext (poppler-utils) missing");
}

void TestReport::pageCountAndPageOfPages_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("pages");
    QTest::newRow("one row") << 1 << 1;
    // Six 10 mm rows fill the 60 mm body exactly, so a seventh row starts page 2 and thirteen rows
    // need three pages.
    QTest::newRow("page exactly full") << 6 << 1;
    QTest::newRow("one row over") << 7 << 2;
    QTest::newRow("two pages exactly") << 12 << 2;
    QTest::newRow("three pages") << 13 << 3;
}

void TestReport::pageCountAndPageOfPages()
{
    QFETCH(int, rows);
    QFETCH(int, pages);
    auto labs = makeLabs(rows);
    report::Report rpt;
    squarePage(rpt);
    rpt.title = QStringLiteral("Count");
    rpt.dataset = labs.get();
    rpt.addBand(BandType::PageHeader, 10).addLabel(0, 0, 0, 5, QStringLiteral("HEADER"));
    rpt.addBand(BandType::Detail, 10).addField(0, 0, 40, 5, *labs, QStringLiteral("LabNo"));
    rpt.addBand(BandType::PageFooter, 10).addPageNumber(0, 2, 80, 5, QStringLiteral("Page %1 of %2"));

    // Counted without any output.
    rpt.prepare();
    QCOMPARE(rpt.pageCount(), pages);

    const QString pdf = path(QStringLiteral("count-%1.pdf").arg(rows));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(pdfInfo(pdf).pages, pages);
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfText(pdf, p);
        QVERIFY2(text.contains(QStringLiteral("Page %1 of %2").arg(p).arg(pages)), qPrintable(text));
        // Six rows a page, in order.
        const int firstRow = (p - 1) * 6 + 1;
        QVERIFY(text.contains(QStringLiteral("L%1").arg(firstRow, 4, 10, QLatin1Char('0'))));
        // The previous page's last row must not appear again on this page.
        if (p > 1) QVERIFY(!text.contains(QStringLiteral("L%1").arg(firstRow - 1, 4, 10, QLatin1Char('0'))));
    }
}

void TestReport::pageFrameBands()
{
    auto labs = makeLabs(13);  // three pages
    report::Report rpt;
    squarePage(rpt);
    rpt.dataset = labs.get();
    auto &header = rpt.addBand(BandType::PageHeader, 5);
    header.addLabel(0, 0, 0, 4, QStringLiteral("PAGEHEAD"));
    // The page header is left off page 1 and the page footer off the last page, so the title
    // stands first on page 1 and the summary ends the last page.
    header.printOnFirstPage = false;
    rpt.addBand(BandType::Title, 5).addLabel(0, 0, 0, 4, QStringLiteral("THETITLE"));
    rpt.addBand(BandType::ColumnHeader, 5).addLabel(0, 0, 0, 4, QStringLiteral("COLUMNS"));
    rpt.addBand(BandType::Detail, 10).addField(0, 0, 40, 5, *labs, QStringLiteral("LabNo"));
    auto &footer = rpt.addBand(BandType::PageFooter, 5);
    footer.addPageNumber(0, 0, 80, 4, QStringLiteral("Folio %1"));
    footer.printOnLastPage = false;
    rpt.addBand(BandType::Summary, 5).addLabel(0, 0, 0, 4, QStringLiteral("THEEND"));

    const QString pdf = path(QStringLiteral("frame.pdf"));
    QVERIFY(report::exportPdf(rpt, pdf).ok);
    const int pages = rpt.pageCount();
    // Only two or more pages are required, because the title, column header and summary share the
    // body; the loop checks every band on whichever pages result.
    QVERIFY(pages >= 2);
    for (int p = 1; p <= pages; ++p) {
        const QString text = pdfText(pdf, p);
        QCOMPARE(text.contains(QStringLiteral("PAGEHEAD")), p > 1);
        QCOMPARE(text.contains(QStringLiteral("THETITLE")), p == 1);
        QVERIFY(text.contains(QStringLiteral("COLUMNS")));
        QCOMPARE(text.contains(QStringLiteral("Folio %1").arg(p)), p < pages);
        QCOMPARE(text.contains(QStringLiteral("THEEND")), p == pages);
    }
    // Page header, title and column header come in that order at the top.
    const QStringList first = lines(pdfText(pdf, 1));
    // The page header is suppressed on page 1, so the title comes first there, followed by the
    // column header.
    QCOMPARE(first.value(0), QStringLiteral("THETITLE"));
    QCOMPARE(first.value(1), QStringLiteral("COLUMNS"));
    const QStringList second = lines(pdfText(pdf, 2));
    QCOMPARE(second.mid(0, 2), (QStringList{QStringLiteral("PAGEHEAD"), QStringLiteral("COLUMNS")}));
}

void TestReport::forcedPageBreaks_data()
{
    QTest::addColumn<bool>("title");
    QTest::addColumn<QStringList>("pages");  // the lines of each page, joined by "|"
    QTest::newRow("one invoice a page")
        << false << QStringList{QStringLiteral("HEAD|L0001"), QStringLiteral("HEAD|L0002"), QStringLiteral("HEAD|L0003|END")};
    // With a title the first page holds only the header and the title, because the first detail
    // row's forceNewPage now breaks after content. Without a title, row 1 stays on page 1.
    QTest::newRow("the title keeps its page")
        << true
        << QStringList{QStringLiteral("HEAD|TITLE"), QStringLiteral("HEAD|L0001"), QStringLiteral("HEAD|L0002"),
                       QStringLiteral("HEAD|L0003|END")};
}

void TestReport::forcedPageBreaks()
{
    QFETCH(bool, title);
    QFETCH(QStringList, pages);
    auto labs = makeLabs(3);
    report::Report rpt;
    squarePage(rpt);
    rpt.dataset = labs.get();
    rpt.addBand(BandType::PageHeader, 5).addLabel(0, 0, 0, 4, QStringLiteral("HEAD"));
    if (title) rpt.addBand(BandType::Title, 5).addLabel(0, 0, 0, 4, QStringLiteral("TITLE"));
    auto &row = rpt.addBand(BandType::Detail, 5);
    // Every detail row starts a page unless only the page header precedes it; the summary END
    // shares the last row's page.
    row.forceNewPage = true;
    row.addField(0, 0, 30, 4, *labs, QStringLiteral("LabNo"));
    rpt.addBand(BandType::Summary, 5).addLabel(0, 0, 0, 4, QStringLiteral("END"));
    const QString pdf = path(QStringLiteral("forced-%1.pdf").arg(title));
    QVERIFY(report::exportPdf(rpt, pdf).ok);
    QCOMPARE(rpt.pageCount(), pages.size());
    for (int p = 0; p < pages.size(); ++p)
        QCOMPARE(lines(pdfText(pdf, p + 1)).join(QLatin1Char('|')), pages.at(p));
}

void TestReport::groupsCloseOnTheirLastRow()
{
    // 10 labs: customers C1 (1-4), C2 (5-8), C3 (9-10); two labs a day.
    auto labs = makeLabs(10);
    report::Report rpt;
    rpt.font = QFont(QStringLiteral("DejaVu Sans"), 8);
    rpt.dataset = labs.get();
    // The key lambda is read on every row, and a change in its value closes the group and opens
    // the next. Customer is added first, so it is the outer group and day is the inner one.
    auto &customer = rpt.addGroupHeader(5, [&] { return (*labs)[QStringLiteral("Customer")].value(); });
    customer.addComputed(0, 0, 0, 4, [&] { return QStringLiteral("CUSTOMER %1").arg((*labs)[QStringLiteral("Customer")].asString()); });
    auto &day = rpt.addGroupHeader(5, [&] { return (*labs)[QStringLiteral("Received")].value(); });
    day.addField(0, 0, 40, 4, *labs, QStringLiteral("Received"), QStringLiteral("mm/dd/yy"));
    day.addLabel(40, 0, 0, 4, QStringLiteral("DAYSTART"));
    auto &row = rpt.addBand(BandType::Detail, 5);
    row.addField(10, 0, 30, 4, *labs, QStringLiteral("LabNo"));
    row.addField(60, 0, 30, 4, *labs, QStringLiteral("Total"), QStringLiteral("#,##0.00")).alignment = Qt::AlignRight;
    auto &dayEnd = rpt.addGroupFooter(day, 5);
    dayEnd.addLabel(0, 0, 0, 4, QStringLiteral("DAYEND"));
    // The footer prints while the dataset still stands on the group's last row, so the first day
    // footer shows L0002 rather than the next group's L0003.
    dayEnd.addField(20, 0, 20, 4, *labs, QStringLiteral("LabNo"));
    // The count covers only the rows of the group being closed: 2 per day here, and 4, 4 and 2 in
    // the customer footers.
    dayEnd.addCount(50, 0, 10, 4, *labs);
    auto &customerEnd = rpt.addGroupFooter(customer, 5);
    customerEnd.addLabel(0, 0, 0, 4, QStringLiteral("CUSTEND"));
    customerEnd.addField(20, 0, 20, 4, *labs, QStringLiteral("Customer"));
    customerEnd.addCount(50, 0, 10, 4, *labs);
    // The customer sum covers only that customer's labs; C1's four labs give 1.2345 * (1+2+3+4) =
    // 12.345, shown as 12.35.
    customerEnd.addSum(70, 0, 30, 4, *labs, QStringLiteral("Total"), QStringLiteral("#,##0.00"));
    auto &summary = rpt.addBand(BandType::Summary, 5);
    summary.addLabel(0, 0, 0, 4, QStringLiteral("GRAND"));
    summary.addCount(50, 0, 10, 4, *labs);
    // The grand sum covers all ten labs: 1.2345 * 55 = 67.8975, shown as $67.90 by the pattern
    // with its dollar sign.
    summary.addSum(70, 0, 30, 4, *labs, QStringLiteral("Total"), QStringLiteral("$#,##0.00"));

    const QString pdf = path(QStringLiteral("groups.pdf"));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY2(r.ok, qPrintable(r.error));
    const QStringList text = lines(pdfText(pdf));
    // Total of lab i is 1.2345 * i; C1: labs 1-4 = 12.345, C2: 5-8 = 32.097, C3: 9-10 = 23.4555.
    const QStringList expected{
        QStringLiteral("CUSTOMER C1"), QStringLiteral("03/01/26 DAYSTART"), QStringLiteral("L0001 1.23"),
        QStringLiteral("L0002 2.47"), QStringLiteral("DAYEND L0002 2"), QStringLiteral("03/02/26 DAYSTART"),
        QStringLiteral("L0003 3.70"), QStringLiteral("L0004 4.94"), QStringLiteral("DAYEND L0004 2"),
        QStringLiteral("CUSTEND C1 4 12.35"), QStringLiteral("CUSTOMER C2"), QStringLiteral("03/03/26 DAYSTART"),
        QStringLiteral("L0005 6.17"), QStringLiteral("L0006 7.41"), QStringLiteral("DAYEND L0006 2"),
        QStringLiteral("03/04/26 DAYSTART"), QStringLiteral("L0007 8.64"), QStringLiteral("L0008 9.88"),
        QStringLiteral("DAYEND L0008 2"), QStringLiteral("CUSTEND C2 4 32.10"), QStringLiteral("CUSTOMER C3"),
        QStringLiteral("03/05/26 DAYSTART"), QStringLiteral("L0009 11.11"), QStringLiteral("L0010 12.35"),
        QStringLiteral("DAYEND L0010 2"), QStringLiteral("CUSTEND C3 2 23.46"), QStringLiteral("GRAND 10 $67.90"),
    };
    QCOMPARE(text, expected);
}

void TestReport::groupHeaderReprintedOnNewPage()
{
    // 13 labs, customers of four; a body of 60 mm a page. Each group's header
    // and its child (10 mm) still fit at a page's foot, its first row does
    // not: the header comes again at the top of the next page, with its child
    // and its handler run anew.
    auto labs = makeLabs(13);
    report::Report rpt;
    squarePage(rpt);
    rpt.dataset = labs.get();
    rpt.addBand(BandType::PageHeader, 10).addLabel(0, 0, 0, 5, QStringLiteral("HEADER"));
    auto &customer = rpt.addGroupHeader(5, [&] { return (*labs)[QStringLiteral("Customer")].value(); });
    // With reprint on, a header whose group continues past a page break prints again at the top of
    // the next page.
    customer.reprintOnNewPage = true;
    customer.addComputed(0, 0, 0, 4, [&] { return QStringLiteral("CUSTOMER %1").arg((*labs)[QStringLiteral("Customer")].asString()); });
    QList<int> headerPages;
    // Records the page every time the header actually prints, reprints included.
    customer.beforePrint = [&](report::Band &b) {
        headerPages << b.page();
        return true;
    };
    customer.addChild(5).addLabel(0, 0, 0, 4, QStringLiteral("COLUMNS"));
    rpt.addBand(BandType::Detail, 10).addField(0, 0, 40, 5, *labs, QStringLiteral("LabNo"));
    rpt.addBand(BandType::PageFooter, 10).addPageNumber(0, 2, 80, 5, QStringLiteral("Page %1 of %2"));

    const QString pdf = path(QStringLiteral("reprint.pdf"));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(pdfInfo(pdf).pages, 4);
    QCOMPARE(lines(pdfText(pdf, 1)), QStringList({"HEADER", "CUSTOMER C1", "COLUMNS", "L0001", "L0002", "L0003",
                                                  "L0004", "CUSTOMER C2", "COLUMNS", "Page 1 of 4"}));
    QCOMPARE(lines(pdfText(pdf, 2)), QStringList({"HEADER", "CUSTOMER C2", "COLUMNS", "L0005", "L0006", "L0007",
                                                  "L0008", "CUSTOMER C3", "COLUMNS", "Page 2 of 4"}));
    QCOMPARE(lines(pdfText(pdf, 4)), QStringList({"HEADER", "CUSTOMER C4", "COLUMNS", "L0013", "Page 4 of 4"}));
    // C1 prints on page 1, while C2, C3 and C4 each print at one page's foot and again at the top
    // of the next: pages 1 and 2, 2 and 3, 3 and 4.
    QCOMPARE(headerPages, QList<int>({1, 1, 2, 2, 3, 3, 4}));

    // Without the flag the header prints once per group.
    customer.reprintOnNewPage = false;
    headerPages.clear();
    // prepare() lays the report out again and runs the handlers without writing a PDF; each header
    // now prints once, C1 and C2 on page 1, C3 on page 2 and C4 on page 3.
    rpt.prepare();
    QCOMPARE(headerPages, QList<int>({1, 1, 2, 3}));
}

void TestReport::subDetails_data()
{
    QTest::addColumn<bool>("printIfEmpty");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("rows only where there are some")
        << false << true
        << QStringList{QStringLiteral("LAB L0001"), QStringLiteral("TESTS"), QStringLiteral("L0001 pH"),
                       QStringLiteral("L0001 Lead"), QStringLiteral("2 TESTS"), QStringLiteral("LAB L0002"),
                       QStringLiteral("LAB L0003"), QStringLiteral("TESTS"), QStringLiteral("L0003 Iron"),
                       QStringLiteral("1 TESTS")};
    // With printIfEmpty the lab without tests still gets its sub-detail header and a footer
    // counting 0.
    QTest::newRow("header and footer without rows")
        << true << true
        << QStringList{QStringLiteral("LAB L0001"), QStringLiteral("TESTS"), QStringLiteral("L0001 pH"),
                       QStringLiteral("L0001 Lead"), QStringLiteral("2 TESTS"), QStringLiteral("LAB L0002"),
                       QStringLiteral("TESTS"), QStringLiteral("0 TESTS"), QStringLiteral("LAB L0003"),
                       QStringLiteral("TESTS"), QStringLiteral("L0003 Iron"), QStringLiteral("1 TESTS")};
    // An invisible sub-detail hides its header and footer too, whatever printIfEmpty says.
    QTest::newRow("switched off")
        << true << false
        << QStringList{QStringLiteral("LAB L0001"), QStringLiteral("LAB L0002"), QStringLiteral("LAB L0003")};
}

void TestReport::subDetails()
{
    QFETCH(bool, printIfEmpty);
    QFETCH(bool, visible);
    QFETCH(QStringList, expected);

    auto labs = makeLabs(3);
    MemDataset tests;
    tests.setObjectName(QStringLiteral("qTests"));
    tests.addField({QStringLiteral("LabNo"), ColType::Text, 20});
    tests.addField({QStringLiteral("Test"), ColType::Text, 20});
    tests.open();
    const std::pair<const char *, const char *> rows[] = {{"L0001", "pH"}, {"L0001", "Lead"}, {"L0003", "Iron"}};
    for (const auto &[lab, test] : rows) {
        tests.append();
        tests[QStringLiteral("LabNo")].setValue(QString::fromLatin1(lab));
        tests[QStringLiteral("Test")].setValue(QString::fromLatin1(test));
        tests.post();
    }
    // The tests follow the current lab, as a linked query would.
    tests.setFilter([&](data::Dataset &d) { return d[QStringLiteral("LabNo")].asString() == (*labs)[QStringLiteral("LabNo")].asString(); });
    labs->afterScroll = [&](data::Dataset &) {
        tests.setFiltered(false);
        tests.setFiltered(true);
    };
    // The labs move to their first row before filtering starts, so the first filter pass matches
    // L0001.
    labs->first();
    tests.setFiltered(true);

    report::Report rpt;
    rpt.font = QFont(QStringLiteral("DejaVu Sans"), 8);
    rpt.dataset = labs.get();
    rpt.addBand(BandType::Detail, 5).addComputed(0, 0, 0, 4, [&] { return QStringLiteral("LAB ") + (*labs)[QStringLiteral("LabNo")].asString(); });
    auto &sub = rpt.addSubDetail(tests, 5);
    sub.printIfEmpty = printIfEmpty;
    sub.visible = visible;
    sub.addField(10, 0, 20, 4, tests, QStringLiteral("LabNo"));
    sub.addField(40, 0, 30, 4, tests, QStringLiteral("Test"));
    rpt.addSubDetailHeader(sub, 5).addLabel(10, 0, 0, 4, QStringLiteral("TESTS"));
    auto &foot = rpt.addSubDetailFooter(sub, 5);
    // The count resets after each footer prints, so the footers show 2, then 0 or nothing, then 1,
    // instead of a running total of 3.
    foot.addCount(10, 0, 10, 4, tests).resetAfterPrint = true;
    foot.addLabel(20, 0, 0, 4, QStringLiteral("TESTS"));

    const QString pdf = path(QStringLiteral("sub.pdf"));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(lines(pdfText(pdf)), expected);
}

void TestReport::childBandsAndSkippedBands()
{
    auto labs = makeLabs(4);
    report::Report rpt;
    rpt.font = QFont(QStringLiteral("DejaVu Sans"), 8);
    rpt.dataset = labs.get();
    auto &title = rpt.addBand(BandType::Title, 5);
    title.addLabel(0, 0, 0, 4, QStringLiteral("TITLE"));
    title.addChild(5).addLabel(0, 0, 0, 4, QStringLiteral("TITLECHILD"));
    title.addChild(5).addLabel(0, 0, 0, 4, QStringLiteral("TITLEGRANDCHILD"));

    auto &row = rpt.addBand(BandType::Detail, 5);
    row.addField(0, 0, 30, 4, *labs, QStringLiteral("LabNo"));
    row.beforePrint = [](report::Band &b) { return b.row() % 2 == 1; };  // skips the even rows
    // A child band still prints when beforePrint skips its parent: L0002 and L0004 are skipped,
    // yet their NOTE lines appear.
    auto &note = row.addChild(5);
    note.addComputed(10, 0, 0, 4, [&] { return QStringLiteral("NOTE ") + (*labs)[QStringLiteral("LabNo")].asString(); });
    // Row 3's note is skipped while the note's own child still prints LAST 3.
    note.beforePrint = [](report::Band &b) { return b.row() != 3; };
    auto &hidden = note.addChild(5);
    hidden.visible = false;
    hidden.addLabel(0, 0, 0, 4, QStringLiteral("NEVER"));
    // The invisible band never prints NEVER, but its child prints LAST with the row's Qty on every
    // row.
    hidden.addChild(5).addComputed(20, 0, 0, 4, [&] { return QStringLiteral("LAST ") + (*labs)[QStringLiteral("Qty")].asString(); });

    const QString pdf = path(QStringLiteral("children.pdf"));
    QVERIFY(report::exportPdf(rpt, pdf).ok);
    const QStringList expected{
        QStringLiteral("TITLE"),      QStringLiteral("TITLECHILD"), QStringLiteral("TITLEGRANDCHILD"),
        QStringLiteral("L0001"),      QStringLiteral("NOTE L0001"), QStringLiteral("LAST 1"),
        QStringLiteral("NOTE L0002"), QStringLiteral("LAST 2"),     QStringLiteral("L0003"),
        QStringLiteral("LAST 3"),     QStringLiteral("NOTE L0004"), QStringLiteral("LAST 4"),
    };
    QCOMPARE(lines(pdfText(pdf)), expected);
}

void TestReport::handlersSeePageAndRow()
{
    auto labs = makeLabs(8);
    report::Report rpt;
    squarePage(rpt);
    rpt.dataset = labs.get();
    QList<QPair<int, int>> seen, headers, starts;
    // onStartPage gets the number of the page being started together with the report's own
    // currentPage().
    rpt.onStartPage = [&](report::Report &r, int page) { starts << qMakePair(page, r.currentPage()); };
    auto &head = rpt.addBand(BandType::PageHeader, 10);
    head.beforePrint = [&](report::Band &b) {
        headers << qMakePair(b.page(), b.row());
        return true;
    };
    auto &row = rpt.addBand(BandType::Detail, 10);
    row.beforePrint = [&](report::Band &b) {
        seen << qMakePair(b.page(), b.row());
        return true;
    };
    rpt.addBand(BandType::PageFooter, 10);  // six rows a page
    rpt.prepare();
    QCOMPARE(rpt.pageCount(), 2);
    const QList<QPair<int, int>> expected{{1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 7}, {2, 8}};
    // Row 7 is fitted after its handler ran on page 1; it prints on page 2.
    QCOMPARE(seen, expected);
    // Page headers run with the row that is current when the page starts: row 1 on page 1, and row
    // 7 on page 2 because row 7 caused the break.
    QCOMPARE(headers, (QList<QPair<int, int>>{{1, 1}, {2, 7}}));
    QCOMPARE(starts, (QList<QPair<int, int>>{{1, 1}, {2, 2}}));
    // currentPage() goes back to 0 once prepare() has finished.
    QCOMPARE(rpt.currentPage(), 0);
}

void TestReport::runtimeHeightAndVisibility()
{
    auto labs = makeLabs(6);
    report::Report rpt;
    squarePage(rpt);
    rpt.dataset = labs.get();
    auto &row = rpt.addBand(BandType::Detail, 10);
    row.addField(0, 0, 30, 4, *labs, QStringLiteral("LabNo"));
    auto &flag = row.addLabel(40, 0, 0, 4, QStringLiteral("FLAG"));
    row.beforePrint = [&](report::Band &b) {
        b.height = b.row() == 2 ? 45 : 10;  // row 2 leaves room for one more row only
        // The label's visibility is set per row from the handler, so FLAG appears only beside
        // L0004.
        flag.visible = b.row() == 4;
        return true;
    };
    rpt.addBand(BandType::PageFooter, 20);  // a body of 60 mm
    const QString pdf = path(QStringLiteral("runtime.pdf"));
    QVERIFY(report::exportPdf(rpt, pdf).ok);
    QCOMPARE(rpt.pageCount(), 2);
    QCOMPARE(lines(pdfText(pdf, 1)), (QStringList{QStringLiteral("L0001"), QStringLiteral("L0002")}));
    QCOMPARE(lines(pdfText(pdf, 2)),
             (QStringList{QStringLiteral("L0003"), QStringLiteral("L0004 FLAG"), QStringLiteral("L0005"),
                          QStringLiteral("L0006")}));
    // Row 3 (10 mm) did not fit in the 5 mm left under rows 1 and 2 (55 of 60 mm).
    const report::Item &third = rpt.document().pages[1].items.front();
    QCOMPARE(third.text, QStringLiteral("L0003"));
    // This page has no page header, so its first row sits at the 10 mm top margin.
    QCOMPARE(third.rect.top(), 10.0);
}

void TestReport::memoAndRichTextStretch()
{
    auto labs = makeLabs(2);
    labs->first();
    // The first lab gets twelve lines of notes; the second keeps its empty Notes.
    labs->edit();
    QStringList notes;
    for (int i = 1; i <= 12; ++i) notes << QStringLiteral("Note line %1 about the sample").arg(i);
    (*labs)[QStringLiteral("Notes")].setValue(notes.join(QLatin1Char('\n')));
    labs->post();

    report::Report rpt;
    rpt.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    rpt.dataset = labs.get();
    auto &row = rpt.addBand(BandType::Detail, 8);
    row.addField(0, 0, 30, 5, *labs, QStringLiteral("LabNo"));
    auto &memo = row.addFieldMemo(40, 0, 100, 5, *labs, QStringLiteral("Notes"));
    auto &summary = rpt.addBand(BandType::Summary, 8);
    auto &rich = summary.addRichText(0, 2, 60, 4,
                                     QStringLiteral("<p><b>Case</b> narrative with a sentence long enough to "
                                                    "wrap over several lines at sixty millimetres wide.</p>"));
    summary.addLabel(0, 0, 0, 2, QStringLiteral("SUMMARYTOP"));

    rpt.prepare();
    const auto &items = rpt.document().pages.at(0).items;
    auto find = [&](const QString &text) -> const report::Item * {
        for (const auto &it : items)
            if (it.text.startsWith(text)) return &it;
        return nullptr;
    };
    const report::Item *memoItem = find(QStringLiteral("Note line 1 "));
    QVERIFY(memoItem);
    // Twelve lines of 10 pt need well over 40 mm; the band grew with them.
    QVERIFY2(memoItem->rect.height() > 40, qPrintable(QString::number(memoItem->rect.height())));
    const report::Item *second = find(QStringLiteral("L0002"));
    QVERIFY(second);
    // Row 2 must start at or below the stretched memo's bottom; 1e-6 absorbs floating-point error.
    QVERIFY(second->rect.top() >= memoItem->rect.bottom() - 1e-6);
    // The second lab has no notes: its row keeps the designed height.
    const report::Item *richItem = find(QStringLiteral("<p><b>Case"));
    QVERIFY(richItem);
    QCOMPARE(richItem->kind, report::Item::Kind::RichText);
    // The summary starts after row 2's 8 mm, and the rich text's top lies no higher than that; its
    // item keeps the HTML source as its text.
    QVERIFY(richItem->rect.top() >= second->rect.top() + 8 - 1e-6);
    QVERIFY(richItem->rect.height() > 8);  // at least two lines
    QVERIFY(memo.autoStretch && rich.autoStretch);

    const QString pdf = path(QStringLiteral("stretch.pdf"));
    QVERIFY(report::exportPdf(rpt.document(), pdf).ok);
    const QString text = pdfText(pdf);
    QVERIFY(text.contains(QStringLiteral("Note line 12 about the sample")));
    QVERIFY(text.contains(QStringLiteral("Case narrative")));
    // The tags are rendered as formatting, not printed as text.
    QVERIFY(!text.contains(QStringLiteral("<b>")));
}

void TestReport::imagesChangePerRow()
{
    auto labs = makeLabs(3);
    report::Report rpt;
    rpt.dataset = labs.get();
    auto &row = rpt.addBand(BandType::Detail, 12);
    auto &picture = row.addImage(0, 0, 10, 10);
    int calls = 0;
    // The source is called once per row, so each row can draw a different picture; calls counts 3
    // for three rows.
    picture.source = [&] {
        ++calls;
        QImage img(20, 20, QImage::Format_RGB32);
        const int qty = (*labs)[QStringLiteral("Qty")].asInteger();
        img.fill(qty == 1 ? Qt::red : qty == 2 ? Qt::green : Qt::blue);
        return img;
    };
    row.addImage(20, 0, 10, 10);  // no picture: nothing placed
    rpt.prepare();
    QCOMPARE(calls, 3);
    const QImage page = rpt.document().pageImage(0, 72);
    // Row i's picture spans 10 mm from the top margin + 12 mm per row; sample its middle.
    auto colorAt = [&](int rowIndex) {
        // The 10 in both terms is the margin and the 5 the middle of the 10 mm picture; row 0
        // samples 15 mm, 15 mm, which is pixel 42, 42 at 72 dpi.
        const double xMm = 10 + 5, yMm = 10 + 12 * rowIndex + 5;
        return page.pixelColor(int(xMm / 25.4 * 72), int(yMm / 25.4 * 72));
    };
    QCOMPARE(colorAt(0), QColor(Qt::red));
    QCOMPARE(colorAt(1), QColor(Qt::green));
    QCOMPARE(colorAt(2), QColor(Qt::blue));
    int images = 0;
    // Only the three pictures from the first image count; the second image adds no item.
    for (const auto &it : rpt.document().pages[0].items) images += it.kind == report::Item::Kind::Image;
    QCOMPARE(images, 3);
}

// A picture with transparent parts: over bare paper the PDF takes it laid on
// white, without a soft mask; over a frame painted before it, with its mask.
// Either way the page reads the same, and the same picture changed in place
// prints changed.
void TestReport::transparentPictures_data()
{
    QTest::addColumn<bool>("framed");
    QTest::addColumn<int>("softMasks");
    QTest::newRow("bare paper") << false << 0;
    QTest::newRow("over a frame") << true << 1;
}

void TestReport::transparentPictures()
{
    QFETCH(bool, framed);
    QFETCH(int, softMasks);
    // Left half opaque, right half red at half opacity.
    QImage picture(40, 20, QImage::Format_ARGB32);
    report::Report rpt;
    squarePage(rpt);
    auto &title = rpt.addBand(BandType::Title, 30);
    // The frame is added before the picture, so it is painted under it.
    if (framed) title.addFrame(0, 0, 40, 20);
    // The source captures picture by reference, so each export in the loop sees the picture as it
    // was refilled.
    title.addImage(0, 0, 40, 20).source = [&picture] { return picture; };
    // The middle of each half (the picture spans 10-50 mm across, 10-30 mm down).
    const QColor halfRed(255, 127, 127);
    // The same report is exported twice with the picture changed in between, and the second PDF
    // must show the new left colour.
    for (const QColor &left : {QColor(Qt::blue), QColor(Qt::green)}) {
        picture.fill(QColor(255, 0, 0, 128));
        fillLeftHalf(picture, left);
        const QString pdf = path(QStringLiteral("picture-%1-%2.pdf").arg(framed).arg(left.name().mid(1)));
        const print::Result r = report::exportPdf(rpt, pdf);
        QVERIFY2(r.ok, qPrintable(r.error));
        // The PDF holds no soft mask over bare paper and exactly one over the frame.
        QCOMPARE(testsupport::pdfSoftMasks(pdf), softMasks);
        const QImage page = testsupport::pdfPageImage(pdf, 1, 72);
        QVERIFY(!page.isNull());
        // 20 mm across lies in the picture's left half (10 to 30 mm) and 40 mm in its right half
        // (30 to 50 mm), both at mid-height.
        QVERIFY2(colorNear(pixelAtMm(page, 72, 20, 20), left, 8), qPrintable(pixelAtMm(page, 72, 20, 20).name()));
        QVERIFY2(colorNear(pixelAtMm(page, 72, 40, 20), halfRed, 8), qPrintable(pixelAtMm(page, 72, 40, 20).name()));
        // The on-screen rendering of the same document must match the PDF.
        const QImage shown = rpt.document().pageImage(0, 72);
        QVERIFY(colorNear(pixelAtMm(shown, 72, 20, 20), left, 8));
        QVERIFY(colorNear(pixelAtMm(shown, 72, 40, 20), halfRed, 8));
    }
}

// A picture finer than 600 dpi where it is placed goes into the PDF at 600
// dpi, looking the same; one at 600 dpi or less as it is.
void TestReport::picturesNoFinerThan600Dpi_data()
{
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("inPdf");
    // 40 x 20 mm: 945 x 473 pixels at 600 dpi.
    QTest::newRow("1270 dpi") << QSize(2000, 1000) << QStringLiteral("945x473");
    QTest::newRow("600 dpi") << QSize(945, 473) << QStringLiteral("945x473");
    // 472 pixels across 40 mm is about 300 dpi, under the limit, so the picture goes in with its
    // own pixel size.
    QTest::newRow("300 dpi") << QSize(472, 236) << QStringLiteral("472x236");
}

void TestReport::picturesNoFinerThan600Dpi()
{
    QFETCH(QSize, pixels);
    QFETCH(QString, inPdf);
    // Left half blue, right half red, a black line across the middle.
    QImage picture(pixels, QImage::Format_RGB32);
    picture.fill(Qt::red);
    fillLeftHalf(picture, Qt::blue);
    // The black band runs from height/2 - height/40 to height/2 + height/40, rows 475 to 525 for a
    // picture 1000 pixels high, so it survives downscaling.
    for (int y = pixels.height() / 2 - pixels.height() / 40; y <= pixels.height() / 2 + pixels.height() / 40; ++y)
        for (int x = 0; x < pixels.width(); ++x) picture.setPixelColor(x, y, Qt::black);
    report::Report rpt;
    squarePage(rpt);
    rpt.addBand(BandType::Title, 30).addImage(0, 0, 40, 20, picture);
    const QString pdf = path(QStringLiteral("fine-%1.pdf").arg(pixels.width()));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(testsupport::pdfImageSizes(pdf), QStringList{inPdf});
    // The picture spans 10-50 mm across, 10-30 mm down.
    const QImage page = testsupport::pdfPageImage(pdf, 1, 150);
    QVERIFY(!page.isNull());
    // Blue and red are sampled inside each half, black on the line at both sides of the middle,
    // and white at 55 mm, past the picture's right edge.
    for (auto [x, y, color] : {std::tuple{15.0, 14.0, QColor(Qt::blue)}, std::tuple{45.0, 26.0, QColor(Qt::red)},
                               std::tuple{20.0, 20.0, QColor(Qt::black)}, std::tuple{40.0, 20.0, QColor(Qt::black)},
                               std::tuple{55.0, 20.0, QColor(Qt::white)}})
        QVERIFY2(colorNear(pixelAtMm(page, 150, x, y), color, 16),
                 qPrintable(QStringLiteral("%1,%2: %3").arg(x).arg(y).arg(pixelAtMm(page, 150, x, y).name())));
}

void TestReport::fieldFormats_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Lab 3: total 3.7035, qty 3, received 03/02/2026.
    QTest::newRow("money own text") << "Total" << "" << "3.70";
    // 3.7035 printed with three decimals gives 3.704.
    QTest::newRow("money pattern") << "Total" << "$#,##0.000" << "$3.704";
    QTest::newRow("integer pattern") << "Qty" << "#,##0.00" << "3.00";
    QTest::newRow("date own text") << "Received" << "" << "03/02/2026";
    // mmmm gives the full month name and d the day without a leading zero.
    QTest::newRow("date codes") << "Received" << "mmmm d, yyyy" << "March 2, 2026";
    QTest::newRow("text") << "LabNo" << "" << "L0003";
}

void TestReport::fieldFormats()
{
    QFETCH(QString, field);
    QFETCH(QString, format);
    QFETCH(QString, expected);
    auto labs = makeLabs(3);
    // The field is read from the current row with no layout, so moving to the last row selects lab
    // 3.
    labs->last();
    report::Report rpt;
    auto &title = rpt.addBand(BandType::Title, 10);
    report::Text &text = title.addField(0, 0, 50, 5, *labs, field, format);
    QCOMPARE(text.currentText(), expected);
}

void TestReport::emptyDataset_data()
{
    QTest::addColumn<bool>("printIfEmpty");
    QTest::addColumn<int>("pages");
    QTest::newRow("prints the frame") << true << 1;
    QTest::newRow("prints nothing") << false << 0;
}

void TestReport::emptyDataset()
{
    QFETCH(bool, printIfEmpty);
    QFETCH(int, pages);
    auto labs = makeLabs(0);
    report::Report rpt;
    rpt.dataset = labs.get();
    rpt.printIfEmpty = printIfEmpty;
    rpt.addBand(BandType::Title, 5).addLabel(0, 0, 0, 4, QStringLiteral("TITLE"));
    auto &row = rpt.addBand(BandType::Detail, 5);
    row.addField(0, 0, 30, 4, *labs, QStringLiteral("LabNo"));
    bool detailRan = false;
    // The handler returns the assignment's value, so a true return also records that it ran; it
    // must never run on an empty dataset.
    row.beforePrint = [&](report::Band &) { return detailRan = true; };
    rpt.addBand(BandType::Summary, 5).addCount(0, 0, 20, 4, *labs);

    const QString pdf = path(QStringLiteral("empty-%1.pdf").arg(pages));
    const print::Result r = report::exportPdf(rpt, pdf);
    QCOMPARE(rpt.pageCount(), pages);
    QVERIFY(!detailRan);
    if (pages == 0) {
        QVERIFY(!r.ok);
        // With no pages, exportPdf fails with this message and writes no file.
        QCOMPARE(r.error, QStringLiteral("The report has no pages."));
        QVERIFY(!QFile::exists(pdf));
    } else {
        QVERIFY2(r.ok, qPrintable(r.error));
        // The summary's count prints 0 under the title.
        QCOMPARE(lines(pdfText(pdf)), (QStringList{QStringLiteral("TITLE"), QStringLiteral("0")}));
    }
}

void TestReport::unknownFieldIsAnError()
{
    auto labs = makeLabs(2);
    report::Report rpt;
    rpt.dataset = labs.get();
    rpt.addBand(BandType::Detail, 5).addField(0, 0, 30, 4, *labs, QStringLiteral("NoSuchField"));
    // prepare() throws report::Error for a field the dataset lacks, and the report is then not
    // prepared.
    QVERIFY_THROWS_EXCEPTION(report::Error, rpt.prepare());
    QVERIFY(!rpt.prepared());
    const QString pdf = path(QStringLiteral("unknown.pdf"));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY(!r.ok);
    // exportPdf turns the same failure into an error naming the field and the dataset's object
    // name.
    QVERIFY2(r.error.contains(QStringLiteral("NoSuchField")) && r.error.contains(QStringLiteral("qLabs")),
             qPrintable(r.error));
    QVERIFY(!QFile::exists(pdf));
    // The dataset's controls are enabled again even though layout failed.
    QVERIFY(!labs->controlsDisabled());
}

void TestReport::datasetPositionsRestored()
{
    auto labs = makeLabs(5);
    // Starts on row 3, so that the test can check the report puts the dataset back there
    // afterwards.
    labs->setRecNo(3);
    report::Report rpt;
    rpt.dataset = labs.get();
    auto &row = rpt.addBand(BandType::Detail, 5);
    row.addField(0, 0, 30, 4, *labs, QStringLiteral("LabNo"));
    int quiet = 0;
    row.beforePrint = [&](report::Band &) {
        // The bool adds 1 for each row laid out with controls disabled; 5 means all five rows
        // were.
        quiet += labs->controlsDisabled();
        return true;
    };
    rpt.prepare();
    QCOMPARE(quiet, 5);
    QCOMPARE(labs->recNo(), 3);
    QVERIFY(!labs->controlsDisabled());
    QVERIFY(!labs->eof());
}

void TestReport::concatenation()
{
    auto labs = makeLabs(8);
    report::Report letters;
    squarePage(letters);
    // Letter replaces the square page size, while the 10 mm margins from squarePage remain.
    letters.pageSize = QPageSize(QPageSize::Letter);
    letters.title = QStringLiteral("Invoices");
    letters.dataset = labs.get();
    auto &inv = letters.addBand(BandType::Detail, 100);  // two rows a page
    inv.addComputed(0, 0, 0, 5, [&] { return QStringLiteral("INVOICE ") + (*labs)[QStringLiteral("LabNo")].asString(); });
    letters.addBand(BandType::PageFooter, 8).addPageNumber(0, 0, 60, 5, QStringLiteral("Invoice page %1 of %2"));

    report::Report statement;
    statement.pageSize = QPageSize(QPageSize::A4);
    statement.orientation = QPageLayout::Landscape;
    statement.addBand(BandType::Title, 10).addLabel(0, 0, 0, 5, QStringLiteral("STATEMENT"));
    statement.addBand(BandType::PageFooter, 8).addPageNumber(0, 0, 60, 5, QStringLiteral("Statement page %1 of %2"));

    auto none = makeLabs(0);
    report::Report nothing;
    nothing.dataset = none.get();
    nothing.printIfEmpty = false;

    const QString pdf = path(QStringLiteral("book.pdf"));
    report::PdfBook book(pdf, QStringLiteral("Run"));
    QVERIFY(book.add(letters).ok);
    QVERIFY(book.add(nothing).ok);  // adds no page
    QVERIFY(book.add(statement).ok);
    // Eight invoices at two per page give 4 pages, the empty report none and the statement 1: 5 in
    // all.
    QCOMPARE(book.pageCount(), 5);
    const print::Result r = book.finish();
    QVERIFY2(r.ok, qPrintable(r.error));

    const testsupport::PdfInfo info = pdfInfo(pdf);
    QCOMPARE(info.pages, 5);
    QCOMPARE(info.sizes.size(), 5);
    for (int i = 0; i < 4; ++i) {
        // Letter is 612 by 792 points; the landscape A4 page after it is 842 by 595.
        QCOMPARE(qRound(info.sizes[i].width()), 612);
        QCOMPARE(qRound(info.sizes[i].height()), 792);
    }
    QCOMPARE(qRound(info.sizes[4].width()), 842);
    QCOMPARE(qRound(info.sizes[4].height()), 595);
    // Each report numbers its own pages.
    QVERIFY(pdfText(pdf, 1).contains(QStringLiteral("Invoice page 1 of 4")));
    // Page 2 holds the third and fourth labs.
    QVERIFY(pdfText(pdf, 2).contains(QStringLiteral("INVOICE L0003")));
    QVERIFY(pdfText(pdf, 4).contains(QStringLiteral("Invoice page 4 of 4")));
    const QString last = pdfText(pdf, 5);
    QVERIFY(last.contains(QStringLiteral("STATEMENT")));
    QVERIFY(last.contains(QStringLiteral("Statement page 1 of 1")));

    report::PdfBook empty(path(QStringLiteral("empty-book.pdf")));
    QVERIFY(empty.add(nothing).ok);
    const print::Result blank = empty.finish();
    // A book to which only empty reports were added fails on finish with the same message as an
    // empty export.
    QVERIFY(!blank.ok);
    QCOMPARE(blank.error, QStringLiteral("The report has no pages."));
}

void TestReport::pdfWriteFailure()
{
    report::Report rpt;
    rpt.addBand(BandType::Title, 10).addLabel(0, 0, 0, 5, QStringLiteral("X"));
    const QString pdf = path(QStringLiteral("no/such/folder/out.pdf"));
    const print::Result r = report::exportPdf(rpt, pdf);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.startsWith(QStringLiteral("Could not write")), qPrintable(r.error));
}

void TestReport::previewPagesThrough()
{
    auto labs = makeLabs(13);
    report::Report rpt;
    squarePage(rpt);
    rpt.title = QStringLiteral("Micro2");
    rpt.dataset = labs.get();
    rpt.addBand(BandType::Detail, 10).addField(0, 0, 40, 5, *labs, QStringLiteral("LabNo"));
    rpt.addBand(BandType::PageFooter, 20);  // six rows a page

    ui::ScriptedSeam user;
    int printed = 0;
    QString firstLabel, lastLabel, prevLabel;
    bool maximized = false, nextEnabledAtEnd = true;
    QImage shown;
    user.onModal([&](QDialog &d) {
        auto &preview = dynamic_cast<report::PreviewDialog &>(d);
        // currentPage() counts from 0, so the handler adds the 1-based page number; after Last and
        // Prior the preview is on index 1 and adds 2.
        preview.onPrint = [&](report::PreviewDialog &p) { printed += p.currentPage() + 1; };
        maximized = preview.windowState().testFlag(Qt::WindowMaximized);
        auto *label = preview.findChild<QLabel *>(QStringLiteral("lblPage"));
        firstLabel = label->text();
        shown = preview.pageImage();
        preview.findChild<QPushButton *>(QStringLiteral("btnLast"))->click();
        lastLabel = label->text();
        // Next is disabled on the last page.
        nextEnabledAtEnd = preview.findChild<QPushButton *>(QStringLiteral("btnNext"))->isEnabled();
        preview.findChild<QPushButton *>(QStringLiteral("btnPrior"))->click();
        prevLabel = label->text();
        preview.findChild<QPushButton *>(QStringLiteral("btnPrint"))->click();
        return int(QDialog::Accepted);
    });
    QCOMPARE(report::preview(rpt), int(QDialog::Accepted));
    QCOMPARE(user.shown().size(), 1);
    QCOMPARE(user.shown().at(0).text, QStringLiteral("ReportPreview"));
    // The caption is built from the report title.
    QCOMPARE(user.shown().at(0).caption, QStringLiteral("Print Preview - Micro2"));
    QVERIFY(maximized);
    QCOMPARE(firstLabel, QStringLiteral("Page 1 of 3"));
    QCOMPARE(lastLabel, QStringLiteral("Page 3 of 3"));
    QCOMPARE(prevLabel, QStringLiteral("Page 2 of 3"));
    QVERIFY(!nextEnabledAtEnd);
    QCOMPARE(printed, 2);  // printed from page 2
    // A square page fitted to the width is square on screen.
    QVERIFY(!shown.isNull());
    QVERIFY(qAbs(shown.width() - shown.height()) <= 1);

    // A report that cannot be laid out is reported instead of shown.
    report::Report broken;
    broken.dataset = labs.get();
    broken.addBand(BandType::Detail, 5).addField(0, 0, 10, 4, *labs, QStringLiteral("Missing"));
    user.clear();
    // The report fails to lay out, so a message naming the missing field is shown and preview
    // returns Rejected without showing the dialog.
    QCOMPARE(report::preview(broken), int(QDialog::Rejected));
    QCOMPARE(user.shown().size(), 1);
    QCOMPARE(user.shown().at(0).kind, ui::ScriptedSeam::Kind::Message);
    QVERIFY(user.lastText().contains(QStringLiteral("Missing")));
}

void TestReport::lineBreaks_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("CR") << QStringLiteral("\r");
    QTest::newRow("LF") << QStringLiteral("\n");
    QTest::newRow("CR LF") << QStringLiteral("\r\n");
}

void TestReport::lineBreaks()
{
    QFETCH(QString, separator);
    const QString address = QStringLiteral("12 River Rd") + separator + QStringLiteral("Salem, OR 97301");
    const QFont font(QStringLiteral("DejaVu Sans"), 10);
    // Width 0 and no wrapping measure the text at its own width, so only the line break can add
    // height.
    const double one = report::measureText(QStringLiteral("12 River Rd"), font, 0, false).height();
    // Each kind of separator, CR on its own included, must give nearly two lines' height.
    QVERIFY(report::measureText(address, font, 0, false).height() > 1.9 * one);

    // As a label, a memo and a plain text laid out as rich text: two printed lines each.
    report::Report rpt;
    rpt.font = font;
    auto &title = rpt.addBand(BandType::Title, 60);
    title.addLabel(0, 0, 80, 12, address);
    title.addMemo(0, 20, 80, 5, address);
    title.addRichText(0, 40, 80, 5, address);
    const QString pdf = path(QStringLiteral("breaks.pdf"));
    QVERIFY(report::exportPdf(rpt, pdf).ok);
    const QStringList printed = lines(pdfText(pdf));
    // Each of the three items prints both lines, so each line appears three times.
    QCOMPARE(printed.count(QStringLiteral("12 River Rd")), 3);
    QCOMPARE(printed.count(QStringLiteral("Salem, OR 97301")), 3);
}

void TestReport::textsStayInTheirBoxes_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<bool>("grow");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");  // shrunk, wrapped, cut, grown, natural, as is
    const QString water = QStringLiteral("Spring Creek Mutual Water Co.");  // 29 characters
    const QString analyte = QStringLiteral("Total Trihalomethanes and Haloacetic");
    QTest::newRow("fits") << 60.0 << 4.6 << false << water << "as is";
    // 46 mm is a little short for the 9 pt text, so the font is reduced while the text stays on
    // one line.
    QTest::newRow("a little wide: shrinks") << 46.0 << 4.6 << false << water << "shrunk";
    QTest::newRow("too wide, room for two lines: wraps") << 30.0 << 9.0 << false << water << "wrapped";
    QTest::newRow("too wide, one line: cut") << 30.0 << 4.6 << false << water << "cut";
    QTest::newRow("too wide, box may grow") << 30.0 << 4.6 << true << analyte << "grown";
    QTest::newRow("a method in a narrow column that may grow")
        << 21.0 << 4.6 << true << QStringLiteral("SM 4500-CN E WMX") << "grown";
    // Width 0 gives the box the text's own width at 9 pt.
    QTest::newRow("width 0: the text's own") << 0.0 << 4.6 << false << water << "natural";
    QTest::newRow("lines over the height: cut")
        << 60.0 << 4.6 << false << QStringLiteral("400 Creek Lane\rSalem, OR 97302") << "cut";
}

void TestReport::textsStayInTheirBoxes()
{
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(bool, grow);
    QFETCH(QString, text);
    QFETCH(QString, result);
    report::Report rpt;
    rpt.font = QFont(QStringLiteral("DejaVu Sans"), 9);
    auto &title = rpt.addBand(BandType::Title, 20);
    report::Text &t = title.addLabel(0, 0, width, height, text);
    t.autoStretch = grow;
    // The neighbour starts 0.5 mm right of the tested box, so its left edge bounds that box.
    title.addLabel(width + 0.5, 0, 0, height, QStringLiteral("Lab Sample ID#:"));
    rpt.prepare();
    const auto &items = rpt.document().pages.at(0).items;
    QCOMPARE(int(items.size()), 2);
    const report::Item &it = items[0];

    // The text as it draws lies within its box, and its box left of the neighbour.
    const QSizeF ink = report::measureText(it.text, it.font, it.wordWrap ? it.rect.width() : 0, it.wordWrap);
    // 0.06 mm allows for rounding in the measurement.
    QVERIFY2(ink.width() <= it.rect.width() + 0.06, qPrintable(QStringLiteral("%1 > %2").arg(ink.width()).arg(it.rect.width())));
    QVERIFY2(ink.height() <= it.rect.height() + 0.06, qPrintable(QStringLiteral("%1 > %2").arg(ink.height()).arg(it.rect.height())));
    // A width-0 box takes the text's own width, so it is exempt from staying left of the
    // neighbour.
    QVERIFY(it.rect.right() <= items[1].rect.left() + 1e-6 || width == 0);
    QVERIFY(it.font.pointSizeF() >= report::FitFloorPt);

    if (result == QLatin1String("as is") || result == QLatin1String("natural")) {
        QCOMPARE(it.font.pointSizeF(), 9.0);
        QCOMPARE(it.text, text);
        if (result == QLatin1String("natural"))
            QCOMPARE(it.rect.width(), report::measureText(text, it.font, 0, false).width());
    } else if (result == QLatin1String("shrunk")) {
        QVERIFY(it.font.pointSizeF() < 9.0);
        QCOMPARE(it.text, text);
        QVERIFY(!it.wordWrap);
    } else if (result == QLatin1String("wrapped") || result == QLatin1String("grown")) {
        // Wrapping and growing happen only once the font is down to FitFloorPt.
        QCOMPARE(it.font.pointSizeF(), report::FitFloorPt);
        QCOMPARE(it.text, text);
        QVERIFY(it.wordWrap);
        if (grow) QVERIFY(it.rect.height() > height);
    } else {
        // A cut text ends with an ellipsis (U+2026) and is no longer than the original, and the
        // box keeps its designed height.
        QVERIFY2(it.text.endsWith(QChar(0x2026)), qPrintable(it.text));
        QVERIFY(it.text.size() < text.size() + 1);
        QCOMPARE(it.rect.height(), height);
    }
    // The cut mark reaches the page.
    if (result == QLatin1String("cut")) {
        const QString pdf = path(QStringLiteral("cut.pdf"));
        // The exported document must carry the ellipsis into the PDF text.
        QVERIFY(report::exportPdf(rpt.document(), pdf).ok);
        QVERIFY(pdfText(pdf).contains(QChar(0x2026)));
    }
}

QTEST_MAIN(TestReport)
#include "tst_report.moc"
