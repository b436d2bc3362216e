/*
 * Builds the micro report window: a vertical splitter holding the customer grid, the labs grid and
 * a read-only, unwrapped plain-text memo, with the PrepMicro button below it. The window owns the
 * run and connects two of its hooks: OnRunning disables the labs grid while the run goes, and
 * OnMemo replaces the memo's whole text. The button starts PrintMicroReport through ktu::guarded.
 */
#include "reporting/labreports/FormMicroReportProcess.h"

#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "samples/customers/DMAcctAr.h"

#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

ui::Global<TForm_MicroReport> Form_MicroReport;

TForm_MicroReport::TForm_MicroReport(TDMAcctAr &acct, TdmCust &cust, TDataModule_Lab1 &lab, TdmXAppl &appl,
                                     QWidget *parent)
    : QWidget(parent), run_(acct, cust, lab, appl)
{
    setObjectName(QStringLiteral("Form_MicroReport"));
    setWindowTitle(QStringLiteral("Form_MicroReport"));
    auto *layout = new QVBoxLayout(this);
    auto *split = new QSplitter(Qt::Vertical, this);
    DBGrid1 = new data::DbGrid(split);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setDataSource(acct.DataSource_CustomerR);
    DBGrid2 = new data::DbGrid(split);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    DBGrid2->setDataSource(acct.DataSource_BuildInv);
    memo_micro = new QTextEdit(split);
    memo_micro->setObjectName(QStringLiteral("memo_micro"));
    memo_micro->setLineWrapMode(QTextEdit::NoWrap);
    memo_micro->setAcceptRichText(false);
    memo_micro->setReadOnly(true);
    layout->addWidget(split);
    Button_PrepMicro = new QPushButton(QStringLiteral("PrepMicro"), this);
    Button_PrepMicro->setObjectName(QStringLiteral("Button_PrepMicro"));
    layout->addWidget(Button_PrepMicro);
    // The labs grid takes no input while the run is going through Query_BuildInv's rows, and takes
    // input again when the run reports false.
    run_.OnRunning = [this](bool running) { DBGrid2->setEnabled(!running); };
    // Each call replaces the memo rather than appending to it.
    run_.OnMemo = [this](const QString &text) { memo_micro->setPlainText(text); };
    connect(Button_PrepMicro, &QPushButton::clicked, this, [this] { ktu::guarded([this] { run_.PrintMicroReport(); }); });
}

TForm_MicroReport::~TForm_MicroReport()
{
    // Only clears the global when it refers to this window.
    if (Form_MicroReport.made() == this) Form_MicroReport = nullptr;
}
