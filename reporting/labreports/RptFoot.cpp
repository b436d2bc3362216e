/*
 * Runs the report-footer dialog. A memo bound to the current lab row's footer column sits above a
 * live grid over the RptFoot paragraph library, in a vertical splitter. Double-clicking a library
 * row passes its paragraph through AppendParagraph into the lab's footer field. Every database
 * step goes through guarded, which shows a DbError, stays silent on Abort and returns whether the
 * step succeeded. FormShow runs once, guarded by shown_. The close button, Escape, Cancel and the
 * title bar all end in FormClose, with closing_ stopping re-entry, and the dialog stays open when
 * a post fails.
 */
#include "reporting/labreports/RptFoot.h"

#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/data/QueryDataset.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// fFooter is the lab row's column bound to the upper memo. fSeq and fMemo are the RptFoot columns
// shown in the grid's two columns.
const QString fFooter = QStringLiteral("LabsRptFootMemo");
const QString fSeq = QStringLiteral("RptFootDisplaySeq");
const QString fMemo = QStringLiteral("RptFootMemo");
// A grid row is sized for three text lines, and the grid's minimum height leaves room for eight
// such rows.
constexpr int kLinesPerRow = 3;
constexpr int kRowsShown = 8;

// The paragraph column is edited in a memo: Return starts a new line.
class MemoDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Every cell of the paragraph column edits the same way, so the style option and index are
    // ignored. A frameless QPlainTextEdit fits inside the cell.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *edit = new QPlainTextEdit(parent);
        edit->setFrameShape(QFrame::NoFrame);
        return edit;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cast holds because Qt only hands this delegate editors made by its own createEditor.
        static_cast<QPlainTextEdit *>(editor)->setPlainText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The whole plain text, line breaks included, goes back to the model under EditRole.
        model->setData(index, static_cast<QPlainTextEdit *>(editor)->toPlainText(), Qt::EditRole);
    }
};

