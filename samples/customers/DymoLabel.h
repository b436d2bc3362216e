#pragma once
// The address label window (frmDymoLabel): the label printer's fields, the
// text to print, the layout, and Print. It talks to the label interface
// (print::LabelPrinter), made anew at each show; the customer window prints
// its display address through dymoLabel.
#include "platform/print/Label.h"

#include "platform/ui/Lazy.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TfrmDymoLabel : public QDialog {
    Q_OBJECT
public:
    explicit TfrmDymoLabel(QWidget *parent = nullptr);

    // The label printer of a show; default: the one the settings file names.
    std::function<std::unique_ptr<print::LabelPrinter>()> MakePrinter;

    // Prints one label with text in field (the layout's own field of that
    // name, without regard to case, else its first). True when the printer
    // accepted it; otherwise the operator is told why. hide: kept, no effect.
    bool dymoLabel(const QString &field, const QString &text, bool hide);
    // Prints when the last command succeeded; true when the label was accepted.
    bool CanPrint();

    void FormShow();
    void ShowLastError();
    void FieldsButtonClick();  // "&Update Fields List"
    void ModifyButtonClick();  // "Update Field Data"
    void OpenFileButtonClick();
    void TemplateButtonClick();
    void PrintButtonClick();
    void CloseButtonClick();
    // The memo's lines joined by "|".
    QString ConvertLines() const;

    print::LabelPrinter *printer() const { return printer_.get(); }
    QString apiLastError() const { return apiLastError_; }

    QComboBox *Fields;
    QPushButton *FieldsButton;
    QPlainTextEdit *Memo1;
    QPushButton *ModifyButton;
    QPushButton *OpenFileButton;
    QPushButton *TemplateButton;
    QCheckBox *CheckBox1;
    QLabel *ErrorText;
    QPushButton *PrintButton;
    QPushButton *CloseButton;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<print::LabelPrinter> printer_;
    QString apiLastError_;
    bool printed_ = false;
};

extern ui::Global<TfrmDymoLabel> frmDymoLabel;
