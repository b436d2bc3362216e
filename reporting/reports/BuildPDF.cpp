/*
 * Runs the state laboratory form fill each time the window is shown by the program, and again on
 * "Print PDF". Every fill stores its outcome in last_ and copies the lines of rules_.Memo1 into
 * Memo1 and rules_.ListBox1 into ListBox1. Close accepts the dialog.
 */
#include "reporting/reports/BuildPDF.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

ui::Global<TfrmBuildPDF> frmBuildPDF;

TfrmBuildPDF::TfrmBuildPDF(TDataModule_Lab1 &lab, TdmCust &cust, TdmXAppl &appl, QWidget *parent)
    : QDialog(parent), rules_(lab, cust, appl)
{
    setObjectName(QStringLiteral("frmBuildPDF"));
    setWindowTitle(QStringLiteral("State Lab Form"));
    Memo1 = new QPlainTextEdit;
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    btnPrintPDF = new QPushButton(QStringLiteral("Print PDF"));
    btnPrintPDF->setObjectName(QStringLiteral("btnPrintPDF"));
    btnClose = new QPushButton(QStringLiteral("Close"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    btnPrintPDF->setAutoDefault(false);

    auto *lists = new QHBoxLayout;
    lists->addWidget(Memo1, 1);
    lists->addWidget(ListBox1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnPrintPDF);
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(900, 560);

    connect(btnPrintPDF, &QPushButton::clicked, this, &TfrmBuildPDF::btnPrintPDFClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmBuildPDF::btnCloseClick);
}

TfrmBuildPDF::~TfrmBuildPDF()
{
    if (frmBuildPDF.made() == this) frmBuildPDF = nullptr;
}

void TfrmBuildPDF::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore from the taskbar, do not fill again; only a show() or
    // exec() from the program does.
    if (!event->spontaneous()) FormShow();
}

// Showing and the button take one path, so both refresh the window the same way.
void TfrmBuildPDF::FormShow() { btnPrintPDF->click(); }

void TfrmBuildPDF::btnPrintPDFClick()
{
    last_ = rules_.Fill();
    Memo1->setPlainText(rules_.Memo1.join(u'\n'));
    ListBox1->clear();
    // The widget is cleared and refilled from the whole of rules_.ListBox1, so earlier fills'
    // values reappear each time.
    ListBox1->addItems(rules_.ListBox1);
    ListBox1->scrollToBottom();
}

void TfrmBuildPDF::btnCloseClick() { accept(); }
