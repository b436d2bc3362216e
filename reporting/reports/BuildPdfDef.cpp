/*
 * Two dialogs for PDF form definitions. TfrmSetPDFDir asks for the folder holding the PDF forms.
 * TfrmBuildPdfDef edits definitions held in the lookup query qPDFs_: double-clicking a grid row
 * reads the form's fields into lbPdfFields and values_, and the stored mapping lines into the Body
 * and Repeating Truck Info tabs. Save writes those lines back under shownId_ and reopens the
 * query. FormShow empties the window on each programmatic show and asks for the folder when the
 * PdfDir setting is blank; emptyWindow resets shownId_, so Save refuses until a row is loaded
 * again.
 */
#include "reporting/reports/BuildPdfDef.h"
#include "core/WindowParts.h"

#include "core/dmXAppl.h"
#include "core/dmxLookup.h"
#include "core/ktUtil.h"
#include "core/ktuStringUtils.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/os/Desktop.h"
#include "platform/pdfform/PdfForm.h"
#include "platform/ui/Seam.h"
#include "reporting/reports/PdfDefinitions.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

// The folder that stored form file names are resolved against when a grid row is loaded; FormShow
// sets it from the PdfDir setting.
QString pdfdir;
ui::Global<TfrmBuildPdfDef> frmBuildPdfDef;

namespace {

using windowparts::named;

// The executable's directory: the fallback start folder for browsing and the default place for
// pdfFields.txt and output.pdf.
QString pdfDefProgramFolder() { return QCoreApplication::applicationDirPath(); }

}  // namespace

// ---------------------------------------------------------------- TfrmSetPDFDir

TfrmSetPDFDir::TfrmSetPDFDir(TdmXAppl &appl, QWidget *parent) : QDialog(parent), appl_(appl)
{
    setObjectName(QStringLiteral("frmSetPDFDir"));
    setWindowTitle(QStringLiteral("Define PDF Directory"));
    edPdfDir = named(new QLineEdit, "edPdfDir");
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("..."));
    btnOK = named(new QPushButton(QStringLiteral("OK")), "btnOK");
    btnCancel = named(new QPushButton(QStringLiteral("Cancel")), "btnCancel");
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("PDF Directory")));
    row->addWidget(edPdfDir, 1);
    row->addWidget(SpeedButton1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    resize(520, 110);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmSetPDFDir::SpeedButton1Click);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmSetPDFDir::SpeedButton1Click()
{
    // Browsing starts at the PdfDir setting, or at the program folder when there is none.
    const QString start = appl_.ApplVarWithDefault(QStringLiteral("PdfDir"), pdfDefProgramFolder());
    const QString dir = ui::seam().directory(QStringLiteral("PDF Directory"), start);
    // A cancelled chooser returns an empty name and leaves whatever was typed in the box.
    if (!dir.isEmpty()) edPdfDir->setText(dir);
}

// ---------------------------------------------------------------- TfrmBuildPdfDef

