// The lab history on both engines: the selection as a table of customer
// condition, option, cut-off, invoice filter and order; the customer's name
// beside the code; the lock and its labels; the invoice filter and the lookup
// that clears it; deleting a listed lab and the row stood on after; the double
// click that opens the lab window modally, and its refusal while that window
// is shown; a lab saved at another desk, listed on Refine and at once while
// the list is on screen; the query plans; a picture.
#include "samples/labs/CustHist.h"
#include "samples/customers/DMAcctAr.h"
#include "samples/labs/Lab1.h"
#include "tests/support/NewLabFixture.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>

#include "platform/data/DbGrid.h"

using Button = ui::Seam::Button;
using labfixture::money;
using labfixture::order;

namespace {

// Customer condition of a listing.
enum class Cust { Code, Label, None };

// The date that init writes into the window's cut-off edit. The labs are received one day before,
// on, and one day after it, so the selection rows can show that the day itself is kept and the day
// before is dropped.
const QDate kCutOff(2009, 11, 6);

// One Labs row that init inserts. An invalid invoice or reported date leaves that column out of
// the insert, so it stays null, while an invoice of 0 is written as 0.
struct Lab {
    const char *labNo;
    const char *customer;
    // A QVariant, so that three cases stay apart: a null invoice, invoice 0, and a real number.
    // The selection rows treat null and 0 alike as not invoiced.
    QVariant invoice;
    QDate received;
    // A default QDate is invalid and marks a lab as not reported.
    QDate reported;
};

// Two customers and a lab whose customer row is missing; invoiced, null and
// 0 invoice numbers; reported and not; received the day before, on and after
// the cut-off.
const Lab kLabs[] = {
    {"20091105-001", "CUST1", 5001, QDate(2009, 11, 5), QDate(2009, 11, 10)},
    {"20091105-003", "CUST1", QVariant(), QDate(2009, 11, 5), QDate()},
    {"20091106-001", "CUST1", QVariant(), QDate(2009, 11, 6), QDate()},
    {"20091106-002", "CUST1", 0, QDate(2009, 11, 6), QDate(2009, 11, 9)},
    {"20091107-001", "CUST1", 5002, QDate(2009, 11, 7), QDate(2009, 11, 8)},
    {"20091107-002", "CUST1", 5002, QDate(2009, 11, 7), QDate()},
    {"20091105-002", "CUST2", 5003, QDate(2009, 11, 5), QDate(2009, 11, 9)},
    {"20091107-003", "CUST2", 0, QDate(2009, 11, 7), QDate()},
    {"20091106-003", "GONE", QVariant(), QDate(2009, 11, 6), QDate(2009, 11, 10)},
};

}  // namespace

// Lets QTest::addColumn<Cust> and QFETCH carry the enum through the data-driven rows.
Q_DECLARE_METATYPE(Cust)

class TestCustHist : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowAndControls();
    void selection_data();
    void selection();
    void nameFollowsShowLabsFor();
    void namesOfTheListedLabs();
    void lockAndItsLabels();
    void customerWindowCallRefreshesOnceWithTheEarlierCustomer();
    void invoiceFilterUntilLookup();
    void popupOptionsChooseWithoutListing();
    void deleteLab_data();
    void deleteLab();
    void deleteRefusedPartWayLeavesAll();
    void doubleClickOpensTheLabModally();
    void doubleClickWhileTheLabWindowIsShown();
    void labSavedAtAnotherDesk();
    void shownListFollowsAnotherDesk();
    void everyLabReadInPages();
    void refineReadsEveryCustomersListInPlace();
    void queryPlans_data();
    void queryPlans();
    void screenshot();

private:
    // Owns the database and the wired program. It is built anew in each init and reset in cleanup,
    // so the three raw pointers below are only valid in between.
    std::unique_ptr<labfixture::NewLabWorld> w;
    // The wired program's accounts module, lab window and history.
    TDMAcctAr *acct = nullptr;
    TForm_Lab1 *labWin = nullptr;
    TfrmCustHist *win = nullptr;
    // Counts afterOpen calls on the history query since it was last zeroed. It proves that an
    // action read the selection exactly once, or not at all.
    int opens = 0;

    // The accounts module's lab history query, which is the dataset behind the grid.
    data::QueryDataset &list() { return *acct->qryLabHist; }
    // Collects LabNo from each record that recordCount reports, using valueAt by index. When
    // paged, that means only the records read so far. It returns an empty list while the query is
    // closed.
    QStringList listed()
    {
        QStringList out;
        data::Dataset &q = list();
        if (!q.active()) return out;
        const int c = q.fieldByName("LabNo").index();
        for (int r = 0; r < q.recordCount(); ++r) out << q.valueAt(r, c).toString();
        return out;
    }
    // The chosen field of the current record as a string. It is LabNo unless another field is
    // asked for.
    QString current(const char *field = "LabNo") { return list().fieldByName(field).asString(); }
    // Mouse clicks, key presses and the list's own updates need a window that is mapped, so this
    // waits until it is exposed.
    void shown()
    {
        win->show();
        QVERIFY(QTest::qWaitForWindowExposed(win));
    }
    // Adds two LabsChem rows for the lab, with Test_Order and Test_code numbered 1 and 2 and the
    // customer code copied from its Labs row. This gives a delete child rows to remove.
    void labRows(const QString &labNo)
    {
        for (int i = 1; i <= 2; ++i)
            w->insert("LabsChem", {{"LabNo", labNo},
                                   {"Customer_code", w->labColumn(labNo, "Customer_code")},
                                   {"Test_Order", order(QByteArray::number(i).constData())},
                                   {"Test_code", QStringLiteral("T%1").arg(i)},
                                   {"Test_desc", QStringLiteral("Analyte %1").arg(i)},
                                   {"Price", money("10")}});
    }
    // Sums the lab's rows across Labs and both result tables. For example, a lab given labRows and
    // no LabsH2o row counts 1 + 2 + 0 = 3. Delete checks compare this before and after.
    int rowsOf(const QString &labNo)
    {
        int n = 0;
        for (const char *table : {"Labs", "LabsChem", "LabsH2o"})
            n += w->count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE LabNo = :n").arg(table), {{"n", labNo}});
        return n;
    }
    QPoint cellCentre(int row)
    {
        return dbgCell(row).center();
    }
    // The operator's double click on a row of the grid: press and release, then the double click.
    void doubleClick(int row)
    {
        QTRY_VERIFY(dbgCell(row).isValid());
        QWidget *viewport = win->dbgLabList->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cellCentre(row));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(row));
    }
    // The rectangle of column 2 in the row, which is the Lab No column by the titles checked
    // below. It is invalid while the row is not laid out.
    QRect dbgCell(int row)
    {
        auto *grid = win->dbgLabList;
        return grid->visualRect(grid->model()->index(row, 2));
    }
};

