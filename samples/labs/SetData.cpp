/*
 * Builds the set dialog, with an edit for the number of samples and a group of Boxes tick boxes,
 * and implements TLabSetForm over them so the lab code reads and writes the boxes by number. ask
 * shows the dialog modally through the seam and reports whether OK ended it. The global
 * Form_SetData is cleared when the dialog it points to is destroyed.
 */
#include "samples/labs/SetData.h"

#include "platform/ui/Seam.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm_SetData *Form_SetData = nullptr;

TForm_SetData::TForm_SetData(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_SetData"));
    setWindowTitle(QStringLiteral("Lab Set/Series Info"));

    Label1 = new QLabel(QStringLiteral("Number of Samples in set"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    EditNumber = new QLineEdit(this);
    EditNumber->setObjectName(QStringLiteral("EditNumber"));
    EditNumber->setMaximumWidth(60);
    Label1->setBuddy(EditNumber);

    GroupBox1 = new QGroupBox(QStringLiteral("Copy these fields"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *grid = new QGridLayout(GroupBox1);
    // Boxes fill column by column, box n at row (n-1)%7 and column (n-1)/7; with 21 boxes, box 8
    // is row 0, column 1 and box 21 is row 6, column 2.
    constexpr int rows = 7;
    for (int n = 1; n <= Boxes; ++n) {
        auto *b = new QCheckBox(GroupBox1);
        b->setObjectName(QStringLiteral("CheckBox%1").arg(n));
        b->setMinimumWidth(220);
        // boxes_ counts from 0, while box numbers count from 1.
        boxes_[size_t(n - 1)] = b;
        grid->addWidget(b, (n - 1) % rows, (n - 1) / rows);
    }

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *number = new QHBoxLayout;
    number->addWidget(Label1);
    number->addWidget(EditNumber);
    number->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(number);
    outer->addWidget(GroupBox1);
    outer->addLayout(buttons);
}

TForm_SetData::~TForm_SetData()
{
    // The global is cleared only when it points to this dialog, so destroying another instance
    // leaves it alone.
    if (Form_SetData == this) Form_SetData = nullptr;
}

QString TForm_SetData::samplesText() const
{
    return EditNumber->text();
}

void TForm_SetData::setSamplesText(const QString &text)
{
    EditNumber->setText(text);
}

QString TForm_SetData::boxText(int n) const
{
    // n runs from 1 to Boxes; box uses at(), which throws std::out_of_range for any other number.
    return box(n)->text();
}

bool TForm_SetData::boxTicked(int n) const
{
    return box(n)->isChecked();
}

void TForm_SetData::setBox(int n, const QString &text, bool ticked)
{
    box(n)->setText(text);
    box(n)->setChecked(ticked);
}

void TForm_SetData::setBoxTicked(int n, bool ticked)
{
    box(n)->setChecked(ticked);
}

bool TForm_SetData::ask()
{
    // True only after OK, which calls accept; Cancel or closing the window give false.
    return ui::seam().execModal(*this) == QDialog::Accepted;
}
