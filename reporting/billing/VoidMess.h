#pragma once
// The comment dialog "Void Invoice Comment": one line of at most 60
// characters (the width of Invoices.Comment), OK and Cancel. Showing it
// empties the line. The customer invoices window asks it for the comment of
// a void; the payments window for an invoice's comment.
#include <QDialog>

class QLineEdit;
class QPushButton;

class TfrmVoidMess : public QDialog {
    Q_OBJECT
public:
    explicit TfrmVoidMess(QWidget *parent = nullptr);
    ~TfrmVoidMess() override;

    // Empties the line and shows the dialog modally (through ui::seam());
    // true after OK, comment then holding the typed text.
    bool Execute(QString &comment);

    QLineEdit *Edit1;
    QPushButton *BitBtn_OK;
    QPushButton *BitBtn_Cancel;

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TfrmVoidMess *frmVoidMess;
