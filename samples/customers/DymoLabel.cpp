/*
 * A dialog that drives a label printer: a field list, a memo holding the text or a layout path,
 * and buttons that each forward one command to the print::LabelPrinter in printer_ and then show
 * its last error in ErrorText. Each show makes a new printer (MakePrinter if set, otherwise the
 * one the settings file names) and reloads the fields. Close destroys it, so until the next show
 * every button returns at once. dymoLabel runs the whole sequence from code: memo text, show,
 * field choice, text written, one print, close.
 */
#include "samples/customers/DymoLabel.h"

#include "core/StartupValues.h"
#include "core/WindowParts.h"
#include "platform/ui/Seam.h"
#include "samples/customers/LabelRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using windowparts::named;

ui::Global<TfrmDymoLabel> frmDymoLabel;

TfrmDymoLabel::TfrmDymoLabel(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDymoLabel"));
    setWindowTitle(QStringLiteral("DDE Dymo Label Printer"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *fieldsBox = named(new QGroupBox(QStringLiteral("Template Fields")), "GroupBox1");
    auto *fl = new QHBoxLayout(fieldsBox);
    Fields = named(new QComboBox, "Fields");
    Fields->setEditable(false);
    FieldsButton = named(new QPushButton(QStringLiteral("&Update Fields List")), "FieldsButton");
    fl->addWidget(Fields, 1);
    fl->addWidget(FieldsButton);

    auto *memoBox = named(new QGroupBox(QStringLiteral("Modifying/Changing Label")), "GroupBox2");
    auto *ml = new QGridLayout(memoBox);
    Memo1 = named(new QPlainTextEdit, "Memo1");
    ModifyButton = named(new QPushButton(QStringLiteral("Update Field Data")), "ModifyButton");
    OpenFileButton = named(new QPushButton(QStringLiteral("Open Label File")), "OpenFileButton");
    TemplateButton = named(new QPushButton(QStringLiteral("Select Template")), "TemplateButton");
    ml->addWidget(Memo1, 0, 0, 4, 1);
    ml->addWidget(ModifyButton, 0, 1);
    ml->addWidget(OpenFileButton, 1, 1);
    ml->addWidget(TemplateButton, 2, 1);

    CheckBox1 = named(new QCheckBox(QStringLiteral("Hide Easy Software Program")), "CheckBox1");
    ErrorText = named(new QLabel, "ErrorText");
    ErrorText->setWordWrap(true);
    PrintButton = named(new QPushButton(QStringLiteral("&Print Label")), "PrintButton");
    CloseButton = named(new QPushButton(QStringLiteral("&Close")), "CloseButton");

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch(1);
    bottom->addWidget(PrintButton);
    bottom->addWidget(CloseButton);
    auto *v = new QVBoxLayout(this);
    v->addWidget(fieldsBox);
    v->addWidget(memoBox, 1);
    v->addWidget(ErrorText);
    v->addLayout(bottom);

    connect(FieldsButton, &QPushButton::clicked, this, &TfrmDymoLabel::FieldsButtonClick);
    connect(ModifyButton, &QPushButton::clicked, this, &TfrmDymoLabel::ModifyButtonClick);
    connect(OpenFileButton, &QPushButton::clicked, this, &TfrmDymoLabel::OpenFileButtonClick);
    connect(TemplateButton, &QPushButton::clicked, this, &TfrmDymoLabel::TemplateButtonClick);
    connect(PrintButton, &QPushButton::clicked, this, &TfrmDymoLabel::PrintButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TfrmDymoLabel::CloseButtonClick);
}

void TfrmDymoLabel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrmDymoLabel::FormShow()
{
    // Replaces any printer of an earlier show; a test can supply its own through MakePrinter.
    printer_ = MakePrinter ? MakePrinter() : labels::makeLabelPrinter(AppIniName);
    ShowLastError();
    FieldsButtonClick();
}

void TfrmDymoLabel::ShowLastError()
{
    // Without a printer the fixed text stands as the error, so ErrorText never stays on an older
    // message.
    apiLastError_ = printer_ ? printer_->lastError() : QStringLiteral("No label printer");
    ErrorText->setText(apiLastError_);
}

void TfrmDymoLabel::FieldsButtonClick()
{
    Fields->clear();
    if (!printer_) return;
    QStringList names = printer_->fields();
    // The list is read before the error is checked; on an error the combo stays cleared and the
    // operator is told.
    if (printer_->lastError() != print::LabelNoError) {
        ShowLastError();
        ui::seam().message(QStringLiteral("Error reading Fields list"));
        return;
    }
    // Empty names are dropped and the rest sorted without regard to case, so "Zip", "", "address"
    // become "address", "Zip" and the first item is selected.
    names.removeAll(QString());
    names.sort(Qt::CaseInsensitive);
    Fields->addItems(names);
    if (Fields->count() > 0) Fields->setCurrentIndex(0);
}

QString TfrmDymoLabel::ConvertLines() const
{
    return labels::ConvertLines(Memo1->toPlainText());
}

void TfrmDymoLabel::ModifyButtonClick()
{
    if (!printer_) return;
    // The memo's lines go into whichever field the combo shows at that moment.
    printer_->setText(Fields->currentText(), labels::memoLines(Memo1->toPlainText()));
    ShowLastError();
}

void TfrmDymoLabel::OpenFileButtonClick()
{
    if (!printer_) return;
    // The trimmed memo text is taken as the file path; the fields are reloaded because the new
    // layout can name other fields.
    printer_->openLayoutFile(Memo1->toPlainText().trimmed());
    ShowLastError();
    FieldsButtonClick();
}

void TfrmDymoLabel::TemplateButtonClick()
{
    if (!printer_) return;
    printer_->selectLayout(Memo1->toPlainText().trimmed());
    ShowLastError();
    FieldsButtonClick();
}

void TfrmDymoLabel::PrintButtonClick()
{
    if (!printer_) return;
    // printed_ keeps the outcome for CanPrint, which prints by clicking this button.
    printed_ = printer_->print();
    ShowLastError();
}

void TfrmDymoLabel::CloseButtonClick()
{
    // The printer is destroyed before the window closes.
    printer_.reset();
    close();
}

bool TfrmDymoLabel::CanPrint()
{
    ShowLastError();
    // Upper-cased and matched with contains, so an error text that differs from LabelNoError only
    // in case, or that has text around it, still counts as success.
    if (apiLastError_.toUpper().contains(print::LabelNoError.toUpper())) {
        // Cleared first, so a true left by an earlier print is not returned when the click does
        // not reach PrintButtonClick.
        printed_ = false;
        PrintButton->click();
        return printed_;
    }
    return false;
}

bool TfrmDymoLabel::dymoLabel(const QString &field, const QString &text, bool hide)
{
    Memo1->setPlainText(text);
    CheckBox1->setChecked(hide);
    // A visible window gets no new show event, so FormShow is called directly to get a fresh
    // printer and field list; otherwise show() reaches it through showEvent.
    if (isVisible()) FormShow();
    else show();
    Fields->setCurrentIndex(labels::fieldIndex([this] {
        QStringList names;
        for (int i = 0; i < Fields->count(); ++i) names << Fields->itemText(i);
        return names;
    }(), field));
    // The text once into the field, then one print: a failure is told, never retried.
    bool printed = false;
    // With no fields, nothing is written or printed; printed stays false and the operator is
    // warned.
    if (Fields->count() > 0) {
        ModifyButton->click();
        printed = CanPrint();
    }
    // The reason is taken from the last command's error before the window closes.
    const QString why = apiLastError_;
    CloseButton->click();
    if (!printed)
        ui::seam().message(QStringLiteral("The label was not printed: %1").arg(why), ui::Seam::Icon::Warning);
    return printed;
}
