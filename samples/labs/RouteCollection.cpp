/*
 * Runs a route collection from the lab window and picks a stop's pickup location in a small
 * dialog. Select reads the chosen route's stops into the in-memory list qRouteList_, whose current
 * row is the run's current stop. Next checks the shared fields through TRouteRun::Check, keeps the
 * checked values in checked_ and starts the lab window's New. New's side of the run is the
 * TLabRoute overrides, which test, read and move that current row. prepareStop must run before
 * BuildLabFromRouteCollection, because it leaves the stop's location in location_.
 * BuildLabFromRouteCollection then applies checked_ and location_ to the new lab and records the
 * row in lastStop_ for Repeat.
 */
#include "samples/labs/RouteCollection.h"
#include "core/WindowParts.h"

#include "core/dmXUtilDG.h"
#include "core/ktUtil.h"
#include "platform/data/DataSource.h"
#include "platform/data/DbGrid.h"
#include "platform/ui/Seam.h"
#include "samples/labs/DataModule_Lab1.h"
#include "samples/labs/Lab1.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

// A dialog's destructor sets this back to null when it still points at that dialog.
TfrmRoutelocation *frmRoutelocation = nullptr;
ui::Global<TfrmRouteCollection> frmRouteCollection;

namespace {

// A width of zero or less leaves the edit's maximum width as it is.
QLineEdit *collectionEdit(const char *name, int width = 0)
{
    auto *e = windowparts::named(new QLineEdit, name);
    if (width > 0) e->setMaximumWidth(width);
    return e;
}

// The two fixed heights of Panel3. btnExpandClick tells the states apart only by comparing the
// height with kPanelCollapsed, so any height above 73 counts as expanded.
constexpr int kPanelCollapsed = 73;
constexpr int kPanelExpanded = 330;

// The stop grid's columns as field, caption and width. FormShow also passes this list to ShowDG.
QList<data::ColumnSpec> collectionColumns()
{
    return {{QStringLiteral("Route_order"), QStringLiteral("Order"), 60},
            {QStringLiteral("Customer_code"), QStringLiteral("Customer"), 110},
            {QStringLiteral("Special_Location"), QStringLiteral("Special Location"), 200}};
}

}  // namespace

// ---- the location dialog ----------------------------------------------------------------------------

TfrmRoutelocation::TfrmRoutelocation(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRoutelocation"));
    setWindowTitle(QStringLiteral("Select Route Location"));
    lbLocations = windowparts::named(new QListWidget, "lbLocations");
    lblKeys = windowparts::named(new QLabel(QStringLiteral("1 2 3 4 5 6 7 8 9")), "lblKeys");
    btnOK = windowparts::named(new QPushButton(QStringLiteral("&OK")), "btnOK");
    btnCancel = windowparts::named(new QPushButton(QStringLiteral("&Cancel")), "btnCancel");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblKeys);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(lbLocations, 1);
    outer->addLayout(buttons);
    resize(420, 260);
    // The dialog sees the keys before its controls.
    for (QWidget *w : std::initializer_list<QWidget *>{lbLocations, btnOK, btnCancel}) w->installEventFilter(this);
    // GetSpecialRouteLocation reads the chosen line from lbLocations' current row once execModal
    // returns Accepted, so OK accepts whatever row is current.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lbLocations, &QListWidget::itemDoubleClicked, this, [this] { lbLocationsDblClick(); });
}

TfrmRoutelocation::~TfrmRoutelocation()
{
    // Only the pointer's own dialog clears it, so a second dialog never resets another's pointer.
    if (frmRoutelocation == this) frmRoutelocation = nullptr;
}

void TfrmRoutelocation::FormKeyPress(QChar key)
{
    // Only the digits 1 to 9 count, and digit n picks line n. Example: '3' selects row index 2 and
    // accepts. With two lines, '3' is ignored and the dialog stays open.
    if (key < QLatin1Char('1') || key > QLatin1Char('9')) return;
    const int line = key.digitValue();
    if (line > lbLocations->count()) return;
    lbLocations->setCurrentRow(line - 1);
    accept();
}

