#pragma once
// The small dialogs of a lab's print: "Report Information" (report date and
// reporter of a lab not yet reported), "Chemical Print Options" (the optional
// parts of the "Chem1" report) and the pick list of a second lab for a
// combined chemistry report. Each is shown through ui::seam() by its caller.
#include <QDate>
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

class TForm_ReportInformation : public QDialog {
    Q_OBJECT
public:
    explicit TForm_ReportInformation(QWidget *parent = nullptr);
    // Before the show: the title, the reporters offered, the lab's report date
    // (an invalid date becomes the working date) and reporter.
    void Prepare(const QString &title, const QStringList &reporters, const QDate &reported, const QDate &workingDate,
                 const QString &reportedBy);
    // After OK: the typed date (invalid when none or no date) and the reporter.
    QDate ReportDate() const;
    QString ReportedBy() const;

    QLabel *Label_Title;
    QLineEdit *EditDate_reported;
    QComboBox *ComboBoxReported_by;

    void accept() override;  // refused with a message while the date is no date

protected:
    void showEvent(QShowEvent *event) override;
};

class TChem1Dlg : public QDialog {
    Q_OBJECT
public:
    explicit TChem1Dlg(QWidget *parent = nullptr);
    QCheckBox *CheckBox_Max;
    QCheckBox *CheckBox_PWSID;
};

class TfrmPickLab : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPickLab(QWidget *parent = nullptr);
    void SetLabs(const QStringList &labs);
    // The lab chosen; empty when none.
    QString Chosen() const;
    QListWidget *lbLabs;
    void accept() override;  // OK only with a lab selected
};
