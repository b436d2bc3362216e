/*
 * Defines two list templates over customer-module queries. They share one page heading built by
 * ReqTestHeading: a bold 12-point title, the print date and time, and the page number.
 * TqrxReqTest2 prints qReqTestr_ rows in six columns and starts a new group, an empty quarter-inch
 * band, each time Customer_Code changes. TqrxReqTest1 prints one customer code for each row of
 * q1_. Both set printIfEmpty, and each destructor clears its own global only when that global
 * points at the object.
 */
#include "reporting/templates/qrxReqTest.h"

#include "reporting/templates/AccountsTemplates.h"
#include "samples/customers/dmCust.h"

TqrxReqTest2 *qrxReqTest2 = nullptr;
TqrxReqTest1 *qrxReqTest1 = nullptr;

using namespace accounts;

namespace {

// The page heading of both lists: title, print date and time, page number.
void ReqTestHeading(report::Band &head, const QString &caption)
{
    // The title spans the full page width and takes its font from the owning report, made bold at
    // 12 points.
    report::Text &c = head.addLabel(0, 0, Width, 6, caption);
    c.font = Bold(head.report().font);
    c.font.setPointSize(12);
    head.addPrintDate(0, 7, 24, 5);
    head.addPrintTime(26, 7, 26, 5);
    head.addLabel(160, 7, 12, 5, QStringLiteral("Page:"));
    // The page number fills from 172 to the right edge, after the "Page:" label at 160 to 172.
    head.addPageNumber(172, 7, Width - 172, 5);
}

}  // namespace

TqrxReqTest2::TqrxReqTest2(TdmCust &cust, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &rows = *cust.qReqTestr_;
    ListSetup(*this, QStringLiteral("qrxReqTest2"), QStringLiteral("OSHD Required by"), rows);
    // With printIfEmpty, an empty query still produces a page with the heading and captions.
    printIfEmpty = true;

    auto &head = addBand(report::BandType::PageHeader, 21);
    ReqTestHeading(head, QStringLiteral("OSHD Required by Test Report"));
    // These x positions match the detail fields' x values below. Every caption is 30 wide,
    // whatever its field's width.
    const std::pair<double, const char *> columns[] = {{0, "Customer"},  {34, "Source"}, {52, "Test"},
                                                       {84, "Sampled"},  {112, "Cycle"}, {134, "Required By"}};
    for (const auto &[x, title] : columns) Caption(head, x, 14, 30, QString::fromLatin1(title));
    head.addLine(0, 20, Width, 20);

    // An empty band a quarter inch high: a gap between customers.
    QRGroup1 = &addGroupHeader(25.4 / 4, [&rows] { return rows.fieldByName(QStringLiteral("Customer_Code")).value(); });

    auto &detail = addBand(report::BandType::Detail, 5);
    detail.addField(0, 0, 32, 5, rows, QStringLiteral("Customer_Code"));
    detail.addField(34, 0, 16, 5, rows, QStringLiteral("Source"));
    detail.addField(52, 0, 30, 5, rows, QStringLiteral("Test"));
    detail.addField(84, 0, 26, 5, rows, QStringLiteral("Sampled"));
    detail.addField(112, 0, 20, 5, rows, QStringLiteral("Cycle"));
    detail.addField(134, 0, 26, 5, rows, QStringLiteral("Required_by"));
}

TqrxReqTest2::~TqrxReqTest2()
{
    if (qrxReqTest2 == this) qrxReqTest2 = nullptr;
}

TqrxReqTest1::TqrxReqTest1(TdmCust &cust, QObject *parent) : TReportTemplate(parent)
{
    data::QueryDataset &rows = *cust.q1_;
    ListSetup(*this, QStringLiteral("qrxReqTest1"), QStringLiteral("Customers needing OSHD dates"), rows);
    // Printing with no rows still produces the heading page.
    printIfEmpty = true;

    auto &head = addBand(report::BandType::PageHeader, 21);
    ReqTestHeading(head, QStringLiteral("Customers who do not have OSHD Required Test Dates"));
    Caption(head, 0, 14, 40, QStringLiteral("Customer Code"));
    head.addLine(0, 20, Width, 20);

    auto &detail = addBand(report::BandType::Detail, 5);
    // This reads the field name "customer_code" in lower case, unlike the "Customer_Code" used by
    // TqrxReqTest2 on its own query.
    detail.addField(0, 0, 40, 5, rows, QStringLiteral("customer_code"));
}

TqrxReqTest1::~TqrxReqTest1()
{
    if (qrxReqTest1 == this) qrxReqTest1 = nullptr;
}