void TestCustHist::init()
{
    // A fresh world per case. Rows inserted or deleted by one case never reach the next.
    w = std::make_unique<labfixture::NewLabWorld>();
    acct = &w->app().accountsModule;
    labWin = w->app().labWindow.get();
    win = w->app().custHist.get();
    // The global frmCustHist must be the very window the program wired, or calls made through it
    // would reach another window.
    QCOMPARE(frmCustHist, win);
    w->customer("CUST1", {{"WSName", "Riverbend Water District"}});
    w->customer("CUST2", {{"WSName", "Hilltop Mobile Park"}});
    // Nine labs, all type C with the same locations and CC OSHD "Yes". Only code, customer,
    // invoice and dates tell them apart.
    for (const Lab &l : kLabs) {
        QVariantMap row{{"LabNo", l.labNo},
                        {"Customer_code", l.customer},
                        {"TestType", "C"},
                        {"Date_received", l.received},
                        {"Location", "Kitchen tap"},
                        {"Location2", "Main building"},
                        {"Cc_oshd", "Yes"}};
        // Columns are added only for valid values, so missing invoices and reported dates stay
        // null in the table.
        if (l.invoice.isValid()) row.insert("Invoice_no", l.invoice);
        if (l.reported.isValid()) row.insert("Date_reported", l.reported);
        w->insert("Labs", row);
    }
    // Fixes the window's notion of today. windowAndControls relies on it for the default cut-off
    // of a newly built window.
    TfrmCustHist::Today = [] { return QDate(2009, 11, 20); };
    // The invoice filter is global state read when listing. It is cleared here and in cleanup so
    // that no case inherits another case's filter.
    jFilterInvoice = 0;
    win->Edit_Date->setDate(kCutOff);
    opens = 0;
    // Set after the inserts and the date, so opens counts only listings made by the case itself.
    list().afterOpen = [this](data::Dataset &) { ++opens; };
}

void TestCustHist::cleanup()
{
    // The raw pointers point into the world, so they are cleared before the world is destroyed.
    win = nullptr;
    labWin = nullptr;
    acct = nullptr;
    w.reset();
    jFilterInvoice = 0;
    // Puts the real clock back for anything that runs after this class.
    TfrmCustHist::Today = [] { return QDate::currentDate(); };
}

void TestCustHist::windowAndControls()
{
    QCOMPARE(win->objectName(), QString("frmCustHist"));
    QCOMPARE(win->windowTitle(), QString("Customer Lab History"));
    // A new window starts with the customer lock on, no cut-off, all labs, and sorting by lab
    // number.
    QVERIFY(win->LockCustomer());
    QVERIFY(win->chkFilterCust->isChecked());
    QCOMPARE(win->chkFilterCust->text(), QString("This customer only"));
    QVERIFY(!win->UseCutoffDate());
    QCOMPARE(win->selectOption(), int(TfrmCustHist::SelectAll));
    QCOMPARE(win->labSort(), int(TfrmCustHist::SortLabNumber));
    QVERIFY(win->BitBtn_CustomerLookup->isDefault());
    QCOMPARE(win->BitBtnRefine->text(), QString("R&efine"));
    QCOMPARE(win->Label1->text(), QString("&Labs"));
    QCOMPARE(win->RGSelectOptions->title(), QString("Select Options"));
    QCOMPARE(win->grpLabSort->title(), QString("Sort By"));
    QCOMPARE(win->chkCutOffDate->text(), QString("Cut off Date"));
    // A separate temporary window is built here, so the date init set on the shared window cannot
    // hide its default. That default is derived from the fixed Today.
    QCOMPARE(TfrmCustHist(*acct).Edit_Date->date(), QDate(2009, 5, 24));  // today minus 180 days
    QStringList options;
    for (auto *b : win->RGSelectOptions->findChildren<QAbstractButton *>()) options << b->text();
    QCOMPARE(options, QStringList({"&All", "&Invoiced", "&Not Invoiced", "Not &Reported"}));

    QStringList entries;
    // Separators are recorded as "-" so that the menu layout can be compared as one list.
    for (QAction *a : win->PopM_History->actions()) entries << (a->isSeparator() ? QString("-") : a->text());
    QCOMPARE(entries, QStringList({"Cut Off &Date        ALT-D", "Select &ALL          ALT-A",
                                   "&Invoiced              ALT-I", "&Not Invoiced      ALT-N",
                                   "Not &Reported   ALT-R", "-", "Delete", "-", "Information", "Invoices"}));
    QCOMPARE(win->Delete1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));
    QVERIFY(!win->Invoices1->isEnabled());
    QVERIFY(!win->Information1->isEnabled());

    // The grid has columns and cells only once something has been listed.
    win->ShowLabsFor("CUST1");
    auto &cols = win->dbgLabList->columns();
    QStringList titles;
    for (int c = 0; c < cols.count(); ++c) titles << cols.title(c);
    QCOMPARE(titles, QStringList({"Cust Code", "Name", "Lab No", "Location", "Location 2", "CC OSHD", "Type", "Reported"}));
    // Column 6 is Type.
    QCOMPARE(cols.at(6).width, 35);
    const auto *model = win->dbgLabList->model();
    // CC OSHD, Type and Reported are centred. Row 0 is enough, because alignment comes from the
    // column.
    for (int c : {5, 6, 7})
        QVERIFY(model->index(0, c).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter);
    // Row 0 is lab 20091105-001, the first by lab number. Its reported date is shown month first.
    QCOMPARE(model->index(0, 7).data().toString(), QString("11/10/2009"));

    // Closing hides it; it keeps its state.
    QVERIFY(win->close());
    QVERIFY(!win->isVisible());
    // Closing only hides the window, so the customer code label survives for the next showing.
    QCOMPARE(win->lblCustCode->text(), QString("CUST1"));
}