// autoDefault is off so a focused button does not take over the Return key; only btnClose, made
// default explicitly, answers Return.
QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TfrmRptFoot::TfrmRptFoot(TDataModule_Lab1 &lab, QWidget *parent) : QDialog(parent), lab_(lab)
{
    setObjectName(QStringLiteral("frmRptFoot"));
    setWindowTitle(QStringLiteral("Report Footer"));

    // Because the query is live, grid edits write back to RptFoot. NULLS FIRST puts rows without a
    // display sequence at the top, and RptFootKey keeps rows with equal sequences in a stable
    // order.
    qRptFoot_ = new data::QueryDataset(lab.connection(), QStringLiteral("qRptFoot_"), this);
    qRptFoot_->setSql(QStringLiteral("SELECT * FROM RptFoot ORDER BY RptFootDisplaySeq NULLS FIRST, RptFootKey"));
    qRptFoot_->setRequestLive(true);
    dsRptFoot_ = new data::DataSource(qRptFoot_, QStringLiteral("dsRptFoot_"), this);

    // Upper area: the lab's footer and its buttons.
    auto *upper = new QWidget(this);
    upper->setObjectName(QStringLiteral("pnlLab"));
    dbMemoRptFoot = new QPlainTextEdit(upper);
    dbMemoRptFoot->setObjectName(QStringLiteral("dbMemoRptFoot"));
    btnClose = button(upper, "btnClose", QStringLiteral("&Close"));
    btnClose->setDefault(true);
    btnLabSave = button(upper, "btnLabSave", QStringLiteral("Sa&ve"));
    btnLabCancel = button(upper, "btnLabCancel", QStringLiteral("Cance&l"));
    auto *labButtons = new QVBoxLayout;
    labButtons->addWidget(btnClose);
    labButtons->addWidget(btnLabSave);
    labButtons->addWidget(btnLabCancel);
    labButtons->addStretch(1);
    auto *upperLayout = new QHBoxLayout(upper);
    upperLayout->setContentsMargins(0, 0, 0, 0);
    upperLayout->addWidget(dbMemoRptFoot, 1);
    upperLayout->addLayout(labButtons);
    // The binder uses the lab data module's data source, not dsRptFoot_, so the memo edits the
    // current lab row's footer column.
    labBinder_ = new data::FieldBinder(lab.DataSource_Lab, this);
    labBinder_->bind(dbMemoRptFoot, fFooter);

    // Lower area: the library and its buttons.
    auto *lower = new QWidget(this);
    lower->setObjectName(QStringLiteral("pnlLibrary"));
    dbcgRptFoot = new data::DbGrid(lower);
    dbcgRptFoot->setObjectName(QStringLiteral("dbcgRptFoot"));
    dbcgRptFoot->setDataSource(dsRptFoot_);
    // The order column is 60 pixels wide. The paragraph column's width of 0 is left to the
    // stretched last section set below.
    dbcgRptFoot->columns().set({{fSeq, QStringLiteral("Order"), 60}, {fMemo, QStringLiteral("Paragraph"), 0}});
    // Index 1 is the paragraph column, the second entry of the column set above.
    dbcgRptFoot->setItemDelegateForColumn(1, new MemoDelegate(dbcgRptFoot));
    dbcgRptFoot->setWordWrap(true);
    dbcgRptFoot->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbcgRptFoot->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click takes the paragraph into the footer; typing or F2 edits the row.
    dbcgRptFoot->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed
                                 | QAbstractItemView::SelectedClicked);
    dbcgRptFoot->horizontalHeader()->setStretchLastSection(true);
    // For example, a line spacing of 16 gives 3 × 16 + 8 = 56 pixels per row.
    const int rowHeight = kLinesPerRow * fontMetrics().lineSpacing() + 8;
    dbcgRptFoot->verticalHeader()->setDefaultSectionSize(rowHeight);
    // Fixed sections keep every row at rowHeight, which the minimum-height sum below relies on.
    dbcgRptFoot->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dbcgRptFoot->verticalHeader()->hide();
    // With 56-pixel rows and a 24-pixel header this is 8 × 56 + 24 + 4 = 476 pixels.
    dbcgRptFoot->setMinimumHeight(kRowsShown * rowHeight + dbcgRptFoot->horizontalHeader()->sizeHint().height() + 4);
    btnInsert = button(lower, "btnInsert", QStringLiteral("&Insert Row"));
    btnSaveChanges = button(lower, "btnSaveChanges", QStringLiteral("&Save"));
    btnDeleteRow = button(lower, "btnDeleteRow", QStringLiteral("&Delete Row"));
    btnCancelChanges = button(lower, "btnCancelChanges", QStringLiteral("Ca&ncel Changes"));
    auto *libraryButtons = new QHBoxLayout;
    libraryButtons->addWidget(btnInsert);
    libraryButtons->addWidget(btnSaveChanges);
    libraryButtons->addWidget(btnDeleteRow);
    libraryButtons->addWidget(btnCancelChanges);
    libraryButtons->addStretch(1);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addWidget(dbcgRptFoot, 1);
    lowerLayout->addLayout(libraryButtons);

    Splitter1 = new QSplitter(Qt::Vertical, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->addWidget(upper);
    Splitter1->addWidget(lower);
    // The library area gets two thirds of any extra height. Neither pane can be dragged shut.
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 2);
    Splitter1->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Splitter1);

    connect(btnClose, &QPushButton::clicked, this, &TfrmRptFoot::btnCloseClick);
    connect(btnLabSave, &QPushButton::clicked, this, &TfrmRptFoot::btnLabSaveClick);
    connect(btnLabCancel, &QPushButton::clicked, this, &TfrmRptFoot::btnLabCancelClick);
    connect(btnInsert, &QPushButton::clicked, this, &TfrmRptFoot::btnInsertClick);
    connect(btnSaveChanges, &QPushButton::clicked, this, &TfrmRptFoot::btnSaveChangesClick);
    connect(btnDeleteRow, &QPushButton::clicked, this, &TfrmRptFoot::btnDeleteRowClick);
    connect(btnCancelChanges, &QPushButton::clicked, this, &TfrmRptFoot::btnCancelChangesClick);
    // The clicked index is dropped; the handler reads the paragraph from qRptFoot_'s current row
    // instead.
    connect(dbcgRptFoot, &QAbstractItemView::doubleClicked, this, [this] { dbcgRptFootDblClick(); });
    resize(900, 640);
}

TfrmRptFoot::~TfrmRptFoot()
{
    // The lab's views outlive the window: let go of them first.
    labBinder_->setDataSource(nullptr);
}

// The dialog lives on the stack for exactly one modal run. FormShow runs before execModal, so the
// library is opened and the lab row readied before the window appears; the later showEvent call
// then returns at once through shown_.
int TfrmRptFoot::Execute(TDataModule_Lab1 &lab)
{
    TfrmRptFoot window(lab);
    window.setWindowState(Qt::WindowMaximized);
    window.FormShow();
    return ui::seam().execModal(window);
}

// Examples: "" and "B" give "B"; "A\n" and "B" give "A\nB"; "A\r\nB" and "C" give "A\r\nB\r\nC";
// "A" and "B" give "A\nB". A footer ending in "\r\n" also ends in '\n', so the paragraph is added
// with no extra break.
QString TfrmRptFoot::AppendParagraph(const QString &footer, const QString &paragraph)
{
    if (footer.isEmpty()) return paragraph;
    if (footer.endsWith(QLatin1Char('\n'))) return footer + paragraph;
    return footer + (footer.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n")) + paragraph;
}

// Only Abort and DbError are caught. Abort ends the action without a message, and any other
// exception passes on to the caller.
bool TfrmRptFoot::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (const data::Abort &) {
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    }
    return false;
}

void TfrmRptFoot::showEvent(QShowEvent *event)
{
    // The base class handles the event first. Later show events reach FormShow but return through
    // shown_.
    QDialog::showEvent(event);
    FormShow();
}

