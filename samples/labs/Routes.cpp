/*
 * Builds the routes dialog and drives it through TdmRoutes. It shows the list of route names and a
 * grid of the selected route's stops bound to DataSource_Route, with labels for the current stop's
 * customer and first address. Two text boxes are bound through FieldBinders to the route notes and
 * the stop's Special_Location. Showing the dialog refills the list and selects a route, each
 * change of list row reselects the route, and each change of current stop rereads the customer and
 * address rows and refreshes the labels. Handlers post both binders before anything moves rows or
 * closes the datasets, and wrap calls into TdmRoutes in ktu::guarded, whose false result some
 * handlers use to stop early.
 */
#include "samples/labs/Routes.h"
#include "core/WindowParts.h"

#include "core/GetDate.h"
#include "core/dmXUtilDG.h"
#include "core/ktUtil.h"
#include "platform/data/DbGrid.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"
#include "samples/customers/CustomerLookup.h"
#include "samples/customers/dmCust.h"
#include "samples/labs/RouteRules.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

ui::Global<TForm_Routes> Form_Routes;

namespace {

// A framed read-only label for a value of the stop's customer or address; the minimum width keeps
// it from shrinking when the text is empty.
QLabel *routesText(const char *name)
{
    auto *l = windowparts::named(new QLabel, name);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(220);
    return l;
}

// The grid's default columns as field, caption and width; used both to set up the grid and by
// ShowDG together with the saved widths in CWRoute.
QList<data::ColumnSpec> routesGridColumns()
{
    return {{QStringLiteral("Customer_code"), QStringLiteral("Customer_code"), 110},
            {QStringLiteral("Route_order"), QStringLiteral("Order"), 70}};
}

// Text of a field in the dataset's current row, empty when the dataset is closed, has no rows or
// lacks the field, so showStop can run before any route or stop exists.
QString routesField(const data::Dataset &ds, const char *name)
{
    if (!ds.active() || ds.isEmpty()) return {};
    const data::Field *f = ds.findField(QString::fromLatin1(name));
    return f ? f->asString() : QString();
}

}  // namespace