void TestCustHist::selection_data()
{
    // Each row gives how the customer is named, the select option, whether the cut-off applies,
    // the invoice filter (0 for none), the sort, and the labs expected in order.
    QTest::addColumn<Cust>("cust");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("cutOff");
    QTest::addColumn<int>("invoice");
    QTest::addColumn<int>("sort");
    QTest::addColumn<QStringList>("labs");

    const int all = TfrmCustHist::SelectAll, inv = TfrmCustHist::SelectInvoiced,
              notInv = TfrmCustHist::SelectNotInvoiced, notRep = TfrmCustHist::SelectNotReported;
    const int byNo = TfrmCustHist::SortLabNumber, byRep = TfrmCustHist::SortReportedDate;
    // All six of CUST1's labs, in lab-number order.
    const QStringList cust1{"20091105-001", "20091105-003", "20091106-001", "20091106-002", "20091107-001", "20091107-002"};
    QTest::newRow("code, all") << Cust::Code << "CUST1" << all << false << 0 << byNo << cust1;
    QTest::newRow("locked label, all") << Cust::Label << "CUST1" << all << false << 0 << byNo << cust1;
    // With no customer condition all nine labs come back, including the one whose customer has no
    // row.
    QTest::newRow("none, all") << Cust::None << "" << all << false << 0 << byNo
                               << QStringList({"20091105-001", "20091105-002", "20091105-003", "20091106-001",
                                               "20091106-002", "20091106-003", "20091107-001", "20091107-002",
                                               "20091107-003"});
    // Invoiced: above 0; not invoiced: null or 0.
    QTest::newRow("code, invoiced") << Cust::Code << "CUST1" << inv << false << 0 << byNo
                                    << QStringList({"20091105-001", "20091107-001", "20091107-002"});
    // Two labs have a null invoice and one has invoice 0. All three count as not invoiced.
    QTest::newRow("code, not invoiced") << Cust::Code << "CUST1" << notInv << false << 0 << byNo
                                        << QStringList({"20091105-003", "20091106-001", "20091106-002"});
    // Across all customers this adds the missing customer's null invoice and CUST2's invoice 0.
    QTest::newRow("none, not invoiced") << Cust::None << "" << notInv << false << 0 << byNo
                                        << QStringList({"20091105-003", "20091106-001", "20091106-002",
                                                        "20091106-003", "20091107-003"});
    // The three CUST1 labs with no reported date.
    QTest::newRow("code, not reported") << Cust::Code << "CUST1" << notRep << false << 0 << byNo
                                        << QStringList({"20091105-003", "20091106-001", "20091107-002"});
    // The cut-off day itself is listed, the day before is not.
    QTest::newRow("code, not reported, cut-off") << Cust::Code << "CUST1" << notRep << true << 0 << byNo
                                                 << QStringList({"20091106-001", "20091107-002"});
    QTest::newRow("code, all, cut-off") << Cust::Code << "CUST1" << all << true << 0 << byNo
                                        << QStringList({"20091106-001", "20091106-002", "20091107-001", "20091107-002"});
    // Of CUST1's invoiced labs, the one received before the cut-off drops out.
    QTest::newRow("locked label, invoiced, cut-off") << Cust::Label << "CUST1" << inv << true << 0 << byNo
                                                     << QStringList({"20091107-001", "20091107-002"});
    QTest::newRow("none, all, cut-off") << Cust::None << "" << all << true << 0 << byNo
                                        << QStringList({"20091106-001", "20091106-002", "20091106-003",
                                                        "20091107-001", "20091107-002", "20091107-003"});
    QTest::newRow("none, not reported, cut-off") << Cust::None << "" << notRep << true << 0 << byNo
                                                 << QStringList({"20091106-001", "20091107-002", "20091107-003"});
    // The label path with the second customer lists only that customer's two labs.
    QTest::newRow("locked label, other customer") << Cust::Label << "CUST2" << all << false << 0 << byNo
                                                  << QStringList({"20091105-002", "20091107-003"});
    // An invoice number narrows whatever else applies.
    QTest::newRow("code, invoice") << Cust::Code << "CUST1" << all << false << 5002 << byNo
                                   << QStringList({"20091107-001", "20091107-002"});
    QTest::newRow("none, invoice") << Cust::None << "" << all << false << 5003 << byNo << QStringList({"20091105-002"});
    QTest::newRow("code, not reported, invoice") << Cust::Code << "CUST1" << notRep << false << 5002 << byNo
                                                 << QStringList({"20091107-002"});
    // Invoice 5003 belongs to CUST2, so with CUST1 as the customer nothing matches. The conditions
    // combine, they do not widen.
    QTest::newRow("code, invoice of another customer") << Cust::Code << "CUST1" << all << false << 5003 << byNo
                                                       << QStringList();
    // Reported date: unreported labs first on both engines, each group by lab number.
    QTest::newRow("code, reported order") << Cust::Code << "CUST1" << all << false << 0 << byRep
                                          << QStringList({"20091105-003", "20091106-001", "20091107-002",
                                                          "20091107-001", "20091106-002", "20091105-001"});
    // The unreported group comes first: 05-003, 06-001, 07-002, 07-003. The reported labs follow
    // by reported date, ties broken by lab number. 07-001 was reported on the 8th, 05-002 and
    // 06-002 on the 9th, and 05-001 and 06-003 on the 10th.
    QTest::newRow("none, reported order") << Cust::None << "" << all << false << 0 << byRep
                                          << QStringList({"20091105-003", "20091106-001", "20091107-002",
                                                          "20091107-003", "20091107-001", "20091105-002",
                                                          "20091106-002", "20091105-001", "20091106-003"});
    // Invoiced and received on or after the cut-off leaves two labs. Unreported 07-002 comes
    // before the reported 07-001.
    QTest::newRow("none, invoiced, cut-off, reported order") << Cust::None << "" << inv << true << 0 << byRep
                                                             << QStringList({"20091107-002", "20091107-001"});
}

void TestCustHist::selection()
{
    QFETCH(Cust, cust);
    QFETCH(QString, code);
    QFETCH(int, option);
    QFETCH(bool, cutOff);
    QFETCH(int, invoice);
    QFETCH(int, sort);
    QFETCH(QStringList, labs);

    // The options are set before naming the customer, because each path below lists straight away.
    win->setSelectOption(option);
    win->setLabSort(sort);
    win->SetUseCutoffDate(cutOff);
    // The global invoice filter is read when the list is built.
    jFilterInvoice = invoice;
    switch (cust) {
    case Cust::Code:
        // The code path goes through GetLabInformation, which also sets the code label.
        win->GetLabInformation(code);
        QCOMPARE(win->lblCustCode->text(), code);
        break;
    case Cust::Label:
        // The label path writes the code into the label and relies on the lock being on by
        // default, so Refine lists that customer.
        win->lblCustCode->setText(code);
        win->BitBtnRefineClick();
        break;
    case Cust::None:
        win->lblCustCode->setText("CUST1");  // the lock off: the label is not used
        win->SetLockCustomer(false);
        win->BitBtnRefineClick();
        break;
    }
    QCOMPARE(listed(), labs);
    // Each path reads the selection exactly once.
    QCOMPARE(opens, 1);
    QVERIFY(w->messages().isEmpty());

    // Conditions only where they apply, every value bound.
    const QString sql = list().sql();
    // A named parameter appears only where its condition applies. WHERE appears only if some
    // condition does, and any option other than All counts as one.
    QCOMPARE(sql.contains(":CustCode"), cust != Cust::None);
    QCOMPARE(sql.contains(":xDateR"), cutOff);
    QCOMPARE(sql.contains(":InvoiceNo"), invoice > 0);
    QCOMPARE(sql.contains(" WHERE "), cust != Cust::None || cutOff || invoice > 0 || option != TfrmCustHist::SelectAll);
    // The cut-off is bound as a date rather than as text.
    if (cutOff) QCOMPARE(list().param("xDateR").metaType().id(), int(QMetaType::QDate));
    // No customer code, year or invoice number is spelled out in the statement text, so every
    // value reaches it as a bound parameter.
    for (const char *value : {"CUST", "2009", "500"}) QVERIFY2(!sql.contains(value), qPrintable(sql));
}

