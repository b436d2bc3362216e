/*
 * A one-line comment dialog whose input is limited to TCustInvRules::CommentLength characters.
 * Execute empties the line, runs the dialog modally through ui::seam(), and copies the typed text
 * out only after OK. The global frmVoidMess is reset when the instance it points at is destroyed.
 */
#include "reporting/billing/VoidMess.h"

#include "platform/ui/Seam.h"
#include "reporting/billing/CustInvRules.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmVoidMess *frmVoidMess = nullptr;

TfrmVoidMess::TfrmVoidMess(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmVoidMess"));
    setWindowTitle(QStringLiteral("Void Invoice Comment"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The line edit enforces the limit as the user types, so Execute never returns a longer
    // comment.
    Edit1->setMaxLength(TCustInvRules::CommentLength);
    Edit1->setMinimumWidth(420);
    BitBtn_OK = new QPushButton(QStringLiteral("&OK"), this);
    BitBtn_OK->setObjectName(QStringLiteral("BitBtn_OK"));
    BitBtn_OK->setDefault(true);
    BitBtn_Cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BitBtn_Cancel->setObjectName(QStringLiteral("BitBtn_Cancel"));
    BitBtn_Cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_OK);
    buttons->addWidget(BitBtn_Cancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(Edit1);
    outer->addLayout(buttons);
    connect(BitBtn_OK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmVoidMess::~TfrmVoidMess()
{
    if (frmVoidMess == this) frmVoidMess = nullptr;
}

void TfrmVoidMess::showEvent(QShowEvent *event)
{
    // Clearing on every show means the dialog also opens empty and focused when it is shown other
    // than through Execute.
    Edit1->clear();
    Edit1->setFocus();
    QDialog::showEvent(event);
}

bool TfrmVoidMess::Execute(QString &comment)
{
    Edit1->clear();
    // On Cancel or close, the caller's comment is left as it was.
    if (ui::seam().execModal(*this) != QDialog::Accepted) return false;
    comment = Edit1->text();
    return true;
}
