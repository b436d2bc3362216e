/*
 * Builds three small modal dialogs in code and reads their answers back. Each gets its OK and
 * Cancel buttons from okCancel, whose signals reach the dialog's virtual accept and reject, so the
 * accept overrides here run on OK. The caller fills TForm_ReportInformation through Prepare before
 * showing it and reads ReportDate and ReportedBy once it is accepted. TfrmPickLab is filled by
 * SetLabs and read by Chosen, and TChem1Dlg exposes its two check boxes directly.
 */
#include "samples/labs/LabPrintDialogs.h"

#include "platform/data/Dates.h"
#include "platform/ui/Seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Both buttons are owned by the box, which is owned by d, and they carry the object names OKBtn
// and CancelBtn in every dialog; connecting to QDialog::accept still dispatches to a subclass
// override.
QDialogButtonBox *okCancel(QDialog *d, const QString &ok, const QString &cancel)
{
    auto *box = new QDialogButtonBox(d);
    auto *okButton = box->addButton(ok, QDialogButtonBox::AcceptRole);
    okButton->setObjectName(QStringLiteral("OKBtn"));
    // As the default button, OK is the one Enter presses.
    okButton->setDefault(true);
    box->addButton(cancel, QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("CancelBtn"));
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    return box;
}
}  // namespace

TForm_ReportInformation::TForm_ReportInformation(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_ReportInformation"));
    setWindowTitle(QStringLiteral("Report Information"));
    auto *layout = new QVBoxLayout(this);
    Label_Title = new QLabel(this);
    Label_Title->setObjectName(QStringLiteral("Label_Title"));
    QFont f = Label_Title->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    Label_Title->setFont(f);
    layout->addWidget(Label_Title);
    auto *form = new QFormLayout;
    EditDate_reported = new QLineEdit(this);
    EditDate_reported->setObjectName(QStringLiteral("EditDate_reported"));
    EditDate_reported->setPlaceholderText(QStringLiteral("MM/dd/yyyy"));
    ComboBoxReported_by = new QComboBox(this);
    ComboBoxReported_by->setObjectName(QStringLiteral("ComboBoxReported_by"));
    auto *dateLabel = new QLabel(QStringLiteral("Date of Report"), this);
    dateLabel->setBuddy(EditDate_reported);
    auto *byLabel = new QLabel(QStringLiteral("Reported By"), this);
    byLabel->setBuddy(ComboBoxReported_by);
    form->addRow(dateLabel, EditDate_reported);
    form->addRow(byLabel, ComboBoxReported_by);
    layout->addLayout(form);
    layout->addWidget(okCancel(this, QStringLiteral("&OK"), QStringLiteral("&Cancel")));
}

void TForm_ReportInformation::Prepare(const QString &title, const QStringList &reporters, const QDate &reported,
                                      const QDate &workingDate, const QString &reportedBy)
{
    Label_Title->setText(title);
    ComboBoxReported_by->clear();
    ComboBoxReported_by->addItems(reporters);
    // indexOf gives -1 when reportedBy is not among reporters, which leaves no item selected;
    // ReportedBy then returns an empty string.
    ComboBoxReported_by->setCurrentIndex(reporters.indexOf(reportedBy));
    // An invalid report date is shown as the working date, so the field starts with a date
    // whenever either of the two is valid.
    EditDate_reported->setText(data::formatDate(reported.isValid() ? reported : workingDate));
}

void TForm_ReportInformation::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus and select-all come after the base show, so typing replaces the prefilled date at
    // once.
    EditDate_reported->setFocus();
    EditDate_reported->selectAll();
}

QDate TForm_ReportInformation::ReportDate() const
{
    // A failed parse yields an invalid QDate, which is exactly what accept tests.
    return data::parseTypedDate(EditDate_reported->text()).value_or(QDate());
}

QString TForm_ReportInformation::ReportedBy() const
{
    // With no current item an empty name is returned rather than whatever text the combo shows.
    return ComboBoxReported_by->currentIndex() < 0 ? QString() : ComboBoxReported_by->currentText();
}

void TForm_ReportInformation::accept()
{
    // The dialog stays open: the typed text is quoted in the error and focus goes back to the date
    // field.
    if (!ReportDate().isValid()) {
        ui::seam().message(QStringLiteral("'%1' is not a valid date").arg(EditDate_reported->text()), ui::Seam::Icon::Error);
        EditDate_reported->setFocus();
        return;
    }
    QDialog::accept();
}

TChem1Dlg::TChem1Dlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Chem1Dlg"));
    setWindowTitle(QStringLiteral("Chemical Print Options"));
    auto *layout = new QVBoxLayout(this);
    CheckBox_Max = new QCheckBox(QStringLiteral("Print &Suggested Maximums"), this);
    CheckBox_Max->setObjectName(QStringLiteral("CheckBox_Max"));
    CheckBox_PWSID = new QCheckBox(QStringLiteral("Print &Public Water System ID"), this);
    CheckBox_PWSID->setObjectName(QStringLiteral("CheckBox_PWSID"));
    layout->addWidget(CheckBox_Max);
    layout->addWidget(CheckBox_PWSID);
    layout->addWidget(okCancel(this, QStringLiteral("&OK"), QStringLiteral("&Cancel")));
}

TfrmPickLab::TfrmPickLab(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPickLab"));
    setWindowTitle(QStringLiteral("Pick Lab"));
    auto *layout = new QVBoxLayout(this);
    lbLabs = new QListWidget(this);
    lbLabs->setObjectName(QStringLiteral("lbLabs"));
    layout->addWidget(lbLabs);
    layout->addWidget(okCancel(this, QStringLiteral("&Ok"), QStringLiteral("&Cancel")));
    // A double-click goes through the same accept override as OK.
    connect(lbLabs, &QListWidget::itemDoubleClicked, this, &TfrmPickLab::accept);
}

void TfrmPickLab::SetLabs(const QStringList &labs)
{
    lbLabs->clear();
    lbLabs->addItems(labs);
}

QString TfrmPickLab::Chosen() const
{
    const QListWidgetItem *item = lbLabs->currentItem();
    // A current item can exist without being selected, so both are required before its text counts
    // as chosen.
    return item && item->isSelected() ? item->text() : QString();
}

void TfrmPickLab::accept()
{
    // With nothing selected, or with an item whose text is empty, OK does nothing and shows no
    // message, so the dialog stays open.
    if (Chosen().isEmpty()) return;
    QDialog::accept();
}