void TestCustHist::nameFollowsShowLabsFor()
{
    // ShowLabsFor shows the window, fills both labels from the customer row and lists that
    // customer's labs.
    win->ShowLabsFor("CUST1");
    QVERIFY(win->isVisible());
    QCOMPARE(win->lblCustCode->text(), QString("CUST1"));
    QCOMPARE(win->lblCustName->text(), QString("Riverbend Water District"));
    win->ShowLabsFor("CUST2");
    QCOMPARE(win->lblCustCode->text(), QString("CUST2"));
    QCOMPARE(win->lblCustName->text(), QString("Hilltop Mobile Park"));
    QCOMPARE(listed(), QStringList({"20091105-002", "20091107-003"}));
    // Without a customer row: the name is empty, the lab is listed.
    win->ShowLabsFor("GONE");
    QCOMPARE(win->lblCustCode->text(), QString("GONE"));
    QCOMPARE(win->lblCustName->text(), QString());
    QCOMPARE(listed(), QStringList({"20091106-003"}));
}

void TestCustHist::namesOfTheListedLabs()
{
    // With the lock off, Refine lists every customer's labs.
    win->SetLockCustomer(false);
    win->BitBtnRefineClick();
    QMap<QString, QString> names;
    data::Dataset &q = list();
    // Walks the query with first, eof and next, pairing each lab with its WSName.
    for (q.first(); !q.eof(); q.next()) names.insert(current("LabNo"), current("WSName"));
    QCOMPARE(names.value("20091105-001"), QString("Riverbend Water District"));
    QCOMPARE(names.value("20091107-003"), QString("Hilltop Mobile Park"));
    // The lab whose customer row is missing is still listed, with an empty name.
    QVERIFY(names.contains("20091106-003"));
    QCOMPARE(names.value("20091106-003"), QString());
    // The walk leaves the cursor on a record. Every lab was inserted with the same Location2, so
    // any record shows it.
    QVERIFY(q.fieldByName("Location2").asString() == "Main building");
}

void TestCustHist::lockAndItsLabels()
{
    // The window must be on screen for the clicks below to reach the check box.
    shown();
    win->ShowLabsFor("CUST1");
    QCOMPARE(listed().size(), 6);

    // Cleared by the operator: the labels empty, all customers' labs.
    opens = 0;
    // Clicking the box runs the lock's handler, which empties both labels and lists at once.
    QTest::mouseClick(win->chkFilterCust, Qt::LeftButton);
    QVERIFY(!win->LockCustomer());
    QCOMPARE(win->lblCustCode->text(), QString());
    QCOMPARE(win->lblCustName->text(), QString());
    QCOMPARE(listed().size(), 9);
    QCOMPARE(opens, 1);

    // Ticked on a row of another customer: the lock takes that row's code and name.
    QVERIFY(list().locate("LabNo", QString("20091107-003")));
    QTest::mouseClick(win->chkFilterCust, Qt::LeftButton);
    QVERIFY(win->LockCustomer());
    QCOMPARE(win->lblCustCode->text(), QString("CUST2"));
    QCOMPARE(win->lblCustName->text(), QString("Hilltop Mobile Park"));
    QCOMPARE(listed(), QStringList({"20091105-002", "20091107-003"}));

    // Ticked on a lab without a customer row: its code, an empty name.
    win->SetLockCustomer(false);
    QVERIFY(!win->chkFilterCust->isChecked());
    QCOMPARE(listed().size(), 9);
    QVERIFY(list().locate("LabNo", QString("20091106-003")));
    win->SetLockCustomer(true);
    QCOMPARE(win->lblCustCode->text(), QString("GONE"));
    QCOMPARE(win->lblCustName->text(), QString());
    QCOMPARE(listed(), QStringList({"20091106-003"}));

    // Hidden: the box follows the lock, nothing is listed.
    win->hide();
    opens = 0;
    win->SetLockCustomer(false);
    QVERIFY(!win->chkFilterCust->isChecked());
    // While hidden, changing the lock lists nothing and keeps the previous code label.
    QCOMPARE(opens, 0);
    QCOMPARE(win->lblCustCode->text(), QString("GONE"));
}

void TestCustHist::customerWindowCallRefreshesOnceWithTheEarlierCustomer()
{
    shown();
    win->SetLockCustomer(false);
    // Lists every customer and stands on a CUST2 lab with the cut-off on. This is the state the
    // call has to cope with.
    win->BitBtnRefineClick();
    QVERIFY(list().locate("LabNo", QString("20091105-002")));
    win->SetUseCutoffDate(true);
    QStringList seen;
    // Replaces the counting hook so that each listing records how many labs it holds.
    list().afterOpen = [&](data::Dataset &) { seen << QString::number(listed().size()); };

    ShowCustomerLabHistory("CUST1");
    // Once with the current row's customer (the lock ticked), then the customer asked for.
    QCOMPARE(seen, QStringList({"2", "6"}));
    QVERIFY(!win->UseCutoffDate());
    QVERIFY(win->LockCustomer());
    QCOMPARE(win->lblCustCode->text(), QString("CUST1"));
    QCOMPARE(win->lblCustName->text(), QString("Riverbend Water District"));

    // Hidden, with the lock set already: one listing.
    win->hide();
    seen.clear();
    ShowCustomerLabHistory("CUST2");
    QVERIFY(win->isVisible());
    // With the lock already set, the call lists only once, here CUST2's two labs.
    QCOMPARE(seen, QStringList({"2"}));
}

