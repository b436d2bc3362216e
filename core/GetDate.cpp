/*
 * Implements the date dialog and the DateQuestion that answers through it. SetMode sets the
 * caption and the lab-number box, then seeds the bound GetDate field with the working date or the
 * clock. Showing the dialog focuses the date box. Return or OK runs BitBtn_okClick, which
 * completes the typed text, checks the date and the lab number, writes the date to the field and
 * accepts. DateDialogQuestion::ask drives this sequence modally and builds its answer from the
 * date box's text.
 */
#include "core/GetDate.h"

#include "core/UnitSys.h"
#include "core/dmMain.h"
#include "core/WorkingDate.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/data/FieldBinder.h"
#include "platform/ui/Seam.h"

#include <QApplication>
#include <QShowEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TForm_GetDate *Form_GetDate = nullptr;

TForm_GetDate::TForm_GetDate(TdmxMain *module, QWidget *parent) : QDialog(parent), module_(module)
{
    setObjectName(QStringLiteral("Form_GetDate"));
    setWindowTitle(QStringLiteral("Assign Date"));

    Label_date = new QLabel(QStringLiteral("&Date:"), this);
    Label_date->setObjectName(QStringLiteral("Label_date"));
    Edit_date = new QLineEdit(this);
    Edit_date->setObjectName(QStringLiteral("Edit_date"));
    Label_date->setBuddy(Edit_date);
    Label_Labno = new QLabel(QStringLiteral("&Lab Sequence Number:"), this);
    Label_Labno->setObjectName(QStringLiteral("Label_Labno"));
    Edit_LabNo = new QLineEdit(this);
    Edit_LabNo->setObjectName(QStringLiteral("Edit_LabNo"));
    Label_Labno->setBuddy(Edit_LabNo);
    BitBtn_ok = new QPushButton(QStringLiteral("OK"), this);
    BitBtn_ok->setObjectName(QStringLiteral("BitBtn_ok"));
    BitBtn_ok->setDefault(true);
    BitBtn_ok->setAutoDefault(true);
    // A click leaves the date box where it is: OK itself completes and checks
    // it, with its own messages, before the date is handed over.
    BitBtn_ok->setFocusPolicy(Qt::TabFocus);

    auto *grid = new QGridLayout;
    grid->addWidget(Label_date, 0, 0);
    grid->addWidget(Edit_date, 0, 1);
    grid->addWidget(Label_Labno, 1, 0);
    grid->addWidget(Edit_LabNo, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn_ok);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    setSizeGripEnabled(false);
    // With SetFixedSize the dialog follows the layout's size hint, so hiding the lab-number row
    // makes the dialog shorter.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    binder_ = new data::FieldBinder(this);
    // Without a data module the dialog still works, but nothing is bound and the field steps in
    // SetMode and OK are skipped.
    if (module_) {
        // Typed dates with two-digit years reach the field as dates.
        module_->mGetDate_GetDate->onSetText = &TfrmUnitSys::TypedDateText;
        binder_->setDataSource(module_->dsGetDate_);
        binder_->bind(Edit_date, QStringLiteral("GetDate"));
    }
    // The filter catches Return and loss of focus on the date box; see eventFilter.
    Edit_date->installEventFilter(this);
    connect(BitBtn_ok, &QPushButton::clicked, this, &TForm_GetDate::BitBtn_okClick);
}

TForm_GetDate::~TForm_GetDate()
{
    if (Form_GetDate == this) Form_GetDate = nullptr;
}

TfrmUnitSys &TForm_GetDate::unitSys()
{
    // Uses the program's frmUnitSys when there is one; otherwise it makes one private instance on
    // first use and keeps it for as long as the dialog lives.
    if (frmUnitSys) return *frmUnitSys;
    if (!ownUnitSys_) ownUnitSys_ = std::make_unique<TfrmUnitSys>();
    return *ownUnitSys_;
}

QDate TForm_GetDate::today() const
{
    return TfrmUnitSys::Today();
}

bool TForm_GetDate::routesWindowShowing()
{
    // The routes window is found by object name among the visible top-level windows, so no type
    // from that window is needed here.
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) {
        return w->objectName() == QLatin1String("Form_Routes") && w->isVisible();
    });
}

std::optional<QDateTime> TForm_GetDate::typedDate() const
{
    // today() gives the parser the day it reads the typed text against.
    return data::parseTypedDateTime(Edit_date->text(), today());
}

