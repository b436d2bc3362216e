#pragma once
// Printer setup: the operator picks one of the server's printers and a number
// of copies. Shown modally through ui::seam(); the caller reads the choice
// after OK.
#include <QDialog>

class QComboBox;
class QLabel;
class QSpinBox;

namespace print {

class SetupDialog : public QDialog {
    Q_OBJECT
public:
    // Opens on printer (the default printer when empty or not installed) and copies.
    explicit SetupDialog(const QString &printer = {}, int copies = 1, QWidget *parent = nullptr);

    QString printerName() const;
    int copies() const;

private:
    QComboBox *printer_;
    QSpinBox *copies_;
    QLabel *error_;
};

}  // namespace print
