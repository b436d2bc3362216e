#pragma once
// The add dialog: a code and a name. The customer lookup adds customers with
// it; other windows relabel it for their own use (a code change, a new test)
// and restore it afterwards. Shown through ui::seam().execModal: Accepted
// after OK; callers read Edit_Code and Edit_Desc.
#include "platform/ui/Lazy.h"
#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

class TForm_Add : public QDialog {
    Q_OBJECT
public:
    explicit TForm_Add(QWidget *parent = nullptr);
    ~TForm_Add() override;

    // Each show: both fields emptied, the code focused.
    void FormShow();

    QLabel *Label_Code;
    QLineEdit *Edit_Code;
    QLabel *Label_Desc;
    QLineEdit *Edit_Desc;
    QPushButton *BitBtn1;  // OK
    QPushButton *BitBtn2;  // Cancel

protected:
    void showEvent(QShowEvent *event) override;
};

extern ui::Global<TForm_Add> Form_Add;

// The program's Form_Add; where there is none (a window made on its own), one kept in own.
TForm_Add &addDialog(std::unique_ptr<TForm_Add> &own);
