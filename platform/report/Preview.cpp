/*
 * Shows a prepared Document one page at a time in a modal dialog, painting the current page to an
 * image as wide as the scroll area. setPage clamps the index, updates the label and buttons and
 * renders; resize and show events only render the same page again. The Print button runs the
 * onPrint callback, which preview() sets to print the whole document with the options it was
 * given. preview() prepares the report first and shows a layout error in place of the window.
 */
#include "platform/report/Preview.h"

#include "platform/report/Document.h"
#include "platform/report/Output.h"
#include "platform/report/Report.h"
#include "platform/ui/Seam.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

namespace report {

PreviewDialog::PreviewDialog(const Document &document, QWidget *parent) : QDialog(parent), doc_(document)
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(document.title.isEmpty() ? QStringLiteral("Print Preview")
                                            : QStringLiteral("Print Preview - %1").arg(document.title));
    setSizeGripEnabled(true);

    // No button becomes the dialog's default, so Enter does not page or print.
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    first_ = button("btnFirst", QStringLiteral("&First"));
    prior_ = button("btnPrior", QStringLiteral("P&rior"));
    next_ = button("btnNext", QStringLiteral("&Next"));
    last_ = button("btnLast", QStringLiteral("&Last"));
    print_ = button("btnPrint", QStringLiteral("&Print"));
    close_ = button("btnClose", QStringLiteral("&Close"));
    pageLabel_ = new QLabel(this);
    pageLabel_->setObjectName(QStringLiteral("lblPage"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(first_);
    bar->addWidget(prior_);
    bar->addWidget(next_);
    bar->addWidget(last_);
    bar->addSpacing(12);
    bar->addWidget(pageLabel_);
    bar->addStretch();
    bar->addWidget(print_);
    bar->addWidget(close_);

    // Created without a parent; setWidget hands it to the scroll area.
    view_ = new QLabel;
    view_->setObjectName(QStringLiteral("lblPageView"));
    view_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("scrollPage"));
    scroll_->setWidget(view_);
    // The page is scaled to the width and never scrolled sideways, and the vertical bar always
    // shows, so the viewport width, and with it the render width, is the same whether or not the
    // page overflows.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setBackgroundRole(QPalette::Dark);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(scroll_, 1);

    connect(first_, &QPushButton::clicked, this, [this] { setPage(0); });
    connect(prior_, &QPushButton::clicked, this, [this] { setPage(page_ - 1); });
    connect(next_, &QPushButton::clicked, this, [this] { setPage(page_ + 1); });
    // Prior, Next and Last rely on setPage clamping; Last on an empty document asks for -1, which
    // clamps to 0.
    connect(last_, &QPushButton::clicked, this, [this] { setPage(pageCount() - 1); });
    connect(print_, &QPushButton::clicked, this, &PreviewDialog::print);
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    new QShortcut(QKeySequence(Qt::Key_PageDown), this, [this] { setPage(page_ + 1); });
    new QShortcut(QKeySequence(Qt::Key_PageUp), this, [this] { setPage(page_ - 1); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home), this, [this] { setPage(0); });
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_End), this, [this] { setPage(pageCount() - 1); });

    resize(900, 700);  // the size when it is restored
    setWindowState(Qt::WindowMaximized);
    setPage(0);
}

int PreviewDialog::pageCount() const
{
    return doc_.pageCount();
}

void PreviewDialog::setPage(int index)
{
    // The max(0, …) keeps the upper bound at least 0 when there are no pages, so the clamp range
    // stays valid.
    page_ = std::clamp(index, 0, std::max(0, pageCount() - 1));
    const bool any = pageCount() > 0;
    pageLabel_->setText(any ? QStringLiteral("Page %1 of %2").arg(page_ + 1).arg(pageCount())
                            : QStringLiteral("No pages"));
    // First and Prior work only after page 0, Next and Last only before the last page; with one
    // page all four are off.
    first_->setEnabled(any && page_ > 0);
    prior_->setEnabled(any && page_ > 0);
    next_->setEnabled(any && page_ < pageCount() - 1);
    last_->setEnabled(any && page_ < pageCount() - 1);
    print_->setEnabled(any);
    render();
    // Each page change starts at the top of the new page.
    scroll_->verticalScrollBar()->setValue(0);
}

QImage PreviewDialog::pageImage() const
{
    // The pixmap is at device pixels, so on a screen with ratio 2 the image is twice the on-screen
    // size.
    return view_->pixmap().toImage();
}

void PreviewDialog::render()
{
    if (pageCount() == 0) {
        view_->setPixmap(QPixmap());
        return;
    }
    // Fit to width: the page spans the viewport less a small border.
    const int width = std::max(100, scroll_->viewport()->width() - 16);
    const double ratio = devicePixelRatioF();
    // The dpi makes the page width fill width pixels: a page 254 mm wide (10 in) at width 800 and
    // ratio 1 gives 80 dpi; at ratio 2 it is 160, and the pixmap's device pixel ratio shows it at
    // 800 logical pixels.
    const double dpi = width * ratio / (doc_.pageSizeMm().width() / 25.4);
    QPixmap pixmap = QPixmap::fromImage(doc_.pageImage(page_, dpi));
    pixmap.setDevicePixelRatio(ratio);
    view_->setPixmap(pixmap);
}

void PreviewDialog::print()
{
    // Without a callback or without pages, the click does nothing.
    if (onPrint && pageCount() > 0) onPrint(*this);
}

void PreviewDialog::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // A new width means a new dpi, so the page is drawn again.
    render();
}

void PreviewDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Visibility is decided when shown, so onPrint may be set after construction, as preview()
    // does; rendering again here uses the viewport's real width.
    print_->setVisible(bool(onPrint));
    render();
}

int preview(Report &report, const print::JobOptions &printOptions)
{
    if (print::Result r = prepareForOutput(report); !r) {
        ui::seam().message(r.error, ui::Seam::Icon::Error);
        return QDialog::Rejected;
    }
    PreviewDialog dialog(report.document());
    // The callback holds its own copy of printOptions; a print error is shown and the window stays
    // open.
    dialog.onPrint = [printOptions](PreviewDialog &d) {
        const print::JobResult job = printDocument(d.document(), printOptions);
        if (!job.ok()) ui::seam().message(job.error, ui::Seam::Icon::Error);
    };
    // The document lives in the report, which outlives this call, so doc_ stays valid while the
    // dialog runs.
    return ui::seam().execModal(dialog);
}

}  // namespace report
