#pragma once
// The rules of a lab's report print, without a window: the report name of a
// lab, the markers of its comment, the neighbouring lab numbers, where a
// report or invoice goes (the address-control string against the customer's
// own address rows), the temporary "Chem3" rows of a combined chemistry
// report and the invoice made at print.
//
//   TLabReportRules rules(db, appl);
//   for (const auto &d : rules.Deliveries("1221", TLabReportRules::Kind::Report, rules.AddressesOf("SMITH")))
//       ...  // d.email empty: print for address type d.atype; else mail to d.email
//
// Routing never goes by where a dataset stands: a position whose address type
// the customer lacks sends nothing, and one address reached twice in a print
// is mailed once.
//
// The invoice at print takes the number from counter "InvoiceNo" and writes
// the lab's Invoice_no and the Invoices row in one transaction, only while
// the lab is not invoiced (null or 0): two desks make one invoice.
#include "platform/data/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace data {
class Db;
}
class TdmXAppl;

class TLabReportRules {
public:
    TLabReportRules(data::Db &db, TdmXAppl &appl);

    // ---- naming ----------------------------------------------------------------------
    struct LabFacts {
        QString tech, testType, reportNo;
        QDate received;
        data::Money paid;
    };
    // "Receipt" for a lab received today and paid; "Chem1", "ChemHD", "ChemHD2"
    // ("C", report 1-3) and "Micro1", "Micro2" ("M", report 1-2) once Tech is
    // filled; empty when none applies.
    static QString NameOfReport(const LabFacts &lab, const QDate &today);

    // ---- comment markers -------------------------------------------------------------
    // "sample text (CODE) ATTN name ** remark": the text part ends at the first
    // "(", "ATTN" or "**" (else the first 99 characters); "(CODE)" redirects the
    // report to another customer (a "(" without ")" does not); the attention
    // runs from "ATTN" to "**" or the end; the note follows "**".
    struct CommentMarkers {
        QString text;
        bool redirect = false;
        QString redirectCode;
        QString attention;
        QString note;
    };
    static CommentMarkers ReadComment(const QString &comment);
    // The note when note is asked, else the text part.
    static QString ReportCommentCode(const QString &comment, bool note);

    // ---- neighbouring lab numbers -------------------------------------------------------
    // The lab number whose sequence (the up to 5 digits after the "-") is
    // stepped by sign ('+' or '-') and step, never below 1, written with
    // numberLength digits (at least 3); the prefix is the first prefixLength
    // characters. A number without a numeric sequence comes back unchanged.
    static QString LabNoStep(const QString &labNo, QChar sign, int step, int prefixLength, int numberLength);
    // The other chemistry labs of the customer between low and high
    // (inclusive, text order), in LabNo order.
    QStringList NeighbourLabs(const QString &customer, const QString &labNo, const QString &low, const QString &high);

    // ---- routing -----------------------------------------------------------------------
    enum class Kind { Report, Invoice };
    struct Address {
        QString atype;
        QString email;  // CustAddEmail
        bool emailActive = false;
    };
    struct Delivery {
        int position = 0;  // 1-4 of the (swapped) address-control string
        QString atype;
        QString email;  // empty: printed
        bool operator==(const Delivery &) const = default;
    };
    // Characters 1 and 2 swapped when characters 2 and 3 are equal.
    static QString SwapReportPositions(const QString &addrControl);
    // Positions 1-2 for a report, 3-4 for an invoice; a blank ends the walk; a
    // type the customer has no address of sends nothing. A report goes by
    // e-mail when the address's e-mail is active and filled (an address
    // mailed already in this walk is skipped), else it is printed; invoices
    // are always printed.
    static QList<Delivery> Deliveries(const QString &addrControl, Kind kind, const QList<Address> &addresses);
    // The customer's CustAdd rows, read by code.
    QList<Address> AddressesOf(const QString &customer);
    bool CustomerExists(const QString &customer);

    // ---- temporary chemistry rows ---------------------------------------------------------
    static const QString TempMark;  // "Chem3"
    // Copies the LabsChem rows of lab from as rows of lab to marked "Chem3", in
    // one transaction, after dropping to's leftover "Chem3" rows. Returns the
    // rows copied.
    int CombineChemTemp(const QString &from, const QString &to);
    // Deletes the "Chem3" rows of this lab only.
    void CombineChemTempClear(const QString &labNo);

    // ---- invoice at print ----------------------------------------------------------------
    enum class InvoiceResult { Made, AlreadyInvoiced, NoNumber };
    // Takes the next "InvoiceNo" and, while the lab's Invoice_no is null or 0,
    // stores it on the lab and inserts the Invoices row (customer, number,
    // Date_Run := Date_reported, Total := Total_due, Paid, Balance), all in one
    // transaction. NoNumber (the counter gave none) and AlreadyInvoiced (another
    // desk was first) write nothing. invoiceNo: the number made, or the lab's.
    InvoiceResult InvoiceAtPrint(const QString &labNo, int &invoiceNo);
    // Withdraws an invoice no copy of which went out: its Invoices row deleted
    // and the lab's Invoice_no cleared, in one transaction. False when the lab
    // no longer carries that number (nothing changed).
    bool WithdrawInvoice(const QString &labNo, int invoiceNo);

private:
    data::Db &db_;
    TdmXAppl &appl_;
};
