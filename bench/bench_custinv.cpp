// bench_custinv: "Reprint - ALL" of the customer invoices window to PDF,
// against the same invoices laid out as one document.
//   reprint_all:  the window lists invoices first..last by number, the cursor
//                 on the first, and reprints them all: per invoice the
//                 invoice's preparation (PrepInvoice), the template laid out
//                 and written to a PDF file, the list selected again and the
//                 cursor put back;
//   bare_work:    per invoice the bare statements reading what it shows (the
//                 invoice, its labs, their chemistry rows, the address) and
//                 plain QPainter writing them on one page of a PDF file;
//   bare_page:    the same statements, and plain QPainter writing the page
//                 as the invoice shows it (the logo, the heading and captions
//                 in bold, the lines in the report's font) into a PDF file
//                 saved whole or not at all, as the program saves every file
//                 (os::SafeFile: the data synced, then renamed into place).
// Size options: --invoices=N "I1" invoices of three labs each (default 1000)
// of one customer, beside --history=H invoices of other customers with a lab
// each (default 100000). Runs on a temporary SQLite file, or, when
// VELMORA_BENCH_PG holds a postgresql:// address, in a fresh schema of that
// database. Prints the ratios reprint_all/bare_work and reprint_all/bare_page
// and the time per invoice of each (per_invoice), which must stay flat as N
// grows.
#include "bench/BenchMain.h"
#include "bench/RatioReporter.h"
#include "platform/os/SafeFile.h"
#include "platform/report/Output.h"
#include "platform/ui/ScriptedSeam.h"
#include "program/App.h"
#include "reporting/templates/ReportTemplate.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFirst = 2000000;  // the customer's first invoice: above every history invoice

using benchgen::prepare;
using benchgen::run;