void TForm_GetDate::SetMode(const QString &mode)
{
    // The mode is compared in upper case, so "Date&Lab" and "DATE&LAB" select the same branch.
    const QString m = mode.toUpper();
    if (m == QLatin1String("DATE")) {
        setWindowTitle(QStringLiteral("System Working Date"));
        Edit_LabNo->hide();
        Label_Labno->hide();
    } else if (m == QLatin1String("DATE&LAB")) {
        setWindowTitle(QStringLiteral("Date Received"));
        Edit_LabNo->show();
        Label_Labno->show();
    }
    if (!module_) return;
    ktuCheckEdit(*module_->mGetDate_);
    // The field gets WorkingDate when it is valid, otherwise the clock's value; only the date part
    // is kept.
    const QDateTime start = WorkingDate.isValid() ? WorkingDate : unitSys().clock();
    module_->mGetDate_GetDate->setValue(start.date());
    binder_->refresh();  // text typed at an earlier showing is void
}

void TForm_GetDate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only non-spontaneous show events run FormShow: those the program causes, not those sent by
    // the window system.
    if (!event->spontaneous()) FormShow();
}

void TForm_GetDate::FormShow()
{
    if (module_) ktuCheckEdit(*module_->mGetDate_);
    Edit_date->setFocus();
}

bool TForm_GetDate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Edit_date && event->type() == QEvent::KeyPress) {
        // Return confirms: OK completes and checks the date before it is handed over.
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            BitBtn_okClick();
            // Returning true keeps the key from the line edit, and with it from the dialog's
            // default-button handling, which would otherwise run OK a second time.
            return true;
        }
    }
    if (watched == Edit_date && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Focus lost to a popup or to another window does not count as leaving the box, so the lab
        // number is not rewritten then.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) Edit_dateExit();
    }
    return QDialog::eventFilter(watched, event);
}

void TForm_GetDate::Edit_dateExit()
{
    // Writes only while the routes window is showing; a date that cannot be read leaves the
    // lab-number box untouched, and with no PickupPrefix the day becomes its year, month and day
    // digits.
    if (!routesWindowShowing()) return;
    if (const auto d = typedDate())
        Edit_LabNo->setText(PickupPrefix ? PickupPrefix(d->date()) : data::formatLegacy(QStringLiteral("yyyymmdd"), *d));
}

void TForm_GetDate::BitBtn_okClick()
{
    // The typed text is completed first, as leaving the box would do, so the checks below see the
    // finished date.
    unitSys().DateExit(Edit_date, QDateTime());
    if (Edit_date->text().isEmpty()) {
        Edit_date->setFocus();
        ui::seam().message(QStringLiteral("You must fill in a date"));
    }
    const std::optional<QDateTime> d = typedDate();
    // An unreadable date keeps the dialog open with focus back in the date box.
    if (!d) {
        Edit_date->setFocus();
        ui::seam().message(QStringLiteral("You must enter a valid date"), ui::Seam::Icon::Error,
                           int(ui::Seam::Button::Ok));
        return;
    }
    // isHidden reflects what SetMode did, so a lab number is demanded only in Date&Lab mode.
    if (!Edit_LabNo->isHidden() && Edit_LabNo->text().isEmpty()) {
        Edit_LabNo->setFocus();
        ui::seam().message(QStringLiteral("You must fill in a Lab Sequence Number"));
        return;
    }
    if (module_) {
        // The binder first pushes the box's text to the field; the parsed date then overwrites the
        // field only when the field is null or holds another day, so an unchanged field is not
        // edited again.
        binder_->updateRecord();
        data::Field &f = *module_->mGetDate_GetDate;
        if (f.isNull() || f.asDate() != d->date()) {
            ktuCheckEdit(*module_->mGetDate_);
            f.setValue(d->date());
        }
    }
    // Accept is what execModal reports as Accepted to ask().
    accept();
}

DateDialogQuestion::~DateDialogQuestion()
{
    // The global is cleared only when it still points at this object, so a question set there
    // later is not lost.
    if (dateQuestion == this) dateQuestion = nullptr;
}

std::optional<DateQuestion::Answer> DateDialogQuestion::ask(Mode mode)
{
    const bool withLab = mode == Mode::DateAndLab;
    dialog_.SetMode(withLab ? QStringLiteral("Date&Lab") : QStringLiteral("Date"));
    // Closing the dialog any way other than OK gives no answer.
    if (ui::seam().execModal(dialog_) != QDialog::Accepted) return std::nullopt;
    const std::optional<QDateTime> typed = dialog_.typedDate();
    if (!typed || !typed->isValid()) return std::nullopt;
    // The time is dropped to midnight; in Date mode labNo stays empty even if the hidden box still
    // holds text.
    return Answer{QDateTime(typed->date(), QTime(0, 0)), withLab ? dialog_.Edit_LabNo->text() : QString()};
}
