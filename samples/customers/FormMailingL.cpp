/*
 * A dialog for choosing mailing labels: filters on the water-system ID, state code, customer
 * category, route and four due years, plus the address to print and whether to print the source.
 * options() gathers the controls into MailingOptions. buildSheet checks the years, has rules_
 * (built on the same TdmCust) fill cust_.Query_MailingLabels, and wraps that query in a
 * TqrMailLabel. OK previews the sheet on Letter paper; PDF asks for a path and exports it. cust_
 * is held by reference, so it must outlive the dialog.
 */
#include "samples/customers/FormMailingL.h"

#include "core/WindowParts.h"
#include "platform/data/Db.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/Seam.h"
#include "samples/customers/dmCust.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using windowparts::named;

ui::Global<TFormMailingL> FormMailingL;

TFormMailingL::TFormMailingL(TdmCust &cust, QWidget *parent) : QDialog(parent), cust_(cust), rules_(cust)
{
    setObjectName(QStringLiteral("FormMailingL"));
    setWindowTitle(QStringLiteral("Print Mailing Labels"));

    auto *heading = named(new QLabel(QStringLiteral("Mailing Labels Selection Control")), "Label1");
    QFont big = heading->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    heading->setFont(big);
    heading->setAlignment(Qt::AlignCenter);

    cbID = named(new QCheckBox(QStringLiteral("has Water System ID")), "cbID");
    edStateCode = windowparts::edit("edStateCode", 4, 16);
    // State code and customer category each take one character.
    edStateCode->setMaxLength(1);
    edCustCat = windowparts::edit("edCustCat", 4, 16);
    edCustCat->setMaxLength(1);
    edRoute = windowparts::edit("edRoute", 30, 16);
    edRoute->setMaxLength(25);
    auto *form = new QFormLayout;
    form->addRow(cbID);
    form->addRow(windowparts::caption(QStringLiteral("State Code"), edStateCode), edStateCode);
    form->addRow(windowparts::caption(QStringLiteral("Customer Cat"), edCustCat), edCustCat);
    form->addRow(windowparts::caption(QStringLiteral("Route"), edRoute), edRoute);

    auto *years = named(new QGroupBox(QStringLiteral("Enter Year Only")), "GroupBox1");
    years->setToolTip(QStringLiteral("Enter Year Only"));
    auto *yl = new QFormLayout(years);
    // Each year field is captioned with the name of the due-date column it filters.
    const auto year = [&](const char *name, const char *column) {
        QLineEdit *e = windowparts::edit(name, 12, 16);
        e->setMaxLength(10);
        e->setToolTip(QStringLiteral("Enter Year Only"));
        yl->addRow(windowparts::caption(QString::fromLatin1(column), e), e);
        return e;
    };
    edInOrganic = year("edInOrganic", "Next_inorganic_due_inlast");
    edOrganic = year("edOrganic", "Next_organic_due_orlast");
    edRadiological = year("edRadiological", "Next_radiological_due_rad");
    edVolatile = year("edVolatile", "Next_Volatile_Organic");

    auto *address = named(new QGroupBox(QStringLiteral("Select Address ")), "rgAddress");
    auto *al = new QHBoxLayout(address);
    addressGroup_ = new QButtonGroup(this);
    rbSite = named(new QRadioButton(QStringLiteral("Site")), "rbSite");
    rbBilling = named(new QRadioButton(QStringLiteral("Billing")), "rbBilling");
    rbAdmin = named(new QRadioButton(QStringLiteral("Admin")), "rbAdmin");
    // The button ids 1, 2 and 3 (Site, Billing, Admin) become MailingOptions::address.
    int id = 1;
    for (QRadioButton *b : {rbSite, rbBilling, rbAdmin}) {
        addressGroup_->addButton(b, id++);
        al->addWidget(b);
    }
    rbSite->setChecked(true);
    cbSource = named(new QCheckBox(QStringLiteral("Print Source")), "cbSource");

    BitBtn1 = named(new QPushButton(QStringLiteral("OK")), "BitBtn1");
    BitBtn1->setDefault(true);
    btnPdf = named(new QPushButton(QStringLiteral("PDF...")), "btnPdf");
    btnPdf->setToolTip(QStringLiteral("Save the labels as a PDF file"));
    BitBtn2 = named(new QPushButton(QStringLiteral("Cancel")), "BitBtn2");
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(btnPdf);
    buttons->addWidget(BitBtn2);

    auto *v = new QVBoxLayout(this);
    v->addWidget(heading);
    v->addLayout(form);
    v->addWidget(years);
    v->addWidget(address);
    v->addWidget(cbSource);
    v->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TFormMailingL::BitBtn1Click);
    connect(btnPdf, &QPushButton::clicked, this, &TFormMailingL::btnPdfClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

MailingOptions TFormMailingL::options() const
{
    MailingOptions o;
    o.hasId = cbID->isChecked();
    // State code, category and route are trimmed; the year texts go on as typed, and badYear
    // judges them.
    o.stateCode = edStateCode->text().trimmed();
    o.custCat = edCustCat->text().trimmed();
    o.route = edRoute->text().trimmed();
    o.inorganic = edInOrganic->text();
    o.organic = edOrganic->text();
    o.radiological = edRadiological->text();
    o.volatileOrganic = edVolatile->text();
    // checkedId is -1 when no button is checked, so max gives 1 (Site) in that case.
    o.address = std::max(1, addressGroup_->checkedId());
    o.printSource = cbSource->isChecked();
    return o;
}

std::unique_ptr<TqrMailLabel> TFormMailingL::buildSheet()
{
    const MailingOptions o = options();
    // badYear gives the name of the field in error, or nothing when all are acceptable; on an
    // error no query runs.
    if (const QString bad = TMailingLabels::badYear(o); !bad.isEmpty()) {
        ui::seam().message(QStringLiteral("%1: enter a year of four digits (such as 2025).").arg(bad),
                           ui::Seam::Icon::Warning);
        return nullptr;
    }
    // The busy state is cleared on both paths before any message, so no message is shown while
    // busy.
    ui::seam().busy(true);
    try {
        rules_.BuildLabelList(o);
    } catch (const std::exception &e) {
        ui::seam().busy(false);
        ui::seam().message(QStringLiteral("The labels cannot be selected: %1").arg(QString::fromUtf8(e.what())),
                           ui::Seam::Icon::Error);
        return nullptr;
    }
    ui::seam().busy(false);
    // An empty selection produces a message and no sheet, so neither caller previews or exports.
    if (cust_.Query_MailingLabels->isEmpty()) {
        ui::seam().message(QStringLiteral("Sorry no records found with your options."));
        return nullptr;
    }
    // The sheet reads the selection through cust_'s query and that query's own connection, so the
    // rows must stay in place while the sheet is in use.
    auto sheet = std::make_unique<TqrMailLabel>(*cust_.Query_MailingLabels->db(), *cust_.Query_MailingLabels);
    sheet->PrnSource = o.printSource;
    sheet->SelAddress = o.address;
    return sheet;
}

void TFormMailingL::BitBtn1Click()
{
    // The sheet is owned by this call and freed when it returns.
    std::unique_ptr<TqrMailLabel> sheet = buildSheet();
    if (!sheet) return;
    print::JobOptions paper;
    paper.media = QStringLiteral("Letter");
    report::preview(*sheet, paper);
}

void TFormMailingL::btnPdfClick()
{
    // The path is asked first, so cancelling the file dialog runs no query.
    const QString path = ui::seam().saveFileName(QStringLiteral("Save Mailing Labels"), {}, QStringLiteral("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    std::unique_ptr<TqrMailLabel> sheet = buildSheet();
    if (!sheet) return;
    // A failed export is reported with the error text the result carries.
    if (const print::Result r = report::exportPdf(*sheet, path); !r)
        ui::seam().message(r.error, ui::Seam::Icon::Error);
}
