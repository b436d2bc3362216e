#pragma once
// The preview window: a prepared report page by page, fitted to the window's
// width, maximized, with buttons to page through it and to print it. Show it
// through ui::seam().execModal (report::preview does). The document must
// outlive the window. Needs Qt Widgets (velmora_report_preview).
#include "platform/print/Print.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace report {

class Document;
class Report;

// Prepares the report and shows it in the preview window through ui::seam();
// its Print button prints on printOptions (the default printer, once, unless
// set). Returns the window's result; a report that cannot be laid out is
// reported through the seam and gives QDialog::Rejected.
int preview(Report &report, const print::JobOptions &printOptions = {});

class PreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit PreviewDialog(const Document &document, QWidget *parent = nullptr);

    const Document &document() const { return doc_; }
    int pageCount() const;
    int currentPage() const { return page_; }  // 0-based
    void setPage(int index);                   // clamped to the pages
    QImage pageImage() const;                  // as shown now

    // The Print button; none: the button is hidden.
    std::function<void(PreviewDialog &)> onPrint;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void print();

    const Document &doc_;
    int page_ = 0;
    QScrollArea *scroll_;
    QLabel *view_;
    QLabel *pageLabel_;
    QPushButton *first_, *prior_, *next_, *last_, *print_, *close_;
};

}  // namespace report