void TestCustHist::invoiceFilterUntilLookup()
{
    // From an invoice: only that invoice's labs, kept over a refinement.
    jFilterInvoice = 5002;
    ShowCustomerLabHistory("CUST1");
    // Both labs on invoice 5002 belong to CUST1.
    QCOMPARE(listed(), QStringList({"20091107-001", "20091107-002"}));
    win->setSelectOption(TfrmCustHist::SelectNotReported);
    // Refine keeps the invoice filter and narrows it further to the one unreported lab.
    win->BitBtnRefineClick();
    QCOMPARE(listed(), QStringList({"20091107-002"}));
    QCOMPARE(jFilterInvoice, 5002);

    // A lookup cancelled still clears it; the list stays until refined.
    w->cancelLookup();
    // The cancelled lookup clears the filter but lists nothing, so the earlier rows stay.
    win->BitBtn_CustomerLookupClick();
    QCOMPARE(jFilterInvoice, 0);
    QCOMPARE(listed(), QStringList({"20091107-002"}));

    // A lookup chosen: the customer's code and address name, its labs.
    win->setSelectOption(TfrmCustHist::SelectAll);
    // Set just before a chosen lookup. If the lookup did not clear it, CUST2 would show only
    // 20091105-002 instead of both labs.
    jFilterInvoice = 5003;
    w->choose("CUST2");
    win->BitBtn_CustomerLookupClick();
    QCOMPARE(jFilterInvoice, 0);
    QCOMPARE(win->lblCustCode->text(), QString("CUST2"));
    // The name comes from what the lookup hands back, not from the customer row's WSName set in
    // init.
    QCOMPARE(win->lblCustName->text(), QString("CUST2 site"));
    QCOMPARE(listed(), QStringList({"20091105-002", "20091107-003"}));

    // The lock off: a lookup lists all customers.
    win->SetLockCustomer(false);
    w->choose("CUST1");
    win->BitBtn_CustomerLookupClick();
    QCOMPARE(win->lblCustCode->text(), QString("CUST1"));
    // With the lock off, the chosen code reaches the label but the list holds all nine labs.
    QCOMPARE(listed().size(), 9);
}

void TestCustHist::popupOptionsChooseWithoutListing()
{
    // After listing, opens is zeroed so that any relisting by the menu entries would show.
    win->ShowLabsFor("CUST1");
    opens = 0;
    const QList<QPair<QAction *, int>> entries{{win->Invoiced1, TfrmCustHist::SelectInvoiced},
                                               {win->NotInvoiced1, TfrmCustHist::SelectNotInvoiced},
                                               {win->NotReported1, TfrmCustHist::SelectNotReported},
                                               {win->SelectALL1, TfrmCustHist::SelectAll}};
    // Each entry changes the select option on its own, without reading the list again.
    for (const auto &[action, option] : entries) {
        action->trigger();
        QCOMPARE(win->selectOption(), option);
    }
    win->CutOffDate1->trigger();
    // The cut-off entry leaves the cut-off off here, and still nothing is listed.
    QVERIFY(!win->UseCutoffDate());
    QCOMPARE(opens, 0);
    // The six labs from before remain, under the earlier option.
    QCOMPARE(listed().size(), 6);
}

void TestCustHist::deleteLab_data()
{
    // Each row gives the customer to list, the option, the lab to delete, the scripted answer, any
    // refusal message, the labs left listed, and the lab stood on afterwards.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("lab");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("standsOn");

    const int notInv = TfrmCustHist::SelectNotInvoiced, all = TfrmCustHist::SelectAll;
    const int yes = int(Button::Yes), no = int(Button::No);
    // With the middle of three rows deleted, the current row becomes the one before it.
    QTest::newRow("middle row, chemistry") << "CUST1" << notInv << "20091106-001" << yes << ""
                                           << QStringList({"20091105-003", "20091106-002"}) << "20091105-003";
    // With the first row deleted, the new first row becomes current. This lab is made type M with
    // a LabsH2o row in deleteLab.
    QTest::newRow("first row, microbiology") << "CUST1" << notInv << "20091105-003" << yes << ""
                                             << QStringList({"20091106-001", "20091106-002"}) << "20091106-001";
    // With the last row deleted, the new last row becomes current.
    QTest::newRow("last row") << "CUST1" << notInv << "20091106-002" << yes << ""
                              << QStringList({"20091105-003", "20091106-001"}) << "20091106-001";
    // The only listed lab leaves an empty list, with no current lab.
    QTest::newRow("only row") << "GONE" << all << "20091106-003" << yes << "" << QStringList() << "";
    QTest::newRow("answered No") << "CUST1" << notInv << "20091106-001" << no << ""
                                 << QStringList({"20091105-003", "20091106-001", "20091106-002"}) << "20091106-001";
    // An invoiced lab is refused with a message naming its invoice, and under the All option the
    // list keeps all six.
    QTest::newRow("invoiced") << "CUST1" << all << "20091107-001" << yes
                              << "Lab 20091107-001 is on invoice 5002 and cannot be deleted.\nVoid invoice 5002 first."
                              << QStringList({"20091105-001", "20091105-003", "20091106-001", "20091106-002",
                                              "20091107-001", "20091107-002"})
                              << "20091107-001";
    // Invoice 0 counts as not invoiced, but the Paid amount set in deleteLab still blocks the
    // delete.
    QTest::newRow("paid") << "CUST2" << notInv << "20091107-003" << yes
                          << "Lab 20091107-003 has 25.00 paid and cannot be deleted."
                          << QStringList({"20091107-003"}) << "20091107-003";
}

void TestCustHist::deleteLab()
{
    QFETCH(QString, code);
    QFETCH(int, option);
    QFETCH(QString, lab);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QStringList, after);
    QFETCH(QString, standsOn);

    // Gives 20091105-003 a LabsH2o row and type M, so a delete must also clear that table.
    w->db().exec("UPDATE Labs SET TestType = 'M' WHERE LabNo = '20091105-003'");
    w->insert("LabsH2o", {{"LabNo", "20091105-003"}, {"Customer_code", "CUST1"}, {"Type_of_sample", "Routine"}});
    for (const char *l : {"20091106-001", "20091106-002", "20091107-001", "20091106-003"}) labRows(l);
    // Only 20091107-003 is paid, which the "paid" row relies on.
    w->db().exec("UPDATE Labs SET Paid = :p WHERE LabNo = '20091107-003'", {{"p", money("25")}});
    // For example, 20091106-001 has 1 Labs row and 2 LabsChem rows, so before is 3.
    const int before = rowsOf(lab);
    QVERIFY(before >= 1);

    win->setSelectOption(option);
    win->ShowLabsFor(code);
    QVERIFY(list().locate("LabNo", lab));
    opens = 0;
    // The scripted user gives this answer to the confirmation question.
    w->user->answer(Button(answer));
    win->Delete1Click();

    // The first message shown is always the Yes/No question, whatever follows.
    QCOMPARE(w->user->shown().at(0).text, QString("Are you sure you want to Delete this Lab?"));
    QCOMPARE(w->user->shown().at(0).buttons, Button::Yes | Button::No);
    QCOMPARE(w->user->shown().at(0).icon, ui::Seam::Icon::Question);
    const QStringList shown = w->messages();
    // Anything after the question is the refusal, and only the refusing rows expect one.
    QCOMPARE(shown.mid(1), message.isEmpty() ? QStringList() : QStringList({message}));
    // Rows are removed only on Yes with no refusal. Otherwise all of the lab's rows must still be
    // there.
    const bool deleted = answer == int(Button::Yes) && message.isEmpty();
    QCOMPARE(rowsOf(lab), deleted ? 0 : before);
    QCOMPARE(listed(), after);
    QCOMPARE(opens, deleted ? 1 : 0);  // a refusal does not reload the list
    // An empty list has no current record, so an empty string stands in for the lab stood on.
    QCOMPARE(list().isEmpty() ? QString() : current(), standsOn);
    // The busy cursor is released on every path, refusals and No included.
    QCOMPARE(w->user->busyDepth(), 0);
    // Other labs keep their rows.
    QCOMPARE(w->count("SELECT COUNT(*) FROM Labs"), deleted ? 8 : 9);
}