TfrmBuildPdfDef::TfrmBuildPdfDef(TdmxLookup &lookup, TdmXAppl &appl, QWidget *parent)
    : QDialog(parent), lookup_(lookup), appl_(appl)
{
    setObjectName(QStringLiteral("frmBuildPdfDef"));
    setWindowTitle(QStringLiteral("Build Pdf Definition"));
    // Opening the sample goes through a replaceable hook; by default the desktop shell opens the
    // file.
    OpenFile = [](const QString &file) { return os::shellOpen(file); };

    // The grid shows qPDFs_ through this source, so moving in the grid moves the query's current
    // row, which dbgPDFListDblClick reads.
    dsPDFs_ = new data::DataSource(lookup.qPDFs_, this);
    dbgPDFList = named(new data::DbGrid, "dbgPDFList");
    dbgPDFList->setDataSource(dsPDFs_);
    dbgPDFList->columns().set({{QStringLiteral("PdfDocName"), QStringLiteral("PDF Report Name"), 0}});
    dbgPDFList->setReadOnly(true);
    dbgPDFList->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPDFList->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgPDFList->horizontalHeader()->setStretchLastSection(true);
    dbgPDFList->verticalHeader()->hide();
    dbgPDFList->setMinimumWidth(220);

    lblReportName = named(new QLabel(QStringLiteral("PDF Report Name")), "lblReportName");
    // A custom context menu lets a right click on this label open PopupConvert.
    lblReportName->setContextMenuPolicy(Qt::CustomContextMenu);
    edReportName = named(new QLineEdit, "edReportName");
    edState = named(new QLineEdit, "edState");
    // The state box takes at most two characters.
    edState->setMaxLength(2);
    edCharge = named(new QLineEdit, "edCharge");
    lbChecked = named(new QLabel, "lbChecked");
    lblPdfForm = named(new QLabel(QStringLiteral("PDF Form")), "lblPdfForm");
    // Labels have no double-click signal; eventFilter catches it and calls lblPdfFormDblClick.
    lblPdfForm->installEventFilter(this);
    edFileName = named(new QLineEdit, "edFileName");
    SpeedButton1 = named(new QToolButton, "SpeedButton1");
    SpeedButton1->setText(QStringLiteral("..."));
    lbPdfFields = named(new QListWidget, "lbPdfFields");
    cbSort = named(new QCheckBox(QStringLiteral("Sort")), "cbSort");
    PageControl1 = named(new QTabWidget, "PageControl1");
    lbBuildList = named(new QListWidget, "lbBuildList");
    lbTruckList = named(new QListWidget, "lbTruckList");
    PageControl1->addTab(lbBuildList, QStringLiteral("Body"));
    PageControl1->addTab(lbTruckList, QStringLiteral("Repeating Truck Info"));
    edBuildPDFText = named(new QLineEdit, "edBuildPDFText");
    btnSaveLine = named(new QPushButton(QStringLiteral("Save")), "btnSaveLine");
    // The line editor stays hidden until a mapping line is double-clicked.
    edBuildPDFText->hide();
    btnSaveLine->hide();
    btnSave = named(new QPushButton(QStringLiteral("Save")), "btnSave");
    btnPrintSample = named(new QPushButton(QStringLiteral("Print Sample")), "btnPrintSample");
    // With autoDefault off, Enter in a text box does not press one of these buttons.
    for (QPushButton *b : {btnSaveLine, btnSave, btnPrintSample}) b->setAutoDefault(false);

    PopupMenu1 = named(new QMenu(this), "PopupMenu1");
    // Function1 is only a placeholder; FormShow hides it once the functions from the FunctionList
    // setting are added.
    DeleteLine1 = PopupMenu1->addAction(QStringLiteral("Delete Line"));
    DeleteLine1->setObjectName(QStringLiteral("DeleteLine1"));
    Function1 = PopupMenu1->addAction(QStringLiteral("Function"));
    Function1->setObjectName(QStringLiteral("Function1"));
    PopupConvert = named(new QMenu(this), "PopupConvert");
    ConvertToPDF71 = PopupConvert->addAction(QStringLiteral("Convert to PDF7"));
    ConvertToPDF71->setObjectName(QStringLiteral("ConvertToPDF71"));

    // Layout: the definitions on the left; the boxes, the field list and the lines on the right.
    auto *boxes = new QGridLayout;
    boxes->addWidget(lblReportName, 0, 0);
    boxes->addWidget(edReportName, 0, 1, 1, 3);
    boxes->addWidget(new QLabel(QStringLiteral("State")), 1, 0);
    boxes->addWidget(edState, 1, 1);
    boxes->addWidget(new QLabel(QStringLiteral("Charge")), 1, 2);
    boxes->addWidget(edCharge, 1, 3);
    boxes->addWidget(new QLabel(QStringLiteral("Checked")), 2, 0);
    boxes->addWidget(lbChecked, 2, 1, 1, 3);
    boxes->addWidget(lblPdfForm, 3, 0);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(edFileName, 1);
    fileRow->addWidget(SpeedButton1);
    boxes->addLayout(fileRow, 3, 1, 1, 3);

    auto *fieldsColumn = new QVBoxLayout;
    auto *fieldsHead = new QHBoxLayout;
    fieldsHead->addWidget(new QLabel(QStringLiteral("Form fields")));
    fieldsHead->addStretch();
    fieldsHead->addWidget(cbSort);
    fieldsColumn->addLayout(fieldsHead);
    fieldsColumn->addWidget(lbPdfFields, 1);
    auto *linesColumn = new QVBoxLayout;
    linesColumn->addWidget(PageControl1, 1);
    auto *editRow = new QHBoxLayout;
    editRow->addWidget(edBuildPDFText, 1);
    editRow->addWidget(btnSaveLine);
    linesColumn->addLayout(editRow);
    auto *lists = new QHBoxLayout;
    lists->addLayout(fieldsColumn, 2);
    lists->addLayout(linesColumn, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnPrintSample);

    auto *right = new QVBoxLayout;
    right->addLayout(boxes);
    right->addLayout(lists, 1);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(dbgPDFList);
    layout->addLayout(right, 1);
    resize(1200, 660);

    // The signal arguments are dropped; each handler reads the current item or row itself.
    connect(dbgPDFList, &QAbstractItemView::doubleClicked, this, [this] { dbgPDFListDblClick(); });
    connect(dbgPDFList->horizontalHeader(), &QHeaderView::sectionClicked, this, [this] { dbgPDFListTitleClick(); });
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmBuildPdfDef::SpeedButton1Click);
    connect(lbPdfFields, &QListWidget::itemClicked, this, [this] { lbPdfFieldsClick(); });
    connect(lbPdfFields, &QListWidget::itemDoubleClicked, this, [this] { lbPdfFieldsDblClick(); });
    connect(cbSort, &QCheckBox::clicked, this, &TfrmBuildPdfDef::cbSortClick);
    // Both tabs share the same handlers; shownList picks the tab they act on.
    for (QListWidget *list : {lbBuildList, lbTruckList}) {
        connect(list, &QListWidget::itemDoubleClicked, this, [this] { lineDblClick(); });
        connect(list, &QListWidget::itemClicked, this, [this] { lineClick(); });
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this,
                [this, list](const QPoint &at) { PopupMenu1->popup(list->viewport()->mapToGlobal(at)); });
    }
    connect(lblReportName, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { PopupConvert->popup(lblReportName->mapToGlobal(at)); });
    connect(btnSaveLine, &QPushButton::clicked, this, &TfrmBuildPdfDef::btnSaveLineClick);
    connect(DeleteLine1, &QAction::triggered, this, &TfrmBuildPdfDef::DeleteLine1Click);
    connect(ConvertToPDF71, &QAction::triggered, this, &TfrmBuildPdfDef::ConvertToPDF71Click);
    connect(btnPrintSample, &QPushButton::clicked, this, &TfrmBuildPdfDef::btnPrintSampleClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBuildPdfDef::btnSaveClick);
}