void generate(data::Db &db, int invoices, int history)
{
    data::Transaction tx(db);
    QSqlQuery customer(db.qdb()), address(db.qdb()), invoice(db.qdb()), lab(db.qdb()), chem(db.qdb());
    prepare(customer, db, QStringLiteral("INSERT INTO Customer (Customer_code, WSName) VALUES (:c, :c)"));
    prepare(address, db,
            QStringLiteral("INSERT INTO CustAdd (Customer_code, Atype, Name, \"add\", City_st, St, Zip) "
                           "VALUES (:c, '1', :c, '410 Shore Rd', 'Bend', 'OR', '97701')"));
    prepare(invoice, db,
            QStringLiteral("INSERT INTO Invoices (Invoice_No, Customer_code, Date_Run, Total, Paid, Balance, Type) "
                           "VALUES (:n, :c, :d, :t, 0, :t, 'I1')"));
    prepare(lab, db,
            QStringLiteral("INSERT INTO Labs (LabNo, Customer_code, Invoice_no, TestType, Location, Total_due, Paid, "
                           "Balance, Po) VALUES (:l, :c, :n, 'C', 'Kitchen tap', 250000, 0, 250000, 'PO-1')"));
    prepare(chem, db,
            QStringLiteral("INSERT INTO LabsChem (LabNo, Customer_code, Test_Order, Test_code, Test_desc, Price) "
                           "VALUES (:l, :c, 100, 'NO3', 'Nitrate', 250000)"));
    const auto code = [](int c) { return QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0')); };
    const int customers = std::max(1, history / 10);
    for (int c = 0; c <= customers; ++c) {
        customer.bindValue(QStringLiteral(":c"), code(c));
        run(customer, db);
        address.bindValue(QStringLiteral(":c"), code(c));
        run(address, db);
    }
    const auto add = [&](int number, const QString &customer, int labs) {
        invoice.bindValue(QStringLiteral(":n"), number);
        invoice.bindValue(QStringLiteral(":c"), customer);
        invoice.bindValue(QStringLiteral(":d"), db.bindable(QDate(2026, 1 + number % 12, 1)));
        invoice.bindValue(QStringLiteral(":t"), qint64(250000) * labs);
        run(invoice, db);
        for (int l = 0; l < labs; ++l) {
            const QString labNo = QStringLiteral("%1-%2").arg(number).arg(l);
            for (QSqlQuery *q : {&lab, &chem}) {
                q->bindValue(QStringLiteral(":l"), labNo);
                q->bindValue(QStringLiteral(":c"), customer);
            }
            lab.bindValue(QStringLiteral(":n"), number);
            run(lab, db);
            run(chem, db);
        }
    };
    for (int i = 0; i < history; ++i) add(1 + i, code(1 + i % customers), 1);
    for (int i = 0; i < invoices; ++i) add(kFirst + i, code(0), 3);
    tx.commit();
}

struct World {
    QTemporaryDir dir;
    App program;
    TForm_CustInv &window;
    explicit World(data::Db &db)
        : program(TfrmMain::Options{{}, QCoreApplication::applicationFilePath(), dir.filePath(QStringLiteral("velmora.INI")),
                                    dir.filePath(QStringLiteral("velmora.USR"))},
                  &db),
          window(*program.custInv)
    {
    }
};

void reprintAll(benchmark::State &state, World &w, int invoices)
{
    const QString pdf = w.dir.filePath(QStringLiteral("reprint.pdf"));
    int printed = 0;
    w.window.PrintInvoice = [&](bool) {
        if (!report::exportPdf(w.program.invoiceReport, pdf)) throw std::runtime_error("the PDF was not written");
        ++printed;
        return 1;
    };
    w.window.setCustomerMode(false);
    w.window.dbeStartingInvoice->setText(QString::number(kFirst));
    w.window.dbeLastInvoice->setText(QString::number(kFirst + invoices - 1));
    for (auto _ : state) {
        printed = 0;
        w.window.BitBtnRefineClick();
        w.program.accountsModule.Query_Invoice->first();
        w.window.ReprintALL1Click();
        if (printed != invoices) {
            state.SkipWithError("not every invoice was reprinted");
            break;
        }
    }
    state.counters["per_invoice"] =
        benchmark::Counter(double(invoices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Per invoice the bare statements read what the invoice shows (the invoice,
// its labs, their chemistry rows, the customer's address) and plain QPainter
// writes it on one page of a PDF file of its own: as text lines in one font
// (samePage false), or as the invoice shows it, saved whole (samePage true).
void bareWork(benchmark::State &state, data::Db &db, const QString &folder, int invoices, bool samePage)
{
    QSqlQuery invoice(db.qdb()), labs(db.qdb()), chem(db.qdb()), address(db.qdb());
    prepare(invoice, db, QStringLiteral("SELECT * FROM Invoices WHERE Invoice_No = :n"));
    prepare(labs, db,
            QStringLiteral("SELECT Customer_Code, LabNo, Invoice_No, Location, Total_Due, Testtype, Date_Received, PO, "
                           "Balance FROM Labs WHERE Invoice_No = :n ORDER BY LabNo"));
    prepare(chem, db,
            QStringLiteral("SELECT Test_code, Test_desc, Price FROM LabsChem WHERE LabNo = :l ORDER BY Test_Order"));
    prepare(address, db, QStringLiteral("SELECT * FROM CustAdd WHERE Customer_code = :c ORDER BY Atype"));
    const QString pdf = folder + (samePage ? QStringLiteral("/page.pdf") : QStringLiteral("/bare.pdf"));
    const QImage logo = TReportTemplate::Logo();
    const QFont regular(QStringLiteral("Arial"), 10);
    QFont bold = regular;
    bold.setBold(true);
    QFont heading = bold;
    heading.setPointSize(18);
    const auto texts = [&db](QSqlQuery &q) {
        run(q, db);
        QStringList rows;
        while (q.next()) {
            QStringList cells;
            for (int c = 0; c < q.record().count(); ++c) cells << q.value(c).toString();
            rows << cells.join(QLatin1Char(' '));
        }
        q.finish();
        return rows;
    };
    for (auto _ : state) {
        for (int i = 0; i < invoices; ++i) {
            invoice.bindValue(QStringLiteral(":n"), kFirst + i);
            QStringList lines = texts(invoice);
            if (lines.isEmpty()) {
                state.SkipWithError("an invoice is missing");
                return;
            }
            labs.bindValue(QStringLiteral(":n"), kFirst + i);
            run(labs, db);
            QStringList labNos;
            QString customer;
            while (labs.next()) {
                customer = labs.value(0).toString();
                labNos << labs.value(1).toString();
                QStringList cells;
                for (int c = 0; c < labs.record().count(); ++c) cells << labs.value(c).toString();
                lines << cells.join(QLatin1Char(' '));
            }
            labs.finish();
            for (const QString &lab : labNos) {
                chem.bindValue(QStringLiteral(":l"), lab);
                lines << texts(chem);
            }
            address.bindValue(QStringLiteral(":c"), customer);
            lines << texts(address);
            if (!samePage) {
                QPdfWriter writer(pdf);
                writer.setPageSize(QPageSize(QPageSize::Letter));
                QPainter painter(&writer);
                painter.setFont(QFont(QStringLiteral("Helvetica"), 9));
                int y = 300;
                for (const QString &line : lines) {
                    painter.drawText(300, y, line);
                    y += 200;
                }
                painter.end();
                continue;
            }
            os::SafeFile file(pdf);
            if (!file.open(QIODevice::WriteOnly)) {
                state.SkipWithError("the PDF cannot be written");
                return;
            }
            {
                QPdfWriter writer(&file);
                writer.setPageSize(QPageSize(QPageSize::Letter));
                QPainter painter(&writer);
                painter.drawImage(QRect(300, 300, 800, 800), logo);
                painter.setFont(heading);
                painter.drawText(5000, 400, QStringLiteral("INVOICE"));
                painter.setFont(bold);
                painter.drawText(1200, 400, QStringLiteral("Water Testing Laboratory"));
                painter.drawText(300, 1400, QStringLiteral("TO: ") + customer);
                painter.drawText(300, 2400, QStringLiteral("Lab #   Location   Test Performed   Price"));
                painter.setFont(regular);
                int y = 2700;
                for (const QString &line : lines) {
                    painter.drawText(300, y, line);
                    y += 250;
                }
                painter.setFont(bold);
                painter.drawText(4500, y + 250, QStringLiteral("Total Due"));
                painter.end();
            }
            if (!file.commit()) {
                state.SkipWithError("the PDF was not saved");
                return;
            }
        }
    }
    state.counters["per_invoice"] =
        benchmark::Counter(double(invoices), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

int main(int argc, char **argv)
{
    const int invoices = std::max(1, benchgen::intOption(argc, argv, "--invoices=", 1000));
    const int history = std::max(0, benchgen::intOption(argc, argv, "--history=", 100000));
    return benchgen::scratchMain<QApplication>(argc, argv, "bench_custinv", [&](benchgen::ScratchDb &scratch) {
        data::Db &db = scratch.db();
        QElapsedTimer timer;
        timer.start();
        generate(db, invoices, history);
        std::printf("Engine: %s; %d invoices of three labs, %d other invoices (generated in %.1f s)\n",
                    benchgen::engineName(db), invoices, history, benchgen::seconds(timer));
        benchgen::analyze(db);
        std::fflush(stdout);

        ui::ScriptedSeam seam;
        World w(db);
        const auto add = [](const char *name, std::function<void(benchmark::State &)> body) {
            benchmark::RegisterBenchmark(name, std::move(body))->Unit(benchmark::kMillisecond)->UseRealTime();
        };
        add("reprint_all", [&](benchmark::State &s) { reprintAll(s, w, invoices); });
        add("bare_work", [&](benchmark::State &s) { bareWork(s, db, w.dir.path(), invoices, false); });
        add("bare_page", [&](benchmark::State &s) { bareWork(s, db, w.dir.path(), invoices, true); });
        benchgen::runAndPrintRatios({{"reprint_all/bare_work", "reprint_all", "bare_work"},
                                     {"reprint_all/bare_page", "reprint_all", "bare_page"}});
        if (!seam.shown().isEmpty()) std::printf("message shown: %s\n", qPrintable(seam.lastText()));
    });
}
