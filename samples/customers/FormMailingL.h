#pragma once
// The mailing labels window (FormMailingL): the options of the selection,
// the address type, the source line; OK previews the label sheet (its Print
// prints on Letter paper), PDF saves it as a file.
#include "samples/customers/MailingLabels.h"

#include "platform/ui/Lazy.h"

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TdmCust;

class TFormMailingL : public QDialog {
    Q_OBJECT
public:
    explicit TFormMailingL(TdmCust &cust, QWidget *parent = nullptr);

    // The options as typed.
    MailingOptions options() const;
    // OK: the selection, then the preview. PDF: the same sheet to a file.
    void BitBtn1Click();
    void btnPdfClick();

    QCheckBox *cbID;
    QLineEdit *edStateCode;
    QLineEdit *edCustCat;
    QLineEdit *edRoute;
    QLineEdit *edInOrganic;
    QLineEdit *edOrganic;
    QLineEdit *edRadiological;
    QLineEdit *edVolatile;
    QRadioButton *rbSite;
    QRadioButton *rbBilling;
    QRadioButton *rbAdmin;
    QCheckBox *cbSource;
    QPushButton *BitBtn1;  // OK
    QPushButton *btnPdf;
    QPushButton *BitBtn2;  // Cancel

private:
    // Selects; the sheet to hand on, or none after telling the operator why.
    std::unique_ptr<TqrMailLabel> buildSheet();

    TdmCust &cust_;
    TMailingLabels rules_;
    QButtonGroup *addressGroup_;
};

extern ui::Global<TFormMailingL> FormMailingL;