void TestCustHist::deleteRefusedPartWayLeavesAll()
{
    const QString lab("20091105-003");
    w->insert("LabsH2o", {{"LabNo", lab}, {"Customer_code", "CUST1"}, {"Type_of_sample", "Routine"}});
    labRows(lab);
    // The result rows go after the lab row: a refusal there must bring it back.
    if (w->db().isPostgres()) {
        // PostgreSQL needs a trigger function, and this one raises an error on any LabsH2o delete.
        w->db().exec("CREATE FUNCTION refuse_h2o_delete() RETURNS trigger LANGUAGE plpgsql AS "
                     "$$ BEGIN RAISE EXCEPTION 'refused by the test'; END $$");
        w->db().exec("CREATE TRIGGER refuse_h2o BEFORE DELETE ON LabsH2o FOR EACH ROW EXECUTE FUNCTION refuse_h2o_delete()");
    } else {
        // The other engine's trigger aborts the statement with the same text.
        w->db().exec("CREATE TRIGGER refuse_h2o BEFORE DELETE ON LabsH2o BEGIN SELECT RAISE(ABORT, 'refused by the test'); END");
    }
    win->setSelectOption(TfrmCustHist::SelectNotInvoiced);
    win->ShowLabsFor("CUST1");
    QVERIFY(list().locate("LabNo", lab));
    opens = 0;
    w->user->answer(Button::Yes);
    win->Delete1Click();
    // The Labs row and both LabsChem rows are back alongside the LabsH2o row, so the earlier
    // deletes did not stay.
    QCOMPARE(rowsOf(lab), 4);
    // The question, then the engine's error passed on to the user.
    QCOMPARE(w->messages().size(), 2);
    QVERIFY2(w->messages().at(1).contains("refused by the test"), qPrintable(w->messages().at(1)));
    QCOMPARE(opens, 0);
    // No reload happens, so the lab stays current.
    QCOMPARE(current(), lab);
    QCOMPARE(w->user->busyDepth(), 0);
}

void TestCustHist::doubleClickOpensTheLabModally()
{
    labRows("20091106-001");
    // The global Form_Lab1 must be the wired lab window, since the double click opens it.
    QCOMPARE(Form_Lab1, labWin);
    shown();
    win->ShowLabsFor("CUST1");
    // 20091106-001 is the third CUST1 lab, index 2, the row the double click hits.
    QCOMPARE(listed().at(2), QString("20091106-001"));

    QString shownLab;
    bool visible = false;
    int busy = -1;
    // Runs while the modal window is up. It captures what is true only during the modal session:
    // visibility, the lab shown and the busy depth.
    w->user->onModalWindow([&](QWidget &window) {
        visible = window.isVisible();
        shownLab = labWin->EditLab->text();
        busy = w->user->busyDepth();
    });
    doubleClick(2);
    QCOMPARE(current(), QString("20091106-001"));
    QCOMPARE(w->user->shown().size(), 1);
    // The one recorded showing is modal and carries the lab window's name.
    QCOMPARE(w->user->shown().at(0).kind, ui::ScriptedSeam::Kind::Modal);
    QCOMPARE(w->user->shown().at(0).text, QString("Form_Lab1"));
    QVERIFY(visible);
    QCOMPARE(shownLab, QString("20091106-001"));
    QCOMPARE(busy, 0);  // the cursor is back while the lab window is shown
    // Once the modal session is over, the lab window no longer reports its one-time settings read.
    QVERIFY(!labWin->ReadIniOnce());
    // Afterwards: the lab window closed, its lab query closed, its data source off.
    QVERIFY(!labWin->isVisible());
    QVERIFY(!w->lab->Query_Lab->active());
    QVERIFY(!w->lab->DataSource_Lab->enabled());
    QCOMPARE(w->user->busyDepth(), 0);
    QVERIFY(w->messages().isEmpty());
}

void TestCustHist::doubleClickWhileTheLabWindowIsShown()
{
    QCOMPARE(Form_Lab1, labWin);
    // The lab window is already open on its own, not modally, with another lab.
    labWin->OpenLab("20091107-001");
    QVERIFY(labWin->isVisible());
    shown();
    win->ShowLabsFor("CUST1");
    // Row 1 is 20091105-003, a different lab from the open one.
    doubleClick(1);
    // The attempt to show an already visible window modally is reported as an error and goes no
    // further.
    QCOMPARE(w->messages(), QStringList({"Cannot make a visible window modal"}));
    QCOMPARE(w->user->shown().at(0).icon, ui::Seam::Icon::Error);
    // Nothing changed: the lab window keeps its lab, open and enabled.
    QVERIFY(labWin->isVisible());
    QCOMPARE(labWin->EditLab->text(), QString("20091107-001"));
    QCOMPARE(labWin->Edit_LabLocate->text(), QString("20091107-001"));
    QVERIFY(w->lab->Query_Lab->active());
    QVERIFY(w->lab->DataSource_Lab->enabled());
    QCOMPARE(w->user->busyDepth(), 0);
}

