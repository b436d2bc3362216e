#pragma once
// The one-line input dialog: a caption, a label, an edit box, OK and Cancel.
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

class TfrmUtilForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUtilForm(QWidget *parent = nullptr);
    ~TfrmUtilForm() override;

    // Shows the dialog modally (through the user seam) with the title as its
    // caption, the label text and text in the edit box, the focus in the edit
    // box. After "&OK" text takes the edit box's content; "&Cancel" leaves it.
    // Returns the modal result: QDialog::Accepted or QDialog::Rejected.
    int ShowUtilForm(const QString &title, const QString &labelText, QString &text);

    QLabel *Label1;
    QLineEdit *Edit1;
    QPushButton *BitBtnOK;
    QPushButton *BitBtnCancel;

protected:
    void showEvent(QShowEvent *event) override;
};

// The program's instance: set by the program (and by tests); cleared when it is destroyed.
extern TfrmUtilForm *frmUtilForm;
