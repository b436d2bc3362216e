// Print control's window (TfrmPrintCtrl) in the wired program (TestApp), on
// both engines: its controls, the stored grid layout, the Setup dialog, the
// row actions of its menu and keys, the grid's selection as the rules'
// selection, and the results of its entry points. The rules themselves are
// tested in tst_printcontrol.
#include "core/ktUtilForm.h"
#include "platform/data/DbGrid.h"
#include "reporting/printing/KTPrintCtrl.h"
#include "tests/support/PrintControlFixture.h"
#include "tests/support/CupsJobs.h"
#include "tests/support/PdfTools.h"
#include "tests/support/TestApp.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

using namespace printcontroltest;
using testsupport::ClosedQueue;
using testsupport::PdfQueue;
using testsupport::TrayQueue;
using testsupport::pdfText;

class TestKtPrintCtrl : public QObject, private Fixture {
    Q_OBJECT

    std::unique_ptr<testsupport::TestApp> app;
    // form is the program's shared utility form; rowActions checks its Label1 after the
    // identification-text prompt has used it.
    TfrmUtilForm *form = nullptr;
    // Non-owning pointer to app->printCtrl. It is valid only between init and cleanup, because
    // app.reset() destroys the window with the program.
    TfrmPrintCtrl *w = nullptr;

    // Answers the print-control window: act on it, then press one of its buttons.
    void onWindow(std::function<void(TfrmPrintCtrl &)> act, const QString &button = QStringLiteral("bbnPrint"))
    {
        // The answer runs when the window goes modal. act runs before the button click, so any
        // onModal answers that act registers are waiting for the dialogs that act itself opens,
        // such as Setup or the input prompt.
        user->onModal([act, button](QDialog &d) {
            auto &win = static_cast<TfrmPrintCtrl &>(d);
            if (act) act(win);
            // button must name an existing QPushButton child of the window. The default "bbnPrint"
            // means a plain onWindow(...) prints.
            win.findChild<QPushButton *>(button)->click();
            // The window's result after the click is what this answer returns, so the caller of
            // PrnRptUser or PrnRptEmail sees the outcome of the pressed button.
            return win.result();
        });
    }

