/*
 * Builds the one-line input dialog with a label, an edit box and OK/Cancel wired to accept and
 * reject. ShowUtilForm fills in the texts, runs the dialog modally through the UI seam, and copies
 * the edit box back only on acceptance. The global instance pointer is cleared when that instance
 * is destroyed.
 */
#include "core/ktUtilForm.h"

#include "platform/ui/Seam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUtilForm *frmUtilForm = nullptr;

TfrmUtilForm::TfrmUtilForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUtilForm"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The buddy lets the label's shortcut move the focus to the edit box.
    Label1->setBuddy(Edit1);
    BitBtnOK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtnOK->setObjectName(QStringLiteral("BitBtnOK"));
    // As the default button, OK is what the Enter key presses.
    BitBtnOK->setDefault(true);
    BitBtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtnCancel->setObjectName(QStringLiteral("BitBtnCancel"));
    connect(BitBtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtnOK);
    buttons->addWidget(BitBtnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

TfrmUtilForm::~TfrmUtilForm()
{
    // The global is cleared only when it points at this instance, so destroying another dialog
    // leaves the program's instance in place.
    if (frmUtilForm == this) frmUtilForm = nullptr;
}

void TfrmUtilForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The focus is set after the base class has shown the dialog, so the edit box gets it on every
    // show.
    Edit1->setFocus();
}

int TfrmUtilForm::ShowUtilForm(const QString &title, const QString &labelText, QString &text)
{
    setWindowTitle(title);
    Label1->setText(labelText);
    Edit1->setText(text);
    Edit1->setFocus();
    const int result = ui::seam().execModal(*this);
    if (result == QDialog::Accepted) text = Edit1->text();
    return result;
}
