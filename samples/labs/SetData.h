#pragma once
// The set dialog "Lab Set/Series Info": how many samples the set has and which
// values of the current lab its further labs copy. The lab window's Set button
// writes into each of the 21 tick boxes the field it stands for and the lab's
// value ("Po:  1234") and ticks it (TLabNew::BitBtn_SetClick); the ticks when
// the dialog closes decide what New copies. Shown through ui::seam().execModal:
// Accepted after OK, Rejected after Cancel.
#include "samples/labs/LabNew.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TForm_SetData : public QDialog, public TLabSetForm {
    Q_OBJECT
public:
    explicit TForm_SetData(QWidget *parent = nullptr);
    ~TForm_SetData() override;

    // TLabSetForm: EditNumber and the boxes; ask shows the dialog through the seam.
    QString samplesText() const override;
    void setSamplesText(const QString &text) override;
    QString boxText(int n) const override;
    bool boxTicked(int n) const override;
    void setBox(int n, const QString &text, bool ticked) override;
    void setBoxTicked(int n, bool ticked) override;
    bool ask() override;

    // CheckBox1 to CheckBox21 by number.
    QCheckBox *box(int n) const { return boxes_.at(size_t(n - 1)); }

    QLabel *Label1;          // "Number of Samples in set"
    QLineEdit *EditNumber;
    QPushButton *BitBtn1;    // OK
    QPushButton *BitBtn2;    // Cancel
    QGroupBox *GroupBox1;    // "Copy these fields"

private:
    std::array<QCheckBox *, Boxes> boxes_{};
};

extern TForm_SetData *Form_SetData;