TfrmBuildPdfDef::~TfrmBuildPdfDef()
{
    if (frmBuildPdfDef.made() == this) frmBuildPdfDef = nullptr;
}

// The ProgramFolder hook, when set, overrides the executable's directory for the files this window
// writes.
QString TfrmBuildPdfDef::folder() const { return ProgramFolder ? ProgramFolder() : pdfDefProgramFolder(); }

void TfrmBuildPdfDef::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only shows from the program reset the window; a restore by the window system keeps the edits
    // on screen.
    if (!event->spontaneous()) FormShow();
}

bool TfrmBuildPdfDef::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblPdfForm && event->type() == QEvent::MouseButtonDblClick) {
        lblPdfFormDblClick();
        // Returning true consumes the double-click so the label does not handle it too.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmBuildPdfDef::emptyWindow()
{
    for (QLineEdit *e : {edReportName, edState, edCharge, edFileName, edBuildPDFText}) e->clear();
    lbChecked->clear();
    lbPdfFields->clear();
    values_.clear();
    lbBuildList->clear();
    lbTruckList->clear();
    edBuildPDFText->hide();
    btnSaveLine->hide();
    // A null shownId_ makes btnSaveClick refuse, so nothing typed after a reset can overwrite a
    // stored row.
    shownId_ = QVariant();
}

void TfrmBuildPdfDef::FormShow()
{
    // The function menu is built once per window. Each non-blank line of the FunctionList setting
    // becomes an action named by the text between its first '<' and the next '>': "Digits <DG>
    // pad" gives the name "DG"; a line without such a pair is named by the whole line.
    if (!functionsBuilt_) {
        functionsBuilt_ = true;
        for (const QString &line : appl_.ApplVarGetList(QStringLiteral("FunctionList"))) {
            if (line.trimmed().isEmpty()) continue;
            QAction *item = PopupMenu1->addAction(line);
            const qsizetype open = line.indexOf(u'<'), close = line.indexOf(u'>', open + 1);
            item->setObjectName(open >= 0 && close > open ? line.mid(open + 1, close - open - 1) : line);
            connect(item, &QAction::triggered, this, [this, item] { functionItemClick(item); });
        }
        Function1->setVisible(false);
    }
    // Every show starts from an empty window on the Body tab.
    emptyWindow();
    PageControl1->setCurrentIndex(0);
    edFileName->setFocus();
    ktuCheckActive(*lookup_.qPDFs_);
    pdfdir = appl_.ApplVar(QStringLiteral("PdfDir"));
    // When the setting is blank the folder is asked for; a cancel or a blank entry leaves pdfdir
    // empty, and the question comes back on the next show.
    if (pdfdir.isEmpty()) {
        TfrmSetPDFDir dialog(appl_, this);
        if (ui::seam().execModal(dialog) == QDialog::Accepted && !dialog.edPdfDir->text().trimmed().isEmpty()) {
            pdfdir = dialog.edPdfDir->text().trimmed();
            appl_.ApplVarWithDefault(QStringLiteral("PdfDir"), pdfdir);
            appl_.UpdateApplVar(QStringLiteral("PdfDir"), pdfdir);
        }
    }
}

// On an unreadable form the error is shown and the field list and values_ keep their previous
// contents; on success both are rebuilt from the form's fields.
bool TfrmBuildPdfDef::loadFields(const QString &file)
{
    QString error;
    std::unique_ptr<pdfform::Form> form = pdfform::Form::open(file, &error);
    if (!form) {
        ui::seam().message(error, ui::Seam::Icon::Error);
        return false;
    }
    lbPdfFields->clear();
    values_.clear();
    for (const pdfform::Field &f : form->fields()) {
        lbPdfFields->addItem(f.listText());
        // values_ is keyed by the same text as the list row, which is how the click handlers find
        // a field's allowed values.
        values_.insert(f.listText(), f.values);
    }
    // Sorting changes only the displayed order of lbPdfFields.
    if (cbSort->isChecked()) lbPdfFields->sortItems();
    return true;
}

// An unknown field text gives an empty list.
QStringList TfrmBuildPdfDef::allowedValues(const QString &listText) const { return values_.value(listText); }

void TfrmBuildPdfDef::dbgPDFListDblClick()
{
    data::QueryDataset &q = *lookup_.qPDFs_;
    // Nothing is loaded while the query is closed or has no rows.
    if (!q.active() || q.isEmpty()) return;
    const QString file = pdfdef::formPath(pdfdir, lookup_.qPDFs_PdfFileName->asString());
    // If the form cannot be opened, the window keeps what it showed and shownId_ is unchanged.
    if (!loadFields(file)) return;
    edFileName->setText(file);
    edReportName->setText(lookup_.qPDFs_PdfDocName->asString());
    edState->setText(lookup_.qPDFs_PDFState->asString());
    edCharge->setText(lookup_.qPDFs_PdfCharge->asString());
    lbChecked->setText(lookup_.qPDFs_PDFCheckedValue->asString());
    lbBuildList->clear();
    lbBuildList->addItems(memoLines(lookup_.qPDFs_PdfConversion->asString()));
    lbTruckList->clear();
    lbTruckList->addItems(memoLines(lookup_.qPDFs_PDFConversionTrucks->asString()));
    // shownId_ records which stored row Save writes to.
    shownId_ = lookup_.qPDFs_PdfID->value();
    PageControl1->setCurrentIndex(0);
}

void TfrmBuildPdfDef::dbgPDFListTitleClick()
{
    // A header click reloads the query from the database rather than sorting it.
    lookup_.qPDFs_->close();
    lookup_.qPDFs_->open();
}

void TfrmBuildPdfDef::SpeedButton1Click()
{
    const QString start = appl_.ApplVarWithDefault(QStringLiteral("PdfDir"), pdfDefProgramFolder());
    const QString file = ui::seam().openFileName(QStringLiteral("PDF form"), start, QStringLiteral("PDF files (*.pdf)"));
    if (file.isEmpty()) return;
    QString error;
    // The form is opened once to check it before the window is emptied, so a bad choice keeps the
    // definition on screen; loadFields then opens it again.
    if (!pdfform::Form::open(file, &error)) {
        ui::seam().message(error, ui::Seam::Icon::Error);
        return;
    }
    // Emptying clears shownId_, so a form picked this way cannot be saved over a stored row; the
    // report name starts as the file's name.
    emptyWindow();
    edFileName->setText(file);
    edReportName->setText(QFileInfo(file).fileName());
    loadFields(file);
}

void TfrmBuildPdfDef::lbPdfFieldsClick()
{
    QListWidgetItem *item = lbPdfFields->currentItem();
    if (!item) return;
    const QString text = item->text();
    // A checkbox field fills lbChecked with its allowed values joined by '/', such as "Yes/Off",
    // but only while lbChecked is still empty.
    if (text.endsWith(QLatin1String(" - CheckBox")) && lbChecked->text().isEmpty())
        lbChecked->setText(values_.value(text).join(u'/'));
    // The search runs from the bottom, so the last Body line containing the field's text is
    // selected; it is a substring match, so a field "Name" also finds lines with "FullName".
    for (int row = lbBuildList->count() - 1; row >= 0; --row)
        if (lbBuildList->item(row)->text().contains(text)) {
            lbBuildList->setCurrentRow(row);
            break;
        }
}

void TfrmBuildPdfDef::lbPdfFieldsDblClick()
{
    QListWidgetItem *item = lbPdfFields->currentItem();
    if (!item) return;
    QString text;
    // Every value is followed by '/', so the values A and B show as "A/B/".
    for (const QString &v : values_.value(item->text())) text += v + u'/';
    ui::seam().message(text);
}

void TfrmBuildPdfDef::cbSortClick()
{
    if (cbSort->isChecked()) lbPdfFields->sortItems();
}

QListWidget *TfrmBuildPdfDef::shownList() const
{
    // Tab index 1 is the truck list; any other index means the body list.
    return PageControl1->currentIndex() == 1 ? lbTruckList : lbBuildList;
}

void TfrmBuildPdfDef::lineDblClick()
{
    QListWidgetItem *item = shownList()->currentItem();
    if (!item) return;
    // The editor gets a copy of the line; the list changes only when btnSaveLine is pressed.
    edBuildPDFText->setText(item->text());
    edBuildPDFText->show();
    btnSaveLine->show();
    edBuildPDFText->setFocus();
}

void TfrmBuildPdfDef::lineClick()
{
    // A single click hides the editor and drops any unsaved edit.
    edBuildPDFText->hide();
    btnSaveLine->hide();
}

void TfrmBuildPdfDef::btnSaveLineClick()
{
    // Writes into the current line of whichever tab is shown now, which is another line if the tab
    // was switched after the double-click.
    if (QListWidgetItem *item = shownList()->currentItem()) item->setText(edBuildPDFText->text());
    lineClick();
}

void TfrmBuildPdfDef::DeleteLine1Click()
{
    QListWidget *list = shownList();
    // A line is removed only when one is current and selected; takeItem detaches it and delete
    // frees it.
    if (list->currentRow() >= 0 && list->currentItem() && list->currentItem()->isSelected())
        delete list->takeItem(list->currentRow());
}

void TfrmBuildPdfDef::functionItemClick(QAction *item)
{
    QListWidget *list = shownList();
    QListWidgetItem *line = list->currentItem();
    // A function needs a selected line; otherwise only a prompt appears.
    if (!line || !line->isSelected()) {
        ui::seam().message(QStringLiteral("Please Select Item"), ui::Seam::Icon::Information);
        return;
    }
    QString digits;
    // Digits are asked for only when the function needs them; a cancelled query leaves them empty.
    if (pdfdef::asksDigits(item->text()) && !ui::seam().inputQuery(QStringLiteral("Get Digit"), QStringLiteral("Enter Digit:"), digits))
        digits.clear();
    // The function's tag and a space are put in front of the line's existing text.
    line->setText(pdfdef::functionTag(item->text(), digits.trimmed()) + u' ' + line->text());
}

void TfrmBuildPdfDef::ConvertToPDF71Click()
{
    // The three lists are read in display order and passed to the conversion as plain text.
    QStringList body, truck, fields;
    for (int i = 0; i < lbBuildList->count(); ++i) body << lbBuildList->item(i)->text();
    for (int i = 0; i < lbTruckList->count(); ++i) truck << lbTruckList->item(i)->text();
    for (int i = 0; i < lbPdfFields->count(); ++i) fields << lbPdfFields->item(i)->text();
    const pdfdef::Conversion c = pdfdef::convertToPdf7(body, truck, fields);
    // A conversion error is shown and no line is changed.
    if (!c.error.isEmpty()) {
        ui::seam().message(c.error, ui::Seam::Icon::Information);
        return;
    }
    // When the conversion reports no change, the lines stay as they were.
    if (!c.changed) return;
    // Converted lines are written back in place, line by line by index.
    for (int i = 0; i < c.body.size(); ++i) lbBuildList->item(i)->setText(c.body.at(i));
    for (int i = 0; i < c.truck.size(); ++i) lbTruckList->item(i)->setText(c.truck.at(i));
}

void TfrmBuildPdfDef::lblPdfFormDblClick()
{
    // One field per line; the file gets a final newline unless the list is empty, in which case it
    // is written empty.
    QStringList lines;
    for (int i = 0; i < lbPdfFields->count(); ++i) lines << lbPdfFields->item(i)->text();
    const QString path = QDir(folder()).filePath(QStringLiteral("pdfFields.txt"));
    QFile file(path);
    // A failure to open or write reports the path together with the file's error text.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)
        || file.write(lines.join(u'\n').append(lines.isEmpty() ? QString() : QStringLiteral("\n")).toUtf8()) < 0)
        ui::seam().message(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()), ui::Seam::Icon::Error);
}