void TfrmRptFoot::FormShow()
{
    if (shown_) return;
    shown_ = true;
    // The two steps are guarded separately, so a library that fails to open still lets the lab row
    // be readied, and the reverse.
    guarded([this] {
        if (!qRptFoot_->active()) qRptFoot_->open();
    });
    guarded([this] {
        data::Dataset &labs = *lab_.Query_Lab;
        ktuCheckActive(labs);
        // ktuCheckEdit is applied only when the lab dataset has a row.
        if (!labs.isEmpty()) ktuCheckEdit(labs);
    });
    // Focus starts in the footer memo because that is where the window is used first.
    dbMemoRptFoot->setFocus();
}

void TfrmRptFoot::dbcgRptFootDblClick()
{
    // Nothing happens when either dataset has no current row to take from or write to.
    if (!qRptFoot_->active() || qRptFoot_->isEmpty()) return;
    data::Dataset &labs = *lab_.Query_Lab;
    if (!labs.active() || labs.isEmpty()) return;
    // The paragraph is read before the lab row is touched, from the library row current at the
    // double click.
    const QString paragraph = qRptFoot_->fieldByName(fMemo).asString();
    guarded([&] {
        // Text typed in the memo is written to the field first, so the footer read next includes
        // it and is then extended.
        labBinder_->updateRecord();
        ktuCheckEdit(labs);
        data::Field &footer = labs.fieldByName(fFooter);
        footer.setValue(AppendParagraph(footer.asString(), paragraph));
    });
}

void TfrmRptFoot::btnLabSaveClick()
{
    data::Dataset &labs = *lab_.Query_Lab;
    guarded([&] {
        // The memo's text is written to the field before the lab row is posted.
        labBinder_->updateRecord();
        ktuCheckPosted(labs);
        // After posting, the row is put back into edit so the memo stays editable.
        if (labs.active() && !labs.isEmpty()) labs.edit();
    });
}

void TfrmRptFoot::btnLabCancelClick()
{
    data::Dataset &labs = *lab_.Query_Lab;
    guarded([&] {
        // Cancelling only applies to a row in insert or edit. refresh then reloads the memo from
        // the field. The window closes even when this step failed, and FormClose then has no lab
        // edit left to post.
        if (labs.active() && labs.inWriteState()) labs.cancel();
        labBinder_->refresh();
    });
    closeWindow();
}

void TfrmRptFoot::btnCloseClick()
{
    closeWindow();
}

bool TfrmRptFoot::FormClose()
{
    // Both posts always run: the second guarded call is evaluated before "&& ok", so a failed
    // library post cannot short-circuit the lab post.
    bool ok = guarded([this] {
        if (qRptFoot_->active()) qRptFoot_->checkBrowseMode();
    });
    ok = guarded([this] {
             labBinder_->updateRecord();
             ktuCheckPosted(*lab_.Query_Lab);
         })
         && ok;
    return ok;
}

void TfrmRptFoot::closeWindow()
{
    // While closing_ is set, closeWindow returns at once and closeEvent lets events through
    // without posting again.
    if (closing_) return;
    closing_ = true;
    const bool saved = FormClose();
    closing_ = false;
    // The dialog ends as Accepted only when both posts succeeded; otherwise it stays open with the
    // typed text.
    if (saved) QDialog::done(QDialog::Accepted);
}

void TfrmRptFoot::closeEvent(QCloseEvent *event)
{
    // A close arriving while FormClose is already running goes straight to the base class.
    if (closing_) {
        QDialog::closeEvent(event);
        return;
    }
    closing_ = true;
    const bool saved = FormClose();
    closing_ = false;
    if (saved)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

void TfrmRptFoot::reject()
{
    // Escape therefore posts like the Close button and ends the dialog as Accepted, not Rejected.
    closeWindow();
}

void TfrmRptFoot::btnInsertClick()
{
    guarded([this] {
        ktuCheckActive(*qRptFoot_);
        // Focus then moves to the grid so the new row can be typed into at once.
        qRptFoot_->insert();
    });
    dbcgRptFoot->setFocus();
}

void TfrmRptFoot::btnSaveChangesClick()
{
    guarded([this] {
        // Posting only applies when a row is in insert or edit; otherwise the click does nothing.
        // Cancel Changes follows the same rule.
        if (qRptFoot_->active() && qRptFoot_->inWriteState()) qRptFoot_->post();
    });
}

void TfrmRptFoot::btnDeleteRowClick()
{
    guarded([this] {
        // The current library row is removed, and only when the dataset is open and has one.
        if (qRptFoot_->active() && !qRptFoot_->isEmpty()) qRptFoot_->remove();
    });
}

void TfrmRptFoot::btnCancelChangesClick()
{
    guarded([this] {
        if (qRptFoot_->active() && qRptFoot_->inWriteState()) qRptFoot_->cancel();
    });
}
