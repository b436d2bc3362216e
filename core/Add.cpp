/*
 * Builds the modal "Add Customer" dialog: a code field and a customer field, each with a label,
 * and OK/Cancel buttons wired to accept and reject. The global Form_Add can point at one shared
 * instance, and addDialog hands out either that one or a private one. Each time the program shows
 * the dialog, FormShow empties both fields and puts the cursor in the code field. The destructor
 * clears Form_Add when it points at the dialog being destroyed.
 */
#include "core/Add.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

ui::Global<TForm_Add> Form_Add;

TForm_Add::TForm_Add(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Add"));
    setWindowTitle(QStringLiteral("Add Customer"));

    Label_Code = new QLabel(QStringLiteral("Code:"), this);
    Label_Code->setObjectName(QStringLiteral("Label_Code"));
    Edit_Code = new QLineEdit(this);
    Edit_Code->setObjectName(QStringLiteral("Edit_Code"));
    Label_Code->setBuddy(Edit_Code);
    Label_Desc = new QLabel(QStringLiteral("Customer:"), this);
    Label_Desc->setObjectName(QStringLiteral("Label_Desc"));
    Edit_Desc = new QLineEdit(this);
    Edit_Desc->setObjectName(QStringLiteral("Edit_Desc"));
    Edit_Desc->setMinimumWidth(260);
    Label_Desc->setBuddy(Edit_Desc);
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto *grid = new QGridLayout;
    grid->addWidget(Label_Code, 0, 0);
    grid->addWidget(Edit_Code, 0, 1);
    grid->addWidget(Label_Desc, 1, 0);
    grid->addWidget(Edit_Desc, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// Prefers the global instance when one is set. Otherwise it makes one on the first call and keeps
// it in the caller's own pointer, which owns it from then on.
TForm_Add &addDialog(std::unique_ptr<TForm_Add> &own)
{
    if (Form_Add) return *Form_Add;
    if (!own) own = std::make_unique<TForm_Add>();
    return *own;
}

TForm_Add::~TForm_Add()
{
    // Clears the global only when it points at this dialog, so a private instance being destroyed
    // leaves another global instance alone.
    if (Form_Add.made() == this) Form_Add = nullptr;
}

void TForm_Add::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only show events sent by the program, such as from show() or exec(), reset the fields.
    // Spontaneous ones from the window system, such as restoring from minimised, keep the typed
    // text.
    if (!event->spontaneous()) FormShow();
}

void TForm_Add::FormShow()
{
    Edit_Code->clear();
    Edit_Desc->clear();
    Edit_Code->setFocus();
}