void TestCustHist::labSavedAtAnotherDesk()
{
    win->ShowLabsFor("CUST1");
    QCOMPARE(listed().size(), 6);
    // A second connection stands for another desk. Its writes are committed apart from the
    // program's own.
    const auto other = w->t->openAnother();
    labfixture::insertRow(*other, "Labs", {{"LabNo", "20091108-001"}, {"Customer_code", "CUST1"}, {"TestType", "C"},
                                          {"Date_received", QDate(2009, 11, 8)}});
    other->exec("UPDATE Labs SET Date_reported = :d WHERE LabNo = '20091105-003'", {{"d", QDate(2009, 11, 12)}});
    // Refine reads the selection again, so both the new lab and the changed date show.
    win->BitBtnRefineClick();
    QCOMPARE(listed().size(), 7);
    // The new lab sorts last by lab number.
    QCOMPARE(listed().last(), QString("20091108-001"));
    QVERIFY(list().locate("LabNo", QString("20091105-003")));
    // The date set at the other desk, shown month first.
    QCOMPARE(current("Date_Reported"), QString("11/12/2009"));
}

// On screen the list follows another desk's saves without Refine, and stays
// on the lab the operator stands on.
void TestCustHist::shownListFollowsAnotherDesk()
{
    shown();
    win->ShowLabsFor("CUST1");
    QCOMPARE(listed().size(), 6);
    QVERIFY(list().locate("LabNo", QString("20091106-001")));
    const auto other = w->t->openAnother();
    // The update and insert happen while the list is shown, and no Refine is called.
    other->exec("UPDATE Labs SET Date_reported = :d WHERE LabNo = '20091106-001'", {{"d", QDate(2009, 11, 14)}});
    labfixture::insertRow(*other, "Labs", {{"LabNo", "20091108-002"}, {"Customer_code", "CUST1"}, {"TestType", "C"},
                                          {"Date_received", QDate(2009, 11, 8)}});
    // Waits up to a minute for the shown list to pick up the changes by itself.
    QTRY_COMPARE_WITH_TIMEOUT(listed().size(), 7, 60000);
    QCOMPARE(listed().last(), QString("20091108-002"));
    // The reload keeps the lab the operator stands on, rather than moving back to the first row.
    QCOMPARE(current(), QString("20091106-001"));
    QCOMPARE(current("Date_Reported"), QString("11/14/2009"));
}