    // Select rather than ClearAndSelect adds to any existing selection, so repeated calls build a
    // multi-row selection; this matches the grid's ExtendedSelection and SelectRows.
    static void selectRow(TfrmPrintCtrl &win, int row)
    {
        // Column 0 is enough, because the Rows flag widens the selection to the whole row.
        const QModelIndex i = win.dbgPrintCtrl->model()->index(row, 0);
        win.dbgPrintCtrl->selectionModel()->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase() { startPeers(); }

    void init()
    {
        beginTest();
        // Each slot gets a fresh program, so rows, settings and window state from one slot never
        // reach the next. t, appl, form and w are all taken from this new app.
        app = std::make_unique<testsupport::TestApp>();
        t = &app->testDb();
        appl = &app->applModule;
        form = &app->utilForm;
        w = app->printCtrl.get();
        // TestReport::source is reset to this app's rules for every slot, because the previous
        // app's window was destroyed in cleanup.
        TestReport::source = &w->rules();
    }

    void cleanup()
    {
        // The program is torn down before endTest, so its windows are gone before the fixture
        // closes the test.
        app.reset();
        endTest();
    }

    void cleanupTestCase() { smtp.stop(); }

    // ---- the window ---------------------------------------------------------------

    void windowControls()
    {
        QCOMPARE(w->objectName(), QStringLiteral("frmPrintCtrl"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Print Control"));
        const QList<QPair<QString, QString>> buttons = {{"bbnView", "&View"},       {"bbnPrint", "&Print"},
                                                        {"bbnSetup", "&Setup"},     {"bbnDelete", "&Delete"},
                                                        {"btnSaveAsPDF", "Save As PDF"}, {"bbnCancel", "&Cancel"}};
        // Each name and caption pair is checked; QVERIFY2 reports the name of any button that is
        // missing.
        for (const auto &[name, caption] : buttons) {
            auto *b = w->findChild<QPushButton *>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->text(), caption);
        }
        QCOMPARE(w->cbSig->text(), QStringLiteral("Sig on Email"));
        QVERIFY(w->cbSig->isChecked());
        QVERIFY(w->dbgPrintCtrl->readOnly());
        QCOMPARE(w->dbgPrintCtrl->selectionMode(), QAbstractItemView::ExtendedSelection);
        QCOMPARE(w->dbgPrintCtrl->selectionBehavior(), QAbstractItemView::SelectRows);
        // The bin combo holds 14 entries and starts hidden; rowActions shows it over a row only
        // through Paper Source.
        QCOMPARE(w->cbBin->count(), 14);
        QVERIFY(w->cbBin->isHidden());

        // The menu is flattened into "text|shortcut" entries, with "-" for separators, so order,
        // captions and shortcuts are compared in one QCOMPARE. Paper Source and Save Datagrid end
        // in a bare "|" because they have no shortcut.
        QStringList entries;
        for (QAction *a : w->pmPrintCtrl->actions())
            entries << (a->isSeparator() ? QStringLiteral("-") : a->text() + QLatin1Char('|') + a->shortcut().toString());
        QCOMPARE(entries, QStringList({"&Increase Copies|Ctrl+I", "&Decrease Copies|Ctrl+D", "-", "Paper Source|", "-",
                                       "Edit Identification &Text|Ctrl+T", "-", "&Save Datagrid|"}));

        // Escape is Cancel.
        user->onModal([](QDialog &d) {
            // Escape closes the modal without a button. Its rejected result comes back from
            // PrnRptUser as Cancelled.
            QTest::keyClick(&d, Qt::Key_Escape);
            return d.result();
        });
        addRow(Lab, "Chem1", PdfQueue, 1);
        TestReport rpt("Chem1");
        // Even a cancelled showing sets the title to the report name and loads the one stored row
        // into the rules.
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, true), int(TfrmPrintCtrl::Cancelled));
        QCOMPARE(w->windowTitle(), QStringLiteral("Chem1"));
        QCOMPARE(w->rules().rowCount(), 1);

        // The box is the rules' signature switch.
        w->cbSig->setChecked(false);
        QVERIFY(!w->rules().SigOnEmail);
        w->cbSig->setChecked(true);
        QVERIFY(w->rules().SigOnEmail);
    }

    void layoutStoredAndApplied_data()
    {
        QTest::addColumn<bool>("identFlag");
        QTest::newRow("identification off") << false;
        QTest::newRow("identification on") << true;
    }
    void layoutStoredAndApplied()
    {
        // The flag is written as the setting texts "-1" and "FALSE"; rowActions uses "True" for
        // the same setting.
        QFETCH(bool, identFlag);
        setting(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), identFlag ? QStringLiteral("-1") : QStringLiteral("FALSE"));
        addRow(Lab, "Chem1", PdfQueue, 2);
        TestReport rpt("Chem1");
        const int width = w->width();
        // This answer presses no button, so the window only has to be shown once for its layout to
        // be stored.
        user->onModal([](QDialog &d) { return d.result(); });
        w->PrnRptUser(rpt, {}, Lab, true);

        // A database without a layout for the grid gets the window's own, stored.
        QCOMPARE(db().rowCount("SELECT * FROM ApplDG WHERE DGFormName = 'frmPrintCtrl' AND DGGrid = 'dbgPrintCtrl'"), 3);
        const data::DbGrid &g = *w->dbgPrintCtrl;
        QCOMPARE(g.columns().count(), 3);
        QCOMPARE(g.columns().title(0), QStringLiteral("Printer"));
        QCOMPARE(g.columns().title(1), QStringLiteral("Copies"));
        // The third column, identification text, is hidden exactly when the flag is off. Its menu
        // item and the separator N2 follow the same flag, and the window grows wider only when the
        // column shows.
        QCOMPARE(g.isColumnHidden(2), !identFlag);
        QCOMPARE(w->EditIdentificationText1->isVisible(), identFlag);
        QCOMPARE(w->EditIdentificationText1->isEnabled(), identFlag);
        QCOMPARE(w->N2->isVisible(), identFlag);
        QCOMPARE(w->width() > width, identFlag);
        // Row 0 shows the printer and the 2 copies given to addRow.
        QCOMPARE(g.model()->data(g.model()->index(0, 0)).toString(), PdfQueue);
        QCOMPARE(g.model()->data(g.model()->index(0, 1)).toString(), QStringLiteral("2"));