void TfrmRoutelocation::lbLocationsDblClick()
{
    // A double-click with no current row does nothing, so the dialog cannot accept without a line.
    if (lbLocations->currentRow() >= 0) accept();
}

bool TfrmRoutelocation::eventFilter(QObject *watched, QEvent *event)
{
    // A digit typed while the list or a button has focus is handled here and consumed, so the
    // focused widget never acts on it itself. Every other event goes on unchanged.
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        if (text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9')) {
            FormKeyPress(text.at(0));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmRoutelocation::keyPressEvent(QKeyEvent *event)
{
    // This covers the same digits when the dialog itself has the focus and no filtered child
    // receives the key.
    const QString text = event->text();
    if (text.size() == 1 && text.at(0) >= QLatin1Char('1') && text.at(0) <= QLatin1Char('9')) {
        FormKeyPress(text.at(0));
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- the route collection --------------------------------------------------------------------------

TfrmRouteCollection::TfrmRouteCollection(TForm_Lab1 &labWindow, TDataModule_Lab1 &lab, TLabNew &labNew,
                                         TdmRoutes &routes, QWidget *parent)
    : QWidget(parent, Qt::Window), labWindow_(labWindow), lab_(lab), labNew_(labNew), routes_(routes)
{
    setObjectName(QStringLiteral("frmRouteCollection"));
    setWindowTitle(QStringLiteral("Route Collection"));

    // The stop fields are declared before the list opens, so the grid has its columns before any
    // route is read. The declaration later in ReadStops does nothing once they exist.
    qRouteList_ = new data::MemDataset(this);
    qRouteList_->setObjectName(QStringLiteral("qRouteList_"));
    TRouteRun::DeclareStopFields(*qRouteList_);
    qRouteList_->open();
    dsRouteList = new data::DataSource(qRouteList_, QStringLiteral("dsRouteList"), this);
    // One location dialog belongs to this window and is refilled for every stop.
    Routelocation = new TfrmRoutelocation(this);

    PageControl1 = windowparts::named(new QStackedWidget, "PageControl1");
    tsRoute = windowparts::named(new QWidget, "tsRoute");
    tsRouteSelect = windowparts::named(new QWidget, "tsRouteSelect");
    PageControl1->addWidget(tsRoute);
    PageControl1->addWidget(tsRouteSelect);

    // The route page: the route's name, its stops, the shared fields, the buttons.
    lbRoute = windowparts::named(new QLabel(QStringLiteral("Select Route")), "lbRoute");
    QFont big = lbRoute->font();
    big.setBold(true);
    // The route's name is shown 1.3 times the default size.
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lbRoute->setFont(big);
    dbgRouteClist = windowparts::named(new data::DbGrid, "dbgRouteClist");
    dbgRouteClist->setDataSource(dsRouteList);
    dbgRouteClist->setReadOnly(true);
    dbgRouteClist->columns().set(collectionColumns());
    dbgRouteClist->verticalHeader()->setDefaultSectionSize(20);
    dbgRouteClist->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    Panel3 = windowparts::named(new QFrame, "Panel3");
    Panel3->setFrameShape(QFrame::StyledPanel);
    btnSelectRoute = windowparts::named(new QPushButton(QStringLiteral("&Select Route")), "btnSelectRoute");
    btnRepeat = windowparts::named(new QPushButton(QStringLiteral("&Repeat")), "btnRepeat");
    btNext = windowparts::named(new QPushButton(QStringLiteral("&Next")), "btNext");
    btClose = windowparts::named(new QPushButton(QStringLiteral("&Close")), "btClose");
    btnExpand = windowparts::named(new QPushButton(QStringLiteral("Fields...")), "btnExpand");
    // None of the buttons is auto-default, so Return in one of the fields clicks nothing.
    for (QPushButton *b : {btnSelectRoute, btnRepeat, btNext, btClose, btnExpand}) b->setAutoDefault(false);
    edCollectedBy = collectionEdit("edCollectedBy", 160);
    edTime = collectionEdit("edTime", 100);
    edRecdby = collectionEdit("edRecdby", 80);
    edDateColl = collectionEdit("edDateColl", 100);
    edMonth = collectionEdit("edMonth", 160);
    edEnteredBy = collectionEdit("edEnteredBy", 80);
    edTestType = collectionEdit("edTestType", 40);
    edSampleType = collectionEdit("edSampleType", 40);
    ComboBox1Method = windowparts::named(new QComboBox, "ComboBox1Method");
    ComboBox1Method->setEditable(true);
    ComboBox1Method->setMinimumWidth(140);
    ComboBox1Method->setMaximumWidth(200);
    edSourceId = collectionEdit("edSourceId", 160);
    edSourceId->setText(QStringLiteral("DIST-A"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSelectRoute);
    buttons->addWidget(btnRepeat);
    buttons->addWidget(btNext);
    buttons->addStretch(1);
    buttons->addWidget(btnExpand);
    buttons->addWidget(btClose);
    // FormShow and btnExpandClick find this box by the name "FieldsBox", so the name must stay as
    // it is.
    auto *fieldsBox = windowparts::named(new QWidget, "FieldsBox");
    auto *form = new QFormLayout(fieldsBox);
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(3);
    form->addRow(QStringLiteral("Collected By"), edCollectedBy);
    form->addRow(QStringLiteral("Time Received"), edTime);
    form->addRow(QStringLiteral("Rec'd By"), edRecdby);
    form->addRow(QStringLiteral("Date Collected"), edDateColl);
    form->addRow(QStringLiteral("Month"), edMonth);
    form->addRow(QStringLiteral("Entered By"), edEnteredBy);
    form->addRow(QStringLiteral("Test Type"), edTestType);
    form->addRow(QStringLiteral("Sample Type"), edSampleType);
    form->addRow(QStringLiteral("Method"), ComboBox1Method);
    form->addRow(QStringLiteral("Source ID"), edSourceId);
    auto *panel = new QVBoxLayout(Panel3);
    panel->setContentsMargins(6, 6, 6, 6);
    panel->addLayout(buttons);
    panel->addWidget(fieldsBox);
    panel->addStretch(1);

    auto *routePage = new QVBoxLayout(tsRoute);
    routePage->setContentsMargins(0, 0, 0, 0);
    routePage->addWidget(lbRoute);
    routePage->addWidget(dbgRouteClist, 1);
    routePage->addWidget(Panel3);

    // The select page: the route names.
    lbRoutes = windowparts::named(new QListWidget, "lbRoutes");
    btnSRoute = windowparts::named(new QPushButton(QStringLiteral("Select")), "btnSRoute");
    btnSClose = windowparts::named(new QPushButton(QStringLiteral("&Close")), "btnSClose");
    auto *selectButtons = new QHBoxLayout;
    selectButtons->addStretch(1);
    selectButtons->addWidget(btnSRoute);
    selectButtons->addWidget(btnSClose);
    auto *selectPage = new QVBoxLayout(tsRouteSelect);
    selectPage->setContentsMargins(0, 0, 0, 0);
    selectPage->addWidget(new QLabel(QStringLiteral("Routes")));
    selectPage->addWidget(lbRoutes, 1);
    selectPage->addLayout(selectButtons);

    auto *outer = new QVBoxLayout(this);
    outer->addWidget(PageControl1);
    resize(440, 700);

    connect(btnSelectRoute, &QPushButton::clicked, this, &TfrmRouteCollection::btnSelectRouteClick);
    connect(btnSRoute, &QPushButton::clicked, this, &TfrmRouteCollection::btnSRouteClick);
    // A double-click on a route name does the same as Select.
    connect(lbRoutes, &QListWidget::itemDoubleClicked, this, [this] { btnSRouteClick(); });
    connect(btnExpand, &QPushButton::clicked, this, &TfrmRouteCollection::btnExpandClick);
    connect(btNext, &QPushButton::clicked, this, &TfrmRouteCollection::btNextClick);
    connect(btnRepeat, &QPushButton::clicked, this, &TfrmRouteCollection::btnRepeatClick);
    connect(btClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnSClose, &QPushButton::clicked, this, &QWidget::close);
    // Width changes made by the user are handed to dmXUtilDG together with CWRouteClist, but only
    // when that module exists.
    connect(dbgRouteClist, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgRouteClist, column, width, CWRouteClist);
    });
    // The window starts with the panel collapsed and the fields hidden. FormShow then expands
    // them.
    Panel3->setFixedHeight(kPanelCollapsed);
    fieldsBox->hide();
}

TfrmRouteCollection::~TfrmRouteCollection()
{
    // The window clears New's pointer to itself only when that pointer still names this window.
    if (labNew_.Route == this) labNew_.Route = nullptr;
}

void TfrmRouteCollection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // FormShow runs only for shows the program makes, not for spontaneous ones sent by the window
    // system.
    if (!event->spontaneous()) FormShow();
}

void TfrmRouteCollection::FormShow()
{
    if (dmXUtilDG) ktu::guarded([this] { dmXUtilDG->ShowDG(*dbgRouteClist, CWRouteClist, collectionColumns()); });
    QStringList names;
    ktu::guarded([&] { names = routes_.RouteNames(); });
    lbRoutes->clear();
    lbRoutes->addItems(names);
    PageControl1->setCurrentWidget(tsRoute);
    // The method typed so far survives the refill from the lab window's DBComboBoxMethod. Because
    // the combo box is editable, setCurrentText restores the text even when it is not among the
    // items.
    const QString method = ComboBox1Method->currentText();
    ComboBox1Method->clear();
    for (int i = 0; i < labWindow_.DBComboBoxMethod->count(); ++i)
        ComboBox1Method->addItem(labWindow_.DBComboBoxMethod->itemText(i));
    ComboBox1Method->setCurrentText(method);
    // The panel is first forced collapsed so that the toggle below always expands it. The height
    // is set to 73, so btnExpandClick sees it as closed, sets 330 and shows the fields.
    Panel3->setFixedHeight(kPanelCollapsed);
    Panel3->findChild<QWidget *>(QStringLiteral("FieldsBox"))->hide();
    btnExpandClick();
}

void TfrmRouteCollection::btnSelectRouteClick()
{
    PageControl1->setCurrentWidget(tsRouteSelect);
    lbRoutes->setFocus();
}

void TfrmRouteCollection::btnSRouteClick()
{
    const QListWidgetItem *item = lbRoutes->currentItem();
    // Without a current route name nothing changes.
    if (!item) return;
    const QString name = item->text();
    lbRoute->setText(name);
    PageControl1->setCurrentWidget(tsRoute);
    // A new route forgets the last stop, so Repeat steps back one row instead of jumping to a row
    // number from the previous route.
    lastStop_ = 0;
    ktu::guarded([this, &name] {
        if (!routes_.connection()) return;
        TRouteRun::ReadStops(*routes_.connection(), name, *qRouteList_);
    });
}

void TfrmRouteCollection::btnExpandClick()
{
    // Toggle: at 73 the panel opens to 330 and shows the fields. At any greater height it closes
    // back to 73 and hides them.
    const bool open = Panel3->height() > kPanelCollapsed;
    Panel3->setFixedHeight(open ? kPanelCollapsed : kPanelExpanded);
    Panel3->findChild<QWidget *>(QStringLiteral("FieldsBox"))->setVisible(!open);
}

QString TfrmRouteCollection::stopText(const char *field) const
{
    // A closed or empty list gives empty text, so stopText can be called on any row state.
    if (!qRouteList_->active() || qRouteList_->isEmpty()) return {};
    return (*qRouteList_)[QString::fromLatin1(field)].asString();
}

void TfrmRouteCollection::btNextClick()
{
    // The fields are collapsed first, so the grid is fully in view while New runs.
    if (Panel3->height() > kPanelCollapsed) btnExpandClick();
    TRouteFields fields{edCollectedBy->text(), edTime->text(),     edRecdby->text(),
                        edDateColl->text(),    edMonth->text(),    edEnteredBy->text(),
                        edTestType->text(),    edSampleType->text(), ComboBox1Method->currentText(),
                        edSourceId->text()};
    QString refused;
    if (!ktu::guarded([&] {
            if (routes_.connection()) refused = TRouteRun::Check(*routes_.connection(), fields);
        }))
        return;
    if (!refused.isEmpty()) {
        ui::seam().message(refused, ui::Seam::Icon::Warning);
        return;
    }
    // checked_ holds the values as Check left them. Check trims and upper-cases the type letters
    // and rewrites the date, so the lab receives those values rather than the raw text of the
    // edits.
    checked_ = fields;
    // Cleared here so that a stop for which prepareStop never runs does not take the previous
    // stop's location.
    location_.clear();
    BuildNewLab(stopText("Customer_code"));
}

void TfrmRouteCollection::BuildNewLab(const QString &)
{
    // Focus moves to the lab window's EditPo before its New runs.
    labWindow_.EditPo->setFocus();
    labWindow_.BitBtn_NewClick();
}

void TfrmRouteCollection::btnRepeatClick()
{
    if (!qRouteList_->active() || qRouteList_->isEmpty()) return;
    // The stop whose lab was made last, wherever the list stands now (also past its end).
    if (lastStop_ > 0) qRouteList_->setRecNo(lastStop_);
    else qRouteList_->prior();
    btNextClick();
}

// ---- New's side ------------------------------------------------------------------------------------

bool TfrmRouteCollection::atEnd()
{
    // The run is over when the list is closed, has no rows, or nextStop has moved past the last
    // row.
    return !qRouteList_->active() || qRouteList_->isEmpty() || qRouteList_->eof();
}

bool TfrmRouteCollection::isRoutePickup()
{
    const QString special = stopText("Special_Location");
    // The dialog's lines are refilled for the stop even when the stop turns out not to be a
    // pickup.
    Routelocation->lbLocations->clear();
    Routelocation->lbLocations->addItems(TRouteRun::Locations(special));
    if (!TRouteRun::IsPickup(special)) return false;
    ui::seam().message(TRouteRun::PickupMessage(stopText("Customer_code")));
    return true;
}

QString TfrmRouteCollection::stopCustomer()
{
    return stopText("Customer_code");
}

void TfrmRouteCollection::nextStop()
{
    qRouteList_->next();
}

void TfrmRouteCollection::endRun()
{
    // Closing runs closeEvent and so FormClose, which ends the route mode in the lab window. An
    // already hidden window is left as it is.
    if (isVisible()) close();
}

QString TfrmRouteCollection::GetSpecialRouteLocation()
{
    const QStringList lines = TRouteRun::Locations(stopText("Special_Location"));
    Routelocation->lbLocations->clear();
    Routelocation->lbLocations->addItems(lines);
    // No lines gives an empty location without any dialog. One line is taken as it is. With two or
    // more lines the dialog opens with the first line preselected, and Cancel gives an empty
    // location.
    if (lines.isEmpty()) return {};
    if (lines.size() == 1) return lines.first();
    Routelocation->lbLocations->setCurrentRow(0);
    if (ui::seam().execModal(*Routelocation) != QDialog::Accepted) return {};
    const QListWidgetItem *chosen = Routelocation->lbLocations->currentItem();
    return chosen ? chosen->text() : QString();
}

void TfrmRouteCollection::prepareStop()
{
    location_ = GetSpecialRouteLocation();
}

void TfrmRouteCollection::BuildLabFromRouteCollection()
{
    TRouteRun::Apply(lab_, labNew_, checked_, location_);
    // The row is recorded only after the lab has its fields, so Repeat returns to the stop whose
    // lab was actually built.
    lastStop_ = qRouteList_->recNo();
}

void TfrmRouteCollection::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

void TfrmRouteCollection::FormClose()
{
    // The route-run flag is cleared and the lab window's route button is hidden whenever this
    // window closes, by the button or by the window frame.
    labFromRouteCollection = false;
    labWindow_.bitbtn_Route->hide();
}
