#pragma once
// The invoice: one invoice per row of DMAcctAr's Query_Invoice, each on pages
// of its own, with its labs (Query_LabLines) and what was tested on each
// (the first chemistry test of Query_Chem, else the sample type of Query_H2o).
//
// The invoice is addressed to the customer's address whose type character 3
// of the address-control string names. When the customer has no such address
// nothing is printed: the layout fails with a message naming the invoice
// (report::Error), rather than sending the invoice to another address.
//
// The first page of an invoice carries the full heading; its later pages a
// continuation header "(Cont)" with "Page: n" counted within the invoice. The
// footer lines are the list setting "FooterInvoice", followed for a customer
// on a collection route by "FooterInvoiceRoute".
//
// The lab lines and the result rows are put on the invoice and lab being
// printed, and the customer and address queries on the invoice's customer
// (AddressControlSync), for the time of a layout; afterwards Query_LabLines,
// Query_CustomerR, Query_H2o, Query_Chem and Query_AddressR are closed and
// keep the selection their callers gave them (master, parameter or one
// customer).
#include "platform/data/Db.h"
#include "reporting/templates/ReportTemplate.h"

#include <functional>

class TDMAcctAr;

class TQR_Invoice3 : public TReportTemplate {
    Q_OBJECT
public:
    explicit TQR_Invoice3(TDMAcctAr &accounts, QObject *parent = nullptr);
    ~TQR_Invoice3() override;

    // A line for the reports window's progress memo: after each layout, the
    // invoice number followed by "ap".
    std::function<void(const QString &)> OnProgress;

    // Handlers.
    void QR_Invoice3BeforePrint();
    bool DetailBand1BeforePrint(report::Band &band);
    bool PageHeaderBand1BeforePrint(report::Band &band);
    bool QRSubDetail1BeforePrint(report::Band &band);
    void QR_Invoice3AfterPrint();

    // The address type the invoice goes to; empty: the one that character 3 of
    // the address-control string names (a lab print's second invoice copy sets it).
    QString AddressType;

    int PHeaderPage = 0;  // pages of the current invoice

    // Bands and the elements the handlers set.
    report::Band *DetailBand1;
    report::Band *PageHeaderBand1;
    report::Band *QRSubDetail1;
    report::Band *GroupFooterBand1;  // the invoice's total
    report::Band *SummaryBand1;      // the footer lines, after each invoice's total
    report::Band *PageFooterBand1;
    report::Text *QRMemoAddress;
    report::Text *lblCustomerPO;
    report::Text *qrdbCustomerPO;
    report::Text *QRLabel_Page;
    report::Text *qrlTestPerformed;
    report::Text *QRDBText_Price;  // the lab's amount: Total_due, or Balance ("Use TOTAL on Invoice" unticked)
    report::Text *qrMemoInvoiceFooter;

    static const QString SettingFooter;       // "FooterInvoice"
    static const QString SettingFooterRoute;  // "FooterInvoiceRoute"

private:
    TDMAcctAr &acct_;
    QStringList footer_, footerRoute_;
    bool invoicePending_ = false;  // the invoice's heading is not placed yet
    QString pageCustomer_;         // the customer whose invoice fills the page
    struct Selection {
        QString sql;
        data::Params params;
    };
    data::Params savedLines_, savedChem_, savedH2o_;
    Selection savedCustomer_, savedAddress_;
    report::Shape *footerRuleBelow_ = nullptr;
    bool restoringOnFailure(const std::function<bool()> &handler);
    void closeDetails();  // the five detail datasets closed, their selections as the caller had them
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TQR_Invoice3 *QR_Invoice3;