        // The next program builds the grid from the store, with the labels as titles.
        TfrmPrintCtrl next(appl);
        frmPrintCtrl = &next;
        user->onModal([](QDialog &d) { return d.result(); });
        next.PrnRptUser(rpt, {}, Lab, true);
        QCOMPARE(next.dbgPrintCtrl->columns().count(), 3);
        QCOMPARE(next.dbgPrintCtrl->columns().fieldName(0), QStringLiteral("PrintCtrlPrinterName"));
        QCOMPARE(next.dbgPrintCtrl->columns().title(0), QStringLiteral("Printer"));
        QCOMPARE(next.dbgPrintCtrl->columns().title(2), QStringLiteral("Identification Text"));
        // This is the message logged when the stored grid layout cannot be used; its absence shows
        // the three stored rows were read.
        QVERIFY(!messages().contains(QStringLiteral("ktPrintCtrl: problem with APPLDG for dbgPrintCtrl")));
        frmPrintCtrl = w;
    }

    // Setup opens on the selected row's printer and copies; its choice goes to the rules.
    void setupChoice_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("printers");
        QTest::addColumn<QList<int>>("copiesAfter");
        // Cancel keeps the one PdfQueue row with 2 copies. Accept appends a TrayQueue row with the
        // 3 copies chosen in Setup.
        QTest::newRow("cancel changes nothing") << false << QStringList{PdfQueue} << QList<int>{2};
        QTest::newRow("a new printer adds a row") << true << QStringList{PdfQueue, TrayQueue} << QList<int>{2, 3};
    }
    void setupChoice()
    {
        VELMORA_REQUIRE_CUPS();
        QFETCH(bool, accept);
        QFETCH(QStringList, printers);
        QFETCH(QList<int>, copiesAfter);
        addRow(Lab, "Invoice", PdfQueue, 2);
        TestReport rpt("Invoice");
        QString opened;
        int openedCopies = 0;
        // The window itself is closed with Cancel, so anything Setup stores must already be
        // written before the close; the rows are read back from the store afterwards.
        onWindow([&](TfrmPrintCtrl &win) {
            selectRow(win, 0);
            // This answer is registered before Setup is clicked, so it answers the Setup dialog.
            // It records what Setup opened on before changing the printer to TrayQueue and the
            // copies to 3.
            user->onModal([&](QDialog &d) {
                auto *combo = d.findChild<QComboBox *>(QStringLiteral("cbPrinter"));
                auto *spin = d.findChild<QSpinBox *>(QStringLiteral("seCopies"));
                opened = combo->currentData().toString();
                openedCopies = spin->value();
                combo->setCurrentIndex(combo->findData(TrayQueue));
                spin->setValue(3);
                return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
            });
            win.bbnSetup->click();
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        QCOMPARE(opened, PdfQueue);
        QCOMPARE(openedCopies, 2);
        const QList<StoredRow> rows = stored(Lab, "Invoice");
        QCOMPARE(printerNames(rows), printers);
        QList<int> c;
        for (const StoredRow &r : rows) c << r.copies;
        QCOMPARE(c, copiesAfter);
        // gsPrinterName holds the Setup choice only when accepted, and is empty after a cancel.
        QCOMPARE(w->gsPrinterName, accept ? TrayQueue : QString());
    }

    void rowAddedInSetupCanBeChanged()
    {
        VELMORA_REQUIRE_CUPS();
        addRow(Lab, "Invoice", PdfQueue, 1);
        TestReport rpt("Invoice");
        onWindow([this](TfrmPrintCtrl &win) {
            user->onModal([](QDialog &d) {
                auto *combo = d.findChild<QComboBox *>(QStringLiteral("cbPrinter"));
                combo->setCurrentIndex(combo->findData(TrayQueue));
                d.findChild<QSpinBox *>(QStringLiteral("seCopies"))->setValue(3);
                return int(QDialog::Accepted);
            });
            win.bbnSetup->click();
            QCOMPARE(win.rules().mPrintCtrl->recNo(), 2);  // the new row is the current one
            win.IncreaseCopies1->trigger();
            // The new second row goes from 3 to 4 copies, and the change is in the store at once,
            // while the window is still open.
            QCOMPARE(stored(Lab, "Invoice").value(1).copies, 4);
            // Delete removes the current row, which is the one Setup added, so only PdfQueue
            // remains and no message is raised.
            win.bbnDelete->click();
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(printerNames(stored(Lab, "Invoice")), QStringList{PdfQueue});
    }

    void rowActions()
    {
        setting(QStringLiteral("ApplZPrintCtrlDocIdentFlag"), QStringLiteral("True"));
        // PrintToBin makes Paper Source and its separator N1 visible, as the next checks show.
        setting(QStringLiteral("PrintToBin"), QStringLiteral("True"));
        addRow(Lab, "Route List", PdfQueue, 1);
        addRow(Lab, "Route List", TrayQueue, 0);
        addRow(Lab, "Route List", ClosedQueue, 1);
        TestReport rpt("Route List");
        onWindow([this](TfrmPrintCtrl &win) {
            // Shortcuts need the window shown and active.
            win.show();
            QVERIFY(QTest::qWaitForWindowActive(&win));
            QVERIFY(win.PaperSource1->isVisible());
            QVERIFY(win.N1->isVisible());
            // recNo counts from 1, so record 1 is the PdfQueue row; two Increase Copies triggers
            // take it from 1 copy to 3.
            win.rules().mPrintCtrl->setRecNo(1);
            win.IncreaseCopies1->trigger();
            win.IncreaseCopies1->trigger();
            win.rules().mPrintCtrl->setRecNo(2);
            QTest::keyClick(win.dbgPrintCtrl, Qt::Key_D, Qt::ControlModifier);  // at 0 stays 0
            // Identification text through the shared input dialog.
            win.rules().mPrintCtrl->setRecNo(1);
            // This answers the shared input dialog that Ctrl+T opens, entering the text for record
            // 1.
            user->onModal([](QDialog &d) {
                auto &f = static_cast<TfrmUtilForm &>(d);
                f.Edit1->setText(QStringLiteral("Office copy"));
                return int(QDialog::Accepted);
            });
            QTest::keyClick(win.dbgPrintCtrl, Qt::Key_T, Qt::ControlModifier);
            // Paper source: the combo over the row; choosing writes the row's bin.
            win.rules().mPrintCtrl->setRecNo(2);
            win.PaperSource1->trigger();
            QVERIFY(win.cbBin->isVisible());
            // -1 means no bin is chosen yet for this row. activated is emitted by hand because
            // setCurrentIndex alone does not emit it, and it is activated that writes the bin and
            // hides the combo.
            QCOMPARE(win.cbBin->currentIndex(), -1);
            win.cbBin->setCurrentIndex(4);
            emit win.cbBin->activated(4);
            QVERIFY(!win.cbBin->isVisible());
            // Delete the third row, at once.
            win.rules().mPrintCtrl->setRecNo(3);
            // Record 3 is the ClosedQueue row; deleting it takes the count from 3 to 2 without
            // waiting for the window to close.
            win.bbnDelete->click();
            QCOMPARE(win.rules().mPrintCtrl->recordCount(), 2);
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);

        // routeListEdited checks the stored Route List rows after all the edits above.
        routeListEdited();
        const auto &inputs = user->shown();
        // The identification prompt was shown modally with the row's printer, PdfQueue, as its
        // caption.
        QVERIFY(std::any_of(inputs.begin(), inputs.end(), [](const ui::ScriptedSeam::Shown &s) {
            return s.kind == ui::ScriptedSeam::Kind::Modal && s.caption == PdfQueue;
        }));
        // The prompt reuses the shared utility form, leaving its label set to the identification
        // caption.
        QCOMPARE(form->Label1->text(), QStringLiteral("Identification Text"));
    }

    // The operator's selection in the grid is the rules' selection; edits keep it shown; a new show clears it.
    void gridSelectionIsTheRulesSelection()
    {
        addRow(Lab, "Invoice", PdfQueue, 1);
        addRow(Lab, "Invoice", TrayQueue, 2);
        TestReport rpt("Invoice");
        onWindow([](TfrmPrintCtrl &win) {
            QVERIFY(win.rules().selectedRows().isEmpty());
            selectRow(win, 1);
            // selectedRows counts from 0, while recNo counts from 1. Row 1 here is TrayQueue, and
            // record 1, edited next, is PdfQueue; the edit must leave the selection as it was.
            QCOMPARE(win.rules().selectedRows(), QList<int>{1});
            QCOMPARE(win.lbSelectedCount->text(), QStringLiteral("1"));
            win.rules().mPrintCtrl->setRecNo(1);
            win.IncreaseCopies1->trigger();
            QCOMPARE(win.rules().selectedRows(), QList<int>{1});
            QCOMPARE(win.dbgPrintCtrl->selectionModel()->selectedRows().size(), 1);
            QCOMPARE(win.dbgPrintCtrl->selectionModel()->selectedRows().value(0).row(), 1);
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, "Invoice", Lab, true);
        QCOMPARE(w->rules().selectedRows(), QList<int>{1});  // kept for a silent print
        // The next showing starts with an empty selection, even though the previous one was kept
        // for a silent print.
        onWindow([](TfrmPrintCtrl &win) { QVERIFY(win.rules().selectedRows().isEmpty()); }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, "Invoice", Lab, true);
    }

    // A silent call prints on the rows last shown for its own report name,
    // even after a window of another name was shown.
    void silentCallUsesItsOwnName()
    {
        // The idents INV and RPT mark which stored rows a print used, so the silent calls can be
        // traced to their own report names.
        addRow(Lab, "Invoice", PdfQueue, 1, NoBin, "INV");
        addRow(Lab, "Mirco1Full", PdfQueue, 1, NoBin, "RPT");
        TestReport invoice("Invoice"), report("Micro1");
        // An empty act with the default button simply prints, which records the rows last shown
        // for each name.
        onWindow({});
        QCOMPARE(w->PrnRptUser(invoice, "Invoice", Lab, true), int(TfrmPrintCtrl::Printed));
        onWindow({});
        QCOMPARE(w->PrnRptUser(report, "Mirco1Full", Lab, true), int(TfrmPrintCtrl::Printed));
        // A silent call opens no window; idents gains a second INV and a second RPT only if each
        // call used its own rows.
        QCOMPARE(w->PrnRptUser(invoice, "Invoice", Lab, false), int(TfrmPrintCtrl::Silent));
        QCOMPARE(w->PrnRptUser(report, "Mirco1Full", Lab, false), int(TfrmPrintCtrl::Silent));
        QCOMPARE(invoice.idents, (QStringList{"INV", "INV"}));
        QCOMPARE(report.idents, (QStringList{"RPT", "RPT"}));
        // No scripted answer is left over, which confirms the silent calls showed nothing.
        QCOMPARE(user->pendingAnswers(), 0);
    }

    // The entry points' results: nothing to print, and nothing printed.
    void nothingPrinted()
    {
        TestReport rpt("Chem1");
        // A row with 0 copies gives nothing to print, so Print returns NotPrinted and shows the
        // PCTL002 text.
        addRow(Lab, "Chem1", PdfQueue, 0);
        onWindow({});
        QCOMPARE(w->PrnRptUser(rpt, {}, Lab, true), int(TfrmPrintCtrl::NotPrinted));
        QCOMPARE(user->lastText(), QStringLiteral("Nothing printed. (PCTL002)"));

        // Never shown for this name: a silent call shows the window (it would
        // otherwise print on the rows of another report).
        TestReport never("Chem9");
        onWindow({}, QStringLiteral("bbnCancel"));
        // The window is cancelled, so the silent call returns Cancelled instead of Silent.
        QCOMPARE(w->PrnRptUser(never, {}, Lab, false), int(TfrmPrintCtrl::Cancelled));
    }

    // ---- e-mail through the window ---------------------------------------------------

    // The e-mail call through the program's e-mail module: the row shown, the
    // message sent (and logged in the e-mail window), the row gone after the close.
    void emailedThroughTheEmailModule()
    {
        configureMail();
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        QString rowText;
        onWindow([&rowText](TfrmPrintCtrl &win) {
            // Row 1 is the e-mail row added after the stored row. Its printer text shows the first
            // address followed by ",...".
            rowText = win.dbgPrintCtrl->model()->data(win.dbgPrintCtrl->model()->index(1, 0)).toString();
        });
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test, office@customer.test"),
                                fileName("window")),
                 int(TfrmPrintCtrl::Printed));
        madeFiles << w->rules().LastPdfFile;
        QVERIFY2(messages().isEmpty(), qPrintable(messages().join('\n')));
        QCOMPARE(rowText, QStringLiteral("Email: client@customer.test,..."));
        QCOMPARE(smtp.messages().size(), 1);
        QVERIFY(app->utilEmail->lbLog->count() > 0);
        // Sig on Email is checked by default, so the e-mailed PDF carries the signature text.
        QVERIFY(pdfText(w->rules().LastPdfFile).contains(QStringLiteral("SIGNED")));
        // After the close only the stored row is left, and no e-mail row is saved.
        QCOMPARE(w->rules().rowCount(), 1);
        QCOMPARE(emailRowsStored(), 0);
    }

    void cancelRemovesTheEmailRow()
    {
        configureMail();
        addRow(Lab, "Micro1", PdfQueue, 0);
        TestReport rpt("Micro1");
        onWindow({}, QStringLiteral("bbnCancel"));
        QCOMPARE(w->PrnRptEmail(rpt, {}, Lab, QStringLiteral("client@customer.test"), {}),
                 int(TfrmPrintCtrl::Cancelled));
        // Cancelling also removes the added e-mail row and clears the addresses, and nothing is
        // sent.
        QCOMPARE(w->rules().rowCount(), 1);
        QVERIFY(w->rules().pcEmailAddresses.isEmpty());
        QCOMPARE(printerNames(stored(Lab, "Micro1")), QStringList{PdfQueue});
        QVERIFY(smtp.messages().isEmpty());
        QCOMPARE(emailRowsStored(), 0);
    }

    void saveAsPdfAndView()
    {
        addRow(Lab, "Chem1", PdfQueue, 1);
        const QString target = t->filePath(QStringLiteral("copy"));
        TestReport rpt("Chem1");
        QString folder, preview;
        onWindow([&](TfrmPrintCtrl &win) {
            // The file answer is queued before Save As PDF is clicked. The folder the file dialog
            // opened on is read from the last shown entry, and the saved file gets ".PDF" added to
            // the chosen name.
            user->answerFile(target);
            win.btnSaveAsPDF->click();
            folder = user->shown().last().text;
            // The preview dialog's class name is recorded, and the dialog is rejected so that View
            // returns to the window.
            user->onModal([&preview](QDialog &d) {
                preview = d.metaObject()->className();
                return int(QDialog::Rejected);
            });
            win.bbnView->click();
        }, QStringLiteral("bbnCancel"));
        w->PrnRptUser(rpt, {}, Lab, true);
        QCOMPARE(folder, QCoreApplication::applicationDirPath());
        QVERIFY(QFileInfo::exists(target + QStringLiteral(".PDF")));
        QVERIFY(pdfText(target + QStringLiteral(".PDF")).contains(QStringLiteral("PRINTCTRL PROBE Chem1")));
        QCOMPARE(rpt.pdfFlags.value(0), false);  // no signature on a saved copy
        QCOMPARE(preview, QStringLiteral("report::PreviewDialog"));
    }
};

VELMORA_DB_TEST_MAIN(TestKtPrintCtrl)
#include "tst_ktprintctrl.moc"
