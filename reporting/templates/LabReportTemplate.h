#pragma once
// The base of the lab report templates: the lab comes from the lab data
// module (Query_Lab, Query_LabChem, Query_LabsH2o) and the addressee from the
// customer data module (Query_Address, Query_Customer, Query_Source), which
// the callers position before a print. A caller may bind the addressee to
// other address rows for one print (AddressRowsFor); the next print is the
// customer data module's again.
//
// The shared parts (letterhead, signature, page total, report name,
// identification text) come from TReportTemplate; this base adds the small
// pieces the lab layouts are built from.
#include "platform/data/Dataset.h"
#include "reporting/templates/ReportTemplate.h"

#include <QPointer>
#include <vector>

class TDataModule_Lab1;
class TdmCust;

class TLabReportTemplate : public TReportTemplate {
    Q_OBJECT
public:
    // A column of a table of rows: left edge and width, mm.
    struct Column {
        double x, w;
    };
    // The pages' parts at the foot: identification text, "Page", the page
    // number, the page total and the report name, on one line.
    struct PageLine {
        report::Text *ident, *page, *number, *total, *name;
    };

    TLabReportTemplate(TDataModule_Lab1 &lab, TdmCust &cust, QObject *parent = nullptr);
    ~TLabReportTemplate() override;

    TDataModule_Lab1 &Lab() const { return lab_; }
    TdmCust &Cust() const { return cust_; }

    // Binds the addressee's name, street and city to other address rows while
    // it lives: the micro report run around one print of the full report.
    //   { TLabReportTemplate::AddressRowsFor bind(*qrxMicro1Full, *Query_AddressR);
    //     frmPrintCtrl->PrnRptUser(*qrxMicro1Full, ...); }
    class AddressRowsFor {
    public:
        AddressRowsFor(TLabReportTemplate &report, data::Dataset &rows);
        ~AddressRowsFor();
        AddressRowsFor(const AddressRowsFor &) = delete;
        AddressRowsFor &operator=(const AddressRowsFor &) = delete;

    private:
        TLabReportTemplate &report_;
        QPointer<data::Dataset> previous_;
    };
    // The rows the addressee comes from: those bound for this print, else the
    // customer data module's Query_Address.
    data::Dataset &AddressRows() const;

    // The text of a field of the current row; empty when the dataset is
    // closed or empty or has no such field.
    static QString Text(const data::Dataset &ds, const QString &field);
    // Whether that field holds no value (also for a closed or empty dataset).
    static bool IsNull(const data::Dataset &ds, const QString &field);

protected:
    // The head of the lab reports: the logo (or the drawn mark and the
    // laboratory's name), "TEST REPORT" (with heading) and the letterhead at
    // the right; returns the letterhead.
    report::Text &Letterhead(report::Band &band, bool heading);
    // The page line at y.
    PageLine AddPageLine(report::Band &band, double y);
    // A column title (bold) and a row's cell, in the rows' smaller font; a
    // cell grows the row when its value needs more than one line.
    report::Text &ColumnTitle(report::Band &band, const Column &c, double y, const QString &text);
    report::Text &Cell(report::Band &band, const Column &c, data::Dataset &ds, const QString &field);
    report::Text &Cell(report::Band &band, const Column &c);  // a text set by a handler
    // A caption at its natural width.
    report::Text &Caption(report::Band &band, double x, double y, const QString &text, bool bold = false);
    // A value from a field; bold for the values the layouts stress.
    report::Text &Value(report::Band &band, double x, double y, double w, data::Dataset &ds, const QString &field,
                        bool bold = false);
    // A text set by the handlers or the callers (a QuickReport label).
    report::Text &Label(report::Band &band, double x, double y, double w, bool bold = false);
    // The addressee's Name, street ("add") and CityStZip, one line each from y.
    void Addressee(report::Band &band, double x, double y, double w, double lineHeight, bool bold,
                   std::vector<report::Text *> *items = nullptr);
    // The source identifier and name labels of the health-department layouts.
    void FillSourceLabels(report::Text &id, report::Text &name) const;

    static constexpr double LineMm = 4.6;  // one line of the body font
    double ContentWidth() const;           // between the margins

private:
    TDataModule_Lab1 &lab_;
    TdmCust &cust_;
    QPointer<data::Dataset> addressRows_;
};