TForm_Routes::TForm_Routes(TdmRoutes &routes, QWidget *parent) : QDialog(parent), routes_(routes)
{
    setObjectName(QStringLiteral("Form_Routes"));
    setWindowTitle(QStringLiteral("Routes"));

    ListBox_routes = windowparts::named(new QListWidget, "ListBox_routes");
    ListBox_routes->setMaximumWidth(200);
    dbgRoute = windowparts::named(new data::DbGrid, "dbgRoute");
    dbgRoute->verticalHeader()->setDefaultSectionSize(20);
    dbgRoute->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    dbgRoute->setDataSource(routes_.DataSource_Route);
    dbgRoute->columns().set(routesGridColumns());
    dbgRoute->setMinimumWidth(240);
    dbgRoute->setDeleteQuestion(QStringLiteral("Remove this stop from the route?"));

    lblRouteName = windowparts::named(new QLabel, "lblRouteName");
    QFont big = lblRouteName->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 1.3);
    lblRouteName->setFont(big);
    DBTextWSName = routesText("DBTextWSName");
    DBTextLocation = routesText("DBTextLocation");
    lblAddName = routesText("lblAddName");
    lblAddStreet = routesText("lblAddStreet");
    lblAddCity = routesText("lblAddCity");
    BitBtn_CustomerLookup = windowparts::named(new QToolButton, "BitBtn_CustomerLookup");
    BitBtn_CustomerLookup->setText(QStringLiteral("Add &Stop..."));
    BitBtn_CustomerLookup->setToolTip(QStringLiteral("Add a customer to the route"));
    BitBtn_New = windowparts::named(new QPushButton(QStringLiteral("&New Route")), "BitBtn_New");
    BitBtn2 = windowparts::named(new QPushButton(QStringLiteral("&Print")), "BitBtn2");
    BitBtn_Close = windowparts::named(new QPushButton(QStringLiteral("&Close")), "BitBtn_Close");
    // With autoDefault off, none of these buttons becomes the dialog's default button, so Enter
    // typed in the grid or the notes does not press one.
    for (QPushButton *b : {BitBtn_New, BitBtn2, BitBtn_Close}) b->setAutoDefault(false);

    auto *top = new QGridLayout;
    top->addWidget(lblRouteName, 0, 0, 1, 4);
    top->addWidget(new QLabel(QStringLiteral("Water System")), 1, 0);
    top->addWidget(DBTextWSName, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("Location")), 2, 0);
    top->addWidget(DBTextLocation, 2, 1);
    top->addWidget(lblAddName, 1, 2);
    top->addWidget(lblAddStreet, 2, 2);
    top->addWidget(lblAddCity, 3, 2);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(2, 1);
    auto *topPanel = windowparts::named(new QFrame, "Panel1");
    topPanel->setFrameShape(QFrame::StyledPanel);
    topPanel->setLayout(top);

    PageControl1 = windowparts::named(new QTabWidget, "PageControl1");
    dbmRoute_notes = windowparts::named(new QPlainTextEdit, "dbmRoute_notes");
    auto *notesPage = windowparts::named(new QWidget, "TabSheetRouteNotes");
    (new QVBoxLayout(notesPage))->addWidget(dbmRoute_notes);
    auto *stopPage = windowparts::named(new QWidget, "TabSheetCustomerNotes");
    auto *stopLayout = new QVBoxLayout(stopPage);
    dbmSpecial_Location = windowparts::named(new QPlainTextEdit, "dbmSpecial_Location");
    lblHint = windowparts::named(new QLabel(QStringLiteral("Use Special Location to designate specific pickup locations.  If blank "
                                              "then the Location on the customer record will print.")),
                    "lblHint");
    lblHint->setWordWrap(true);
    stopLayout->addWidget(new QLabel(QStringLiteral("Special Location:")));
    stopLayout->addWidget(dbmSpecial_Location, 1);
    stopLayout->addWidget(lblHint);
    PageControl1->addTab(notesPage, QStringLiteral("Route Notes"));
    PageControl1->addTab(stopPage, QStringLiteral("Customer Notes"));

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn_CustomerLookup);
    buttons->addStretch(1);
    buttons->addWidget(BitBtn_New);
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn_Close);

    auto *middle = new QHBoxLayout;
    middle->addWidget(ListBox_routes);
    middle->addWidget(dbgRoute, 2);
    middle->addWidget(PageControl1, 3);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(topPanel);
    outer->addLayout(middle, 1);
    outer->addLayout(buttons);
    resize(1000, 560);

    // Each binder carries text between an edit and the current row of its data source;
    // updateRecord writes typed text back to that row.
    noteBinder_ = new data::FieldBinder(routes_.DataSource_RouteNote, this);
    noteBinder_->bind(dbmRoute_notes, QStringLiteral("Route_notes"));
    stopBinder_ = new data::FieldBinder(routes_.DataSource_Route, this);
    stopBinder_->bind(dbmSpecial_Location, QStringLiteral("Special_Location"));

    // Any change of current row, by mouse, keys or setCurrentRow, selects the route; FormShow
    // blocks this signal while refilling the list.
    connect(ListBox_routes, &QListWidget::currentRowChanged, this, [this] { ListBox_routesClick(); });
    connect(BitBtn_New, &QPushButton::clicked, this, &TForm_Routes::BitBtn_NewClick);
    connect(BitBtn_CustomerLookup, &QToolButton::clicked, this, &TForm_Routes::BitBtn_CustomerLookupClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm_Routes::BitBtn2Click);
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::close);
    // On a new current stop the customer and address rows are read again for it, then the labels
    // are refreshed whether or not that reading succeeded.
    connect(routes_.DataSource_Route, &data::DataSource::currentChanged, this, [this] {
        ktu::guarded([this] { routes_.ReadStopDetails(); });
        showStop();
    });
    connect(dbgRoute, &data::DbGrid::columnWidthChanged, this, [this](int column, int, int width) {
        if (dmXUtilDG) dmXUtilDG->DrawColDG(objectName(), *dbgRoute, column, width, CWRoute);
    });
}

TForm_Routes::~TForm_Routes()
{
}

void TForm_Routes::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only non-spontaneous show events, those from the program showing the dialog rather than the
    // window system re-exposing it, run FormShow, so restoring a minimized window does not refill
    // the list.
    if (!event->spontaneous()) FormShow();
}

void TForm_Routes::FormShow()
{
    if (dmXUtilDG) ktu::guarded([this] { dmXUtilDG->ShowDG(*dbgRoute, CWRoute, routesGridColumns()); });
    // The route selected before the refill is kept; if the setting no longer holds it, no row is
    // current and ListBox_routesClick selects no route.
    const QString was = selectedName();
    QStringList names;
    if (!ktu::guarded([&] { names = routes_.RouteNames(); })) return;
    {
        // Blocking signals stops clear, addItems and setCurrentRow from each selecting a route on
        // a half-filled list; the selection happens once afterwards. Names may repeat, and indexOf
        // picks the first, so with North, South, North the remembered North lands on row 0.
        const QSignalBlocker quiet(ListBox_routes);
        ListBox_routes->clear();
        ListBox_routes->addItems(names);
        const int at = int(names.indexOf(was));
        if (at >= 0) ListBox_routes->setCurrentRow(at);
    }
    ListBox_routesClick();
}

QString TForm_Routes::selectedName() const
{
    const QListWidgetItem *item = ListBox_routes->currentItem();
    // Gives the current item's text whether or not it is selected; no current item gives empty,
    // which SelectRoute takes as no route.
    return item && item->isSelected() ? item->text() : (item ? item->text() : QString());
}

