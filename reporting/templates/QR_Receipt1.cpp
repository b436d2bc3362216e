/*
 * Lays out one receipt band per row of the lab's Query_Lab. Each band holds the laboratory from
 * the system-control table, the customer's name and address from whatever dataset the customer
 * module's address source holds, the sample details, and a framed box with total due, amount paid
 * and balance. Positions follow the content width W and a line pitch L just over LineMm.
 */
#include "reporting/templates/QR_Receipt1.h"

#include "platform/report/Output.h"
#include "reporting/templates/LabReport.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/customers/dmCust.h"

TQR_Receipt1::TQR_Receipt1(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent) : TLabReportTemplate(lab, cust, parent)
{
    setObjectName(QStringLiteral("QR_Receipt1"));
    data::Dataset &labs = *lab.Query_Lab;
    data::Dataset &sys = *lab.Table_SysControl;
    const double W = ContentWidth();
    // Each line is 0.4 taller than LineMm, so stacked lines do not touch.
    const double L = LineMm + 0.4;
    font.setPointSize(10);

    auto &band = addSubDetail(labs, 118);
    Band1Receipt = &band;
    band.addFrame(0, 0, W, 116);

    // The laboratory.
    int line = 0;
    for (const char *field : {"Name", "Address", "CityStZip", "Phone"}) {
        // The fields stack at 4, 4 + L, 4 + 2L and 4 + 3L; only the first one passes true.
        report::Text &t = Value(band, 4, 4 + line * L, 110, sys, QString::fromLatin1(field), line == 0);
        t.height = L;
        ++line;
    }
    report::Text &heading = band.addLabel(W - 64, 4, 60, 10, QStringLiteral("Reciept"));
    heading.font.setPointSize(18);
    heading.font.setBold(true);
    heading.alignment = Qt::AlignRight | Qt::AlignTop;
    band.addLine(0, 27, W, 27);

    // The customer.
    auto address = [this](const QString &field) {
        return [this, field] {
            // Looked up at print time, so the address source's current dataset and row are used;
            // the text is empty when the source has no dataset.
            const data::Dataset *rows = Cust().DataSource_Address->dataset();
            return rows ? Text(*rows, field) : QString();
        };
    };
    band.addComputed(4, 30, 110, L, address(QStringLiteral("Name"))).font.setBold(true);
    band.addComputed(4, 40, 110, L, address(QStringLiteral("Name")));
    band.addComputed(4, 40 + L, 110, L, address(QStringLiteral("add")));
    band.addComputed(4, 40 + 2 * L, 110, L, address(QStringLiteral("City_st")));

    // The sample.
    auto pair = [&](double y, const QString &caption, const QString &field) {
        Caption(band, 120, y, caption);
        return &Value(band, 152, y, W - 156, labs, field, true);
    };
    pair(30, QStringLiteral("Invoice No"), QStringLiteral("Invoice_no"));
    pair(30 + L, QStringLiteral("Sample No"), QStringLiteral("LabNo"));
    Caption(band, 120, 30 + 2 * L, QStringLiteral("Sample Type"));
    band.addComputed(152, 30 + 2 * L, W - 156, L, [this] {
        // The raw TestType goes through labreport::ReceiptSampleType rather than being printed as
        // stored.
        return labreport::ReceiptSampleType(Text(*Lab().Query_Lab, QStringLiteral("TestType")));
    }).font.setBold(true);
    pair(30 + 3 * L, QStringLiteral("Date"), QStringLiteral("Date_received"));
    pair(30 + 4 * L, QStringLiteral("Received By:"), QStringLiteral("Recvd_by"));
    pair(30 + 5 * L, QStringLiteral("Customer Code"), QStringLiteral("Customer_code"));

    // The amounts.
    band.addFrame(120, 66, W - 124, 3 * L + 4);
    auto amount = [&](double y, const QString &caption, const QString &field) {
        Caption(band, 123, y, caption);
        report::Text &t = band.addField(150, y, W - 158, L, labs, field, QStringLiteral("#,##0.00"));
        t.alignment = Qt::AlignRight | Qt::AlignTop;
        t.font.setBold(true);
    };
    amount(68, QStringLiteral("Total Due"), QStringLiteral("Total_due"));
    amount(68 + L, QStringLiteral("Amount Paid"), QStringLiteral("Paid"));
    amount(68 + 2 * L, QStringLiteral("Balance"), QStringLiteral("Balance"));

    // Left for the caller to fill before Print, as the header's example shows.
    QRLabel_DatePrinted = &Label(band, 4, 108, 110);
}

TQR_Receipt1::~TQR_Receipt1() = default;

print::JobResult TQR_Receipt1::Print()
{
    print::JobOptions job;
    job.printer = print::defaultPrinter();
    job.title = QStringLiteral("Receipt");
    // With no default printer nothing is printed, and the message is returned instead.
    if (job.printer.isEmpty()) return {0, {}, QStringLiteral("There is no default printer.")};
    return report::printReport(*this, job);
}
