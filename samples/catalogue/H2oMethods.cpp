/*
 * Builds a dialog around one data-bound grid over the data source it is given, plus a Close
 * button, and adds keyboard row editing through an event filter on the grid. Each dataset action
 * runs inside ktu::guarded, and a false result is taken as failure that stops the step. Every way
 * of closing ends in done, which first posts a pending edit. A non-spontaneous show checks that
 * the dataset is active and then hides the row key column.
 */
#include "samples/catalogue/H2oMethods.h"

#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

ui::Global<TFrmH2oMethods> FrmH2oMethods;

namespace {

// Null when the grid has no data source, so each handler returns before touching a dataset.
data::Dataset *datasetOf(const data::DbGrid *grid)
{
    return grid->dataSource() ? grid->dataSource()->dataset() : nullptr;
}

}  // namespace

TFrmH2oMethods::TFrmH2oMethods(data::DataSource *methods, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmH2oMethods"));
    setWindowTitle(QStringLiteral("Edit H2o Methods"));

    DBGrid1 = new data::DbGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    DBGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    DBGrid1->installEventFilter(this);
    BitBtn_Close = new QPushButton(QStringLiteral("&Close"), this);
    BitBtn_Close->setObjectName(QStringLiteral("BitBtn_Close"));
    // Not auto-default, so Enter inside the grid does not press Close.
    BitBtn_Close->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_Close);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(DBGrid1, 1);
    outer->addLayout(buttons);
    resize(900, 360);

    setDataSource(methods);
    connect(BitBtn_Close, &QPushButton::clicked, this, &TFrmH2oMethods::BitBtn_CloseClick);
}

TFrmH2oMethods::~TFrmH2oMethods()
{
    if (FrmH2oMethods.made() == this) FrmH2oMethods = nullptr;
}

void TFrmH2oMethods::setDataSource(data::DataSource *methods)
{
    DBGrid1->setDataSource(methods);
}

void TFrmH2oMethods::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, skip the setup.
    if (!event->spontaneous()) FormShow();
}

void TFrmH2oMethods::FormShow()
{
    data::Dataset *ds = datasetOf(DBGrid1);
    if (!ds) return;
    // Stops when the dataset can't be made active, leaving the key column visible.
    if (!ktu::guarded([ds] { ktuCheckActive(*ds); })) return;
    // The row key is the database's own.
    const int key = DBGrid1->columns().indexOf(QStringLiteral("H2oMethodRowID"));
    if (key >= 0) DBGrid1->columns().setVisible(key, false);
}

bool TFrmH2oMethods::postPending()
{
    data::Dataset *ds = datasetOf(DBGrid1);
    // Nothing to post counts as success and lets the dialog close.
    if (!ds || !ds->active() || !ds->inWriteState()) return true;
    return ktu::guarded([ds] { ds->post(); });
}

void TFrmH2oMethods::BitBtn_CloseClick()
{
    close();
}

void TFrmH2oMethods::done(int result)
{
    // A row the database refuses keeps the window open with the row as typed.
    if (!postPending()) return;
    QDialog::done(result);
}

void TFrmH2oMethods::appendRow()
{
    data::Dataset *ds = datasetOf(DBGrid1);
    if (!ds || !ds->active()) return;
    // Focus goes back to the grid only when the append succeeded, so typing lands in the new row.
    if (!ktu::guarded([ds] { ds->append(); })) return;
    DBGrid1->setFocus();
}

void TFrmH2oMethods::deleteRow()
{
    data::Dataset *ds = datasetOf(DBGrid1);
    // Deleting needs a current row; an empty or inactive dataset shows no prompt.
    if (!ds || !ds->active() || ds->isEmpty()) return;
    // Cancel is the default answer, so Enter on the prompt keeps the row.
    if (ui::seam().message(QStringLiteral("Delete record?"), ui::Seam::Icon::Question,
                           ui::Seam::Button::Ok | ui::Seam::Button::Cancel, {}, ui::Seam::Button::Cancel)
        != ui::Seam::Button::Ok)
        return;
    ktu::guarded([ds] { ds->remove(); });
}

bool TFrmH2oMethods::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        data::Dataset *ds = datasetOf(DBGrid1);
        // Computed on every key press; an empty dataset counts as the last row, and so does recNo
        // 5 of recordCount 5.
        const bool onLastRow = ds && ds->active() && (ds->isEmpty() || ds->recNo() == ds->recordCount());
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            appendRow();
            return true;
        }
        // A fresh insert that nothing has been typed into gets no second row; Down there falls
        // through to the grid.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && onLastRow
            && !(ds->state() == data::DsState::Insert && !ds->modified())) {
            appendRow();
            return true;
        }
        // Plain Delete is left to the grid; only Ctrl+Delete removes rows.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::ControlModifier) {
            deleteRow();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