void TForm_Routes::ListBox_routesClick()
{
    // Both binders post before the datasets move to another route, so typed notes and special
    // location stay with the route and stop they were typed for.
    stopBinder_->updateRecord();
    noteBinder_->updateRecord();
    const QString name = selectedName();
    ktu::guarded([this, &name] { routes_.SelectRoute(name); });
    // The heading shows the name even when SelectRoute failed.
    lblRouteName->setText(name);
    showStop();
}

void TForm_Routes::showStop()
{
    const data::Dataset &customer = *routes_.Query_Customer;
    const data::Dataset &address = *routes_.Query_Address;
    DBTextWSName->setText(routesField(customer, "WSName"));
    DBTextLocation->setText(routesField(customer, "Location"));
    lblAddName->setText(routesField(address, "Name"));
    lblAddStreet->setText(routesField(address, "add"));
    const QString city = routesField(address, "City_st");
    // Gives a line such as "Springfield, IL  62701", blank only when both City_st and St are
    // empty; an empty city with St "IL" gives ", IL  " followed by the zip.
    lblAddCity->setText(city.isEmpty() && routesField(address, "St").isEmpty()
                            ? QString()
                            : city + QStringLiteral(", ") + routesField(address, "St") + QStringLiteral("  ")
                                  + routesField(address, "Zip"));
}

void TForm_Routes::BitBtn_NewClick()
{
    QString name;
    // The name starts empty; inputQuery returns false after Cancel.
    if (!ui::seam().inputQuery(QStringLiteral("New Route Name"), QStringLiteral("Name"), name)) return;
    bool added = false;
    // AddRouteName trims and may refuse the name; the list gets the trimmed text to match what was
    // stored, and a refused name or a failure leaves the list unchanged.
    if (!ktu::guarded([&] { added = routes_.AddRouteName(name); }) || !added) return;
    ListBox_routes->addItem(name.trimmed());
}

void TForm_Routes::BitBtn_CustomerLookupClick()
{
    // Checked here so the lookup is not opened for nothing, although AddStop refuses without a
    // route too.
    if (routes_.SelectedRoute().isEmpty()) {
        ui::seam().message(QStringLiteral("Select a route first."));
        return;
    }
    QString code;
    // ChooseCustomer is used when set; otherwise the program's lookup runs modally and, after OK,
    // the code comes from the current row of dmCust's address source. Cancel or missing modules
    // leave the code empty.
    if (ChooseCustomer) {
        code = ChooseCustomer();
    } else if (Form_CustomerLookup && ui::seam().execModal(*Form_CustomerLookup) == QDialog::Accepted && dmCust) {
        const data::Dataset *chosen = dmCust->DataSource_Address->dataset();
        code = routesField(*chosen, "Customer_Code");
    }
    if (code.isEmpty()) return;
    // The special location typed for the current stop is posted before AddStop appends a row and
    // the current stop can move.
    stopBinder_->updateRecord();
    ktu::guarded([this, &code] { routes_.AddStop(code); });
    showStop();
}

void TForm_Routes::BitBtn2Click()
{
    // Posted first so the printed sheet carries the latest notes and special locations.
    stopBinder_->updateRecord();
    noteBinder_->updateRecord();
    if (!Form_GetDate) return;
    TForm_GetDate &dialog = *Form_GetDate;
    // Form_GetDate is shared, so its caption and PickupPrefix hook are put back after the dialog
    // closes.
    const QString caption = dialog.windowTitle();
    dialog.SetMode(QStringLiteral("Date&Lab"));
    dialog.setWindowTitle(QStringLiteral("Enter Pickup Date Prefix"));
    // The default prefix is the date's four year, two month and two day digits, eight characters.
    const auto prefixOf = [this](const QDate &date) {
        return PickupPrefix ? PickupPrefix(date) : date.toString(QStringLiteral("yyyyMMdd"));
    };
    // The box starts with the prefix of the date shown; leaving the date box writes it again.
    if (const auto shown = dialog.typedDate()) dialog.Edit_LabNo->setText(prefixOf(shown->date()));
    dialog.PickupPrefix = prefixOf;
    const int result = ui::seam().execModal(dialog);
    dialog.PickupPrefix = {};
    dialog.setWindowTitle(caption);
    if (result != QDialog::Accepted) return;
    // The lab number label is the typed prefix followed by " - ______", and the title uses the
    // date exactly as typed in the date box.
    const QString labNo = dialog.Edit_LabNo->text() + QStringLiteral(" - ______");
    const QString title = QStringLiteral("For Pickup on - ") + dialog.Edit_date->text();
    // When PrintSheet is not set, nothing is printed.
    if (PrintSheet) ktu::guarded([&] { PrintSheet(labNo, title); });
}

void TForm_Routes::FormClose()
{
    stopBinder_->updateRecord();
    noteBinder_->updateRecord();
    ktu::guarded([this] { routes_.CloseAll(); });
}

void TForm_Routes::done(int result)
{
    // Close, Escape and the window's close box all end in done, so the binders are posted and the
    // datasets closed however the dialog ends.
    FormClose();
    QDialog::done(result);
}
