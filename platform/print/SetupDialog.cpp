/*
 * Builds the printer setup dialog: a list of the server's printers, a copies box and an error line
 * that shows only when listing failed. Each list entry shows the name with its description but
 * stores the bare queue name as item data, which printerName() returns. The first selection is the
 * asked-for printer, else the server's default, else the first entry.
 */
#include "platform/print/SetupDialog.h"

#include "platform/print/Print.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace print {

SetupDialog::SetupDialog(const QString &printer, int copies, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrinterSetup"));
    setWindowTitle(QStringLiteral("Printer Setup"));

    printer_ = new QComboBox(this);
    printer_->setObjectName(QStringLiteral("cbPrinter"));
    copies_ = new QSpinBox(this);
    copies_->setObjectName(QStringLiteral("seCopies"));
    copies_->setRange(1, 9999);
    // Clamped to the same 1 to 9999 range that printFile accepts.
    copies_->setValue(qBound(1, copies, 9999));
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("lblError"));
    error_->setWordWrap(true);

    QString error;
    const QList<Printer> list = printers(&error);
    int current = -1, fallback = -1;
    for (const Printer &p : list) {
        QString text = p.name;
        // The description is added only when it says more than the name, as in "P1 (Office
        // laser)".
        if (!p.description.isEmpty() && p.description != p.name) text += QStringLiteral(" (%1)").arg(p.description);
        printer_->addItem(text, p.name);
        if (p.name == printer) current = printer_->count() - 1;
        if (p.isDefault) fallback = printer_->count() - 1;
    }
    // With no printers the list stays empty, and printerName() then returns an empty string.
    printer_->setCurrentIndex(current >= 0 ? current : fallback >= 0 ? fallback : 0);
    error_->setText(error);
    // An empty server list without an error leaves the error line hidden.
    error_->setVisible(!error.isEmpty());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Printer:"), printer_);
    form->addRow(QStringLiteral("&Copies:"), copies_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(error_);
    layout->addWidget(buttons);
}

QString SetupDialog::printerName() const
{
    // The stored queue name, not the displayed text with its description.
    return printer_->currentData().toString();
}

int SetupDialog::copies() const
{
    return copies_->value();
}

}  // namespace print