// "This customer only" cleared lists every lab: a page at first, the next
// ones as the list is walked, every lab once and in order; the keys move on
// the rows read; a lab far down is found again after a delete before it.
void TestCustHist::everyLabReadInPages()
{
    data::Db &db = w->db();
    {
        // 300 extra labs in one transaction. Odd numbers go to CUST1 and even numbers to CUST2.
        data::Transaction tx(db);
        for (int i = 1; i <= 300; ++i)
            db.exec("INSERT INTO Labs (LabNo, Customer_code, TestType) VALUES (:n, :c, 'C')",
                    {{"n", QString("20091201-%1").arg(i, 3, 10, QChar('0'))}, {"c", i % 2 ? "CUST1" : "CUST2"}});
        tx.commit();
    }
    QStringList every;
    // The reference order comes straight from the table, 9 + 300 = 309 lab numbers.
    QSqlQuery q = db.exec("SELECT LabNo FROM Labs ORDER BY LabNo");
    while (q.next()) every << q.value(0).toString();
    // Ends the reading query before the window runs its own.
    q.finish();
    QCOMPARE(every.size(), 309);

    shown();
    win->lblCustCode->setText("CUST1");
    // With a code in the label, clearing the box lists every customer's labs.
    QTest::mouseClick(win->chkFilterCust, Qt::LeftButton);
    QVERIFY(!win->LockCustomer());
    QCOMPARE(current(), every.first());
    // Fewer than 100 records read at first shows that the list is paged rather than read whole.
    QVERIFY2(list().recordCount() < 100, qPrintable(QString::number(list().recordCount())));
    QVERIFY(win->dbgLabList->model()->rowCount() < 100);

    // The clerk's Down key walks on past the rows read so far: the next pages
    // come, and no row is added.
    win->dbgLabList->setFocus();
    // The loop is bounded at twice the row count, so it stops even if the last lab is never
    // reached.
    for (int i = 0; i < 2 * every.size() && current() != every.last(); ++i)
        QTest::keyClick(win->dbgLabList, Qt::Key_Down);
    QCOMPARE(current(), every.last());
    // Exactly 309 records once the end is reached, so pages were appended with no row read twice.
    QCOMPARE(list().recordCount(), 309);
    QTest::keyClick(win->dbgLabList, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(current(), every.first());

    // Walked to the end, the list reads page after page: every lab once, in order.
    QStringList walked;
    // Walking with first and next reads any remaining pages and must match the reference order
    // exactly.
    for (list().first(); !list().eof(); list().next()) walked << current();
    QCOMPARE(walked, every);
    // The grid's row count catches up with the dataset, possibly later, hence QTRY.
    QTRY_COMPARE(win->dbgLabList->model()->rowCount(), 309);
    list().last();
    win->dbgLabList->setFocus();
    QCOMPARE(current("WSName"), QString("Hilltop Mobile Park"));  // 20091201-300, CUST2
    QTest::keyClick(win->dbgLabList, Qt::Key_Up);
    // 20091201-299 is odd-numbered, so it belongs to CUST1.
    QCOMPARE(current("WSName"), QString("Riverbend Water District"));
    QTest::keyClick(win->dbgLabList, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(current(), every.first());

    // Deleting the lab before a lab far down stands on that one afterwards.
    win->BitBtnRefineClick();
    // locate has to read on until it reaches a lab far past the first page.
    QVERIFY(list().locate("LabNo", QString("20091201-250")));
    w->user->answer(Button::Yes);
    win->Delete1Click();
    // After the delete, the lab before the deleted one is current, as with the middle row in
    // deleteLab.
    QCOMPARE(current(), QString("20091201-249"));
    // The reload after the delete reads only as far as that lab, not all 308.
    QVERIFY(list().recordCount() < 200);
    QCOMPARE(db.scalar("SELECT COUNT(*) FROM Labs").toInt(), 308);
}

// Refine over every customer's labs reads the list again in place: the
// fields stay (so the grid keeps its columns), each selection is read once
// and shown whole, a page at most.
void TestCustHist::refineReadsEveryCustomersListInPlace()
{
    shown();
    // Clicking the box with a code in the label turns the lock off and lists all nine labs.
    win->lblCustCode->setText("CUST1");
    QTest::mouseClick(win->chkFilterCust, Qt::LeftButton);
    QCOMPARE(listed().size(), 9);
    // A positive page size shows the list is read in pages.
    QVERIFY(acct->qryLabHist->pageRows() > 0);
    // Keeps the address of the LabNo field. Comparing addresses after each Refine shows the fields
    // were not recreated.
    const data::Field *labNo = &list().fieldByName("LabNo");
    const QList<QPair<int, QStringList>> refines{
        {TfrmCustHist::SelectInvoiced, {"20091105-001", "20091105-002", "20091107-001", "20091107-002"}},
        {TfrmCustHist::SelectNotInvoiced, {"20091105-003", "20091106-001", "20091106-002", "20091106-003", "20091107-003"}},
        {TfrmCustHist::SelectAll, {"20091105-001", "20091105-002", "20091105-003", "20091106-001", "20091106-002",
                                   "20091106-003", "20091107-001", "20091107-002", "20091107-003"}},
    };
    for (const auto &[option, labs] : refines) {
        opens = 0;
        win->setSelectOption(option);
        QTest::mouseClick(win->BitBtnRefine, Qt::LeftButton);
        QCOMPARE(listed(), labs);
        // Each Refine reads once, and the nine-row selection fits one page, so the grid shows it
        // whole.
        QCOMPARE(opens, 1);
        QCOMPARE(&list().fieldByName("LabNo"), labNo);
        // Each rereading starts on the selection's first lab.
        QCOMPARE(current(), labs.first());
        QCOMPARE(win->dbgLabList->model()->rowCount(), labs.size());
        // The grid keeps its columns, with Lab No still in column 2.
        QCOMPARE(win->dbgLabList->model()->headerData(2, Qt::Horizontal).toString(), QString("Lab No"));
    }
    // Another customer's name follows its lab in place too.
    QVERIFY(list().locate("LabNo", QString("20091105-002")));
    QCOMPARE(current("WSName"), QString("Hilltop Mobile Park"));
}

void TestCustHist::queryPlans_data()
{
    // Each row names the index whose name must appear in the plan for that selection.
    QTest::addColumn<Cust>("cust");
    QTest::addColumn<int>("option");
    QTest::addColumn<bool>("cutOff");
    QTest::addColumn<int>("invoice");
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("index");

    const int all = TfrmCustHist::SelectAll, notRep = TfrmCustHist::SelectNotReported;
    const int byNo = TfrmCustHist::SortLabNumber, byRep = TfrmCustHist::SortReportedDate;
    // With a customer condition, the customer index is expected even when a cut-off and the
    // reported-date order are also set.
    QTest::newRow("customer") << Cust::Code << all << false << 0 << byNo << "labs_customer";
    QTest::newRow("customer, cut-off, reported order") << Cust::Code << all << true << 0 << byRep << "labs_customer";
    // An invoice filter alone is expected to use the invoice index.
    QTest::newRow("invoice") << Cust::None << all << false << 5002 << byNo << "labs_invoice";
    QTest::newRow("cut-off") << Cust::None << all << true << 0 << byNo << "labs_datereceived";
    QTest::newRow("cut-off, reported order") << Cust::None << all << true << 0 << byRep << "labs_datereceived";
    // Not reported alone is expected to use the reported-date index.
    QTest::newRow("not reported") << Cust::None << notRep << false << 0 << byNo << "labs_datereported";
    QTest::newRow("not reported, reported order") << Cust::None << notRep << false << 0 << byRep << "labs_datereported";
}

void TestCustHist::queryPlans()
{
    QFETCH(Cust, cust);
    QFETCH(int, option);
    QFETCH(bool, cutOff);
    QFETCH(int, invoice);
    QFETCH(int, sort);
    QFETCH(QString, index);

    win->setSelectOption(option);
    win->setLabSort(sort);
    win->SetUseCutoffDate(cutOff);
    // The lock is on only for rows with a customer, and an empty code is passed when there is
    // none.
    win->SetLockCustomer(cust != Cust::None);
    jFilterInvoice = invoice;
    win->GetLabInformation(cust == Cust::Code ? QString("CUST1") : QString());

    // The statement as run, its values written in (PostgreSQL explains no prepared statement).
    data::Db &db = w->db();
    QString sql = list().sql();
    data::Params p;
    for (auto it = list().params().cbegin(); it != list().params().cend(); ++it) {
        const QVariant v = it.value();
        // Dates are written as quoted ISO text and integers bare. Anything else is quoted as text.
        const QString literal = v.metaType().id() == QMetaType::QDate ? "'" + v.toDate().toString(Qt::ISODate) + "'"
                                : v.metaType().id() == QMetaType::Int ? v.toString()
                                                                      : "'" + v.toString() + "'";
        // For PostgreSQL the values are written into the text. The other engine gets the same
        // values bound.
        if (db.isPostgres()) sql.replace(":" + it.key(), literal);
        else p.insert(it.key(), v);
    }
    // The test tables are tiny: the plan is the one an index makes possible.
    if (db.isPostgres()) db.exec("SET enable_seqscan = off");
    QSqlQuery q = db.exec((db.isPostgres() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + sql, p);
    QStringList plan;
    while (q.next()) plan << q.value(db.isPostgres() ? 0 : q.record().count() - 1).toString();
    if (db.isPostgres()) db.exec("SET enable_seqscan = on");
    const QString text = plan.join('\n');
    // The plan text is printed when the check fails.
    QVERIFY2(text.contains(index, Qt::CaseInsensitive), qPrintable(text));
    // No scan of the whole table.
    QVERIFY2(!text.contains(QRegularExpression("(^|\\n)SCAN labs|Seq Scan on labs", QRegularExpression::CaseInsensitiveOption)),
             qPrintable(text));
}

void TestCustHist::screenshot()
{
    const QString dir = qEnvironmentVariable("VELMORA_SHOT_DIR");
    // The picture is taken only when the folder variable is set, otherwise the case is skipped.
    if (dir.isEmpty()) QSKIP("VELMORA_SHOT_DIR names no folder for the pictures");
    const char *places[] = {"Kitchen tap", "Well head", "Reservoir outlet", "School fountain", "Pump house",
                            "Clinic sink", "Fire hall", "Spring box"};
    // Eight more CUST1 labs for the picture. Every third is type M, CC OSHD alternates, and the
    // first five get reported dates a day apart while the rest stay unreported.
    for (int i = 0; i < 8; ++i)
        w->insert("Labs", {{"LabNo", QStringLiteral("20091110-%1").arg(i + 1, 3, 10, QChar('0'))},
                           {"Customer_code", "CUST1"},
                           {"TestType", i % 3 ? "C" : "M"},
                           {"Location", places[i]},
                           {"Location2", QStringLiteral("%1 Riverbend Rd").arg(100 + i * 12)},
                           {"Cc_oshd", i % 2 ? "Yes" : "No"},
                           {"Date_received", QDate(2009, 11, 10)},
                           {"Date_reported", i < 5 ? QVariant(QDate(2009, 11, 12 + i)) : QVariant()}});
    shown();
    win->ShowLabsFor("CUST1");
    // The saved file is named after the window, in the chosen folder.
    QVERIFY(win->grab().save(dir + "/custhist.png"));
}

VELMORA_DB_TEST_MAIN(TestCustHist)
#include "tst_custhist.moc"