void TfrmBuildPdfDef::btnPrintSampleClick()
{
    const QString form = edFileName->text().trimmed();
    // Without a form name nothing happens.
    if (form.isEmpty()) return;
    // The field list and values_ are emptied, so fields must be reloaded from the grid or the
    // chooser after a sample.
    lbPdfFields->clear();
    values_.clear();
    const QString out = QDir(folder()).filePath(QStringLiteral("output.pdf"));
    QString error;
    // The sample is written to output.pdf in folder(); on failure the error is shown and nothing
    // is opened.
    if (!pdfdef::writeSample(form, out, &error)) {
        ui::seam().message(error, ui::Seam::Icon::Error);
        return;
    }
    // The sample is opened only when the OpenFile hook is set.
    if (OpenFile) OpenFile(out);
}

void TfrmBuildPdfDef::btnSaveClick()
{
    // Only a definition loaded from the grid can be saved.
    if (shownId_.isNull()) {
        ui::seam().message(QStringLiteral("No stored definition is shown; nothing was saved."), ui::Seam::Icon::Information);
        return;
    }
    QStringList body, truck;
    for (int i = 0; i < lbBuildList->count(); ++i) body << lbBuildList->item(i)->text();
    for (int i = 0; i < lbTruckList->count(); ++i) truck << lbTruckList->item(i)->text();
    data::QueryDataset &q = *lookup_.qPDFs_;
    try {
        // Only the Body and truck lines are stored; the name, state, charge and checked boxes are
        // not written. A false result means the row with shownId_ no longer exists.
        if (!pdfdef::storeLines(*q.db(), shownId_, body, truck)) {
            ui::seam().message(QStringLiteral("The definition is no longer stored; nothing was saved."), ui::Seam::Icon::Warning);
            return;
        }
    } catch (const std::exception &e) {
        ui::seam().message(QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
        return;
    }
    // Reopening reloads the stored lines; the grid is then placed on the row whose PdfDocName
    // equals the report name box.
    q.close();
    q.open();
    q.locate(QStringLiteral("PdfDocName"), edReportName->text());
    // The window is emptied after saving, so the definition must be double-clicked again to edit
    // it further.
    emptyWindow();
}
