/*
 * Keeps Qt edit controls in step with the fields of a data source's dataset, in both directions.
 * Each bind records a Binding with the control's kind, its own read-only flag and its signal
 * connections, and filters the control's events. The source's signals drive showAll, which writes
 * field values into controls through show. Operator input goes through typed (marks the binding
 * dirty and enters edit state), chosen (sets the field at once) and commit (hands text to the
 * field on focus-out, Return or updateRecord). Two flags guard re-entry: updating_ while the
 * binder writes into a control, so its own writes are not taken as typing, and entering_ while the
 * binder calls edit(), so the signals this raises keep typed text.
 */
#include "platform/data/FieldBinder.h"
#include "platform/data/TextLimit.h"
#include "platform/ui/Seam.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <algorithm>
#include <stdexcept>

namespace data {

namespace {

// Sets a flag for a scope.
class FlagScope {
public:
    // Saves the flag's previous value and restores it on destruction, so nested scopes, or an
    // exception thrown out of edit(), leave the flag as it was rather than false.
    explicit FlagScope(bool &flag) : flag_(flag), was_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = was_; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;
private:
    bool &flag_;
    bool was_;
};

}  // namespace

FieldBinder::FieldBinder(QObject *parent) : QObject(parent) {}

FieldBinder::FieldBinder(DataSource *source, QObject *parent) : QObject(parent)
{
    setDataSource(source);
}

// Drops every connection to the previous source before linking the new one, so the binder never
// reacts to two sources. With a null source every control is shown empty and read-only, because
// fieldOf finds no field.
void FieldBinder::setDataSource(DataSource *source)
{
    for (const auto &c : sourceLinks_) disconnect(c);
    sourceLinks_.clear();
    source_ = source;
    if (source) {
        // showAll(false) skips dirty bindings, so a data change keeps text the operator has typed
        // and not yet handed over.
        sourceLinks_ << connect(source, &DataSource::dataChanged, this, [this] { showAll(false); });
        sourceLinks_ << connect(source, &DataSource::stateChanged, this, &FieldBinder::stateChanged);
        // Before the source writes the record, pending typed text is committed to the fields.
        sourceLinks_ << connect(source, &DataSource::updatingRecord, this, [this] { updateRecord(); });
        sourceLinks_ << connect(source, &DataSource::currentChanged, this, &FieldBinder::currentChanged);
        // Calculated and lookup fields may follow the changed one: all controls.
        sourceLinks_ << connect(source, &DataSource::fieldChanged, this, [this] { showAll(false); });
        // A new dataset drops any typed text, because it belonged to rows that are gone.
        sourceLinks_ << connect(source, &DataSource::datasetChanged, this, [this] { showAll(true); });
        sourceLinks_ << connect(source, &QObject::destroyed, this, [this] { showAll(true); });
        // Queued: the notice may come in the middle of another dataset operation.
        sourceLinks_ << connect(source, &DataSource::outdated, this, &FieldBinder::refreshShown, Qt::QueuedConnection);
    }
    // Shows every bound control from the new source and drops typed text.
    showAll(true);
}

Dataset *FieldBinder::dataset() const
{
    return source_ ? source_->dataset() : nullptr;
}

// Linear search by address. The pointer it returns points into bindings_, and any push_back or
// erase invalidates it. Callers therefore look the binding up again after a call that may add or
// remove bindings.
FieldBinder::Binding *FieldBinder::find(const QObject *control)
{
    for (auto &b : bindings_)
        if (b.control == control) return &b;
    return nullptr;
}

bool FieldBinder::isBound(const QWidget *control) const
{
    return std::any_of(bindings_.begin(), bindings_.end(), [control](const Binding &b) { return b.control == control; });
}

QString FieldBinder::fieldNameOf(const QWidget *control) const
{
    for (const auto &b : bindings_)
        if (b.control == control) return b.fieldName;
    return QString();
}

// Caches the field pointer in the binding and looks the name up again only when the dataset's
// fieldsVersion differs from the recorded one. A name that is not found yields null, which
// fieldReadOnly treats as read-only.
Field *FieldBinder::fieldOf(const Binding &b) const
{
    const Dataset *ds = dataset();
    if (!ds) return nullptr;
    if (b.fieldsVersion != ds->fieldsVersion()) {
        b.field = ds->findField(b.fieldName);
        b.fieldsVersion = ds->fieldsVersion();
    }
    return b.field;
}

// True if any of these holds: the binding's own flag, no field, a closed dataset, a read-only
// field, a field that is not data, or autoEdit off while the dataset is not in a write state.
// Because a missing field makes it true, a caller that gets false can use fieldOf's result without
// a null check.
bool FieldBinder::fieldReadOnly(const Binding &b) const
{
    const Field *f = fieldOf(b);
    return b.ownReadOnly || !f || !f->dataset().active() || f->readOnly || !f->isData()
           || (source_ && !source_->autoEdit() && !f->dataset().inWriteState());
}

// ---- binding ---------------------------------------------------------------------

void FieldBinder::bind(QWidget *control, const QString &fieldName)
{
    if (!control) throw std::invalid_argument("FieldBinder::bind: no control");
    // Rebinding keeps the control's connections and event filters and swaps only the field. The
    // cached field is marked stale, typed text is dropped, and the new field's value is shown.
    if (Binding *b = find(control)) {
        b->fieldName = fieldName;
        b->fieldsVersion = 0;
        b->dirty = false;
        show(*b);
        return;
    }
    Binding b;
    b.control = control;
    b.fieldName = fieldName;
    if (auto *le = qobject_cast<QLineEdit *>(control)) {
        b.kind = Kind::LineEdit;
        // The widget's read-only state at bind time becomes the binding's own flag. show later
        // overwrites the widget's setting with the combined rule, so this flag is the only record
        // of the original.
        b.ownReadOnly = le->isReadOnly();
        // textEdited fires only for operator edits and not for setText, so no updating_ check is
        // needed here. The memo and combo text signals also fire on the binder's own writes, so
        // they check updating_.
        b.links << connect(le, &QLineEdit::textEdited, this, [this, le] { typed(le); });
        b.links << connect(le, &QLineEdit::returnPressed, this, [this, le] { commit(le); });
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(control)) {
        b.kind = Kind::Memo;
        b.ownReadOnly = memo->isReadOnly();
        b.links << connect(memo, &QPlainTextEdit::textChanged, this, [this, memo] {
            if (!updating_) typed(memo);
        });
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        b.kind = Kind::CheckBox;
        // clicked fires only on user interaction, not on setChecked, so show's writes never reach
        // chosen.
        b.links << connect(check, &QCheckBox::clicked, this, [this, check] { chosen(check); });
    } else if (auto *combo = qobject_cast<QComboBox *>(control)) {
        b.kind = Kind::ComboBox;
        b.ownReadOnly = combo->lineEdit() && combo->lineEdit()->isReadOnly();
        b.links << connect(combo, &QComboBox::editTextChanged, this, [this, combo] {
            if (!updating_ && combo->isEditable()) typed(combo);
        });
        b.links << connect(combo, &QComboBox::activated, this, [this, combo] { chosen(combo); });
        // The combo's internal line edit holds the focus, so its focus-out is filtered too, and
        // eventFilter maps it back to the combo.
        if (combo->lineEdit()) combo->lineEdit()->installEventFilter(this);
    } else {
        throw std::invalid_argument("FieldBinder::bind: not a line edit, memo, check box or combo box");
    }
    // Removes the binding whose control is the destroyed object, together with any binding whose
    // control pointer has already gone null.
    b.links << connect(control, &QObject::destroyed, this, [this](QObject *gone) {
        std::erase_if(bindings_, [gone](const Binding &x) { return x.control == gone || x.control.isNull(); });
    });
    control->installEventFilter(this);
    // bindings_ is a vector, so this push may move every Binding and invalidate pointers that find
    // returned earlier.
    bindings_.push_back(std::move(b));
    show(bindings_.back());
}

// Undoes what bind set up: first the signal connections, then the event filters on the control and
// on a combo's line edit. If the control is already gone, only the connections are dropped.
void FieldBinder::disconnectBinding(Binding &b)
{
    for (const auto &c : b.links) disconnect(c);
    b.links.clear();
    if (!b.control) return;
    b.control->removeEventFilter(this);
    if (auto *combo = qobject_cast<QComboBox *>(b.control.data()); combo && combo->lineEdit())
        combo->lineEdit()->removeEventFilter(this);
}

// Removes only the first binding for the control. The control keeps whatever text and read-only
// state show last gave it.
void FieldBinder::unbind(QWidget *control)
{
    for (auto it = bindings_.begin(); it != bindings_.end(); ++it) {
        if (it->control == control) {
            disconnectBinding(*it);
            bindings_.erase(it);
            return;
        }
    }
}

// A control that is not bound is ignored.
void FieldBinder::setReadOnly(QWidget *control, bool on)
{
    if (Binding *b = find(control)) {
        b->ownReadOnly = on;
        show(*b);
    }
}

// ---- from the controls -----------------------------------------------------------

void FieldBinder::report(const std::exception &e)
{
    // A DbError shows its own message. Any other exception shows its what() text, decoded from the
    // local 8-bit encoding.
    const auto *dbError = dynamic_cast<const DbError *>(&e);
    ui::seam().message(dbError ? dbError->message() : QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
}

// The operator typed into a control: the dataset goes into edit state.
void FieldBinder::typed(QWidget *control)
{
    Binding *b = find(control);
    // Unbound controls and the binder's own writes are ignored.
    if (!b || updating_) return;
    Dataset *ds = dataset();
    // A read-only field rejects typing by showing its value again, which overwrites what was just
    // typed. Getting past this check also means a field, and so a dataset, exists.
    if (fieldReadOnly(*b)) {
        show(*b);
        return;
    }
    // dirty marks text that has not been handed over. If the dataset is already in a write state,
    // nothing more is needed.
    b->dirty = true;
    if (ds->inWriteState()) return;
    bool ok = false;
    // entering_ stays set while edit() runs. stateChanged and currentChanged pass !entering_ as
    // dropTyped, so the signals edit() raises keep this binding's dirty text.
    try {
        FlagScope entering(entering_);
        ds->edit();
        ok = true;
    } catch (const Abort &) {
    } catch (const std::exception &e) {
        report(e);
    }
    // If edit() failed, the binding is looked up again, since the failure path may have removed
    // the control. Its typed text is then replaced by the field's value.
    if (!ok && (b = find(control))) {
        b->dirty = false;
        show(*b);
    }
}

// A check box yields the strings True and False, the same words chosen writes into text fields.
QString FieldBinder::controlText(const Binding &b) const
{
    switch (b.kind) {
    case Kind::LineEdit: return static_cast<QLineEdit *>(b.control.data())->text();
    case Kind::Memo: return static_cast<QPlainTextEdit *>(b.control.data())->toPlainText();
    case Kind::ComboBox: return static_cast<QComboBox *>(b.control.data())->currentText();
    case Kind::CheckBox:
        return static_cast<QCheckBox *>(b.control.data())->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
    }
    return QString();
}

// Hands the typed text over to the field.
bool FieldBinder::commit(QWidget *control)
{
    Binding *b = find(control);
    // Returns true when there is nothing to hand over. dirty is cleared before the write, so a
    // refused text does not trigger another commit on the next focus-out.
    if (!b || !b->dirty) return true;
    b->dirty = false;
    bool ok = true;
    // If the field turned read-only after the typing, the text is dropped and the control just
    // shows the field's value.
    if (!fieldReadOnly(*b)) {
        Field *f = fieldOf(*b);
        const QString text = controlText(*b);
        try {
            // Text equal to the field's current string is not written back.
            if (text != f->asString()) {
                if (!f->dataset().inWriteState()) {
                    FlagScope entering(entering_);
                    f->dataset().edit();
                }
                f->setAsString(text);
            }
        } catch (const Abort &) {
            ok = false;
        } catch (const std::exception &e) {
            ok = false;
            report(e);
        }
    }
    // The control is shown again in every case. A refused text gives way to the field's value, and
    // an accepted one is replaced by the field's own string form.
    if ((b = find(control))) show(*b);
    return ok;
}

// A check box was toggled or an item picked from a list: the field takes it at once.
void FieldBinder::chosen(QWidget *control)
{
    Binding *b = find(control);
    if (!b) return;
    // An editable combo is treated as typing. The picked item becomes pending text that is handed
    // over when focus leaves.
    if (b->kind == Kind::ComboBox && static_cast<QComboBox *>(control)->isEditable()) {
        typed(control);  // handed over on leaving, like typed text
        return;
    }
    if (!fieldReadOnly(*b)) {
        Field *f = fieldOf(*b);
        try {
            if (b->kind == Kind::CheckBox) {
                const bool on = static_cast<QCheckBox *>(control)->isChecked();
                // A null field always takes the new state, so the first click on an empty field
                // writes even when asBoolean already matches.
                if (f->isNull() || f->asBoolean() != on) {
                    if (!f->dataset().inWriteState()) {
                        FlagScope entering(entering_);
                        f->dataset().edit();
                    }
                    const QString text = on ? QStringLiteral("True") : QStringLiteral("False");
                    // Text, memo and Boolean fields take the words True or False through
                    // setAsString. Every other type is given the bool through setValue.
                    if (f->type() == ColType::Text || f->type() == ColType::Memo || f->type() == ColType::Boolean)
                        f->setAsString(text);
                    else
                        f->setValue(on);
                }
            } else {
                const QString text = controlText(*b);
                if (text != f->asString()) {
                    if (!f->dataset().inWriteState()) {
                        FlagScope entering(entering_);
                        f->dataset().edit();
                    }
                    f->setAsString(text);
                }
            }
        } catch (const Abort &) {
        } catch (const std::exception &e) {
            report(e);
        }
    }
    // Looked up again because the write may have removed the binding. The control then shows the
    // field's value, whether or not the field took the choice.
    if ((b = find(control))) {
        b->dirty = false;
        show(*b);
    }
}

// Asks the source for one refresh if at least one bound control is visible. It does nothing while
// all controls are hidden or the source is gone.
void FieldBinder::refreshShown()
{
    if (!source_) return;
    for (const auto &b : bindings_) {
        if (b.control && b.control->isVisible()) {
            source_->refreshShown();
            return;
        }
    }
}

bool FieldBinder::eventFilter(QObject *watched, QEvent *event)
{
    // A bound control coming on screen triggers a refresh, so it does not show stale values.
    if (event->type() == QEvent::Show && find(watched)) refreshShown();
    if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        // Opening a list or switching windows is not leaving the control.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) {
            QObject *control = watched;
            // Focus leaving a combo's line edit is credited to the combo, whose binding owns the
            // text.
            if (!find(control) && qobject_cast<QComboBox *>(watched->parent())) control = watched->parent();
            if (Binding *b = find(control); b && b->dirty) commit(b->control);
        }
    }
    // Events are never consumed here: the base filter returns false, so the controls still receive
    // them.
    return QObject::eventFilter(watched, event);
}

// The dirty controls are collected first, because commit can remove bindings and so change
// bindings_ during the loop. QPointer skips controls destroyed in the meantime. Every pending
// control is committed even after a failure; writing commit first in the && keeps it from being
// skipped, and the result is false if any field refused.
bool FieldBinder::updateRecord()
{
    QList<QPointer<QWidget>> pending;
    for (const auto &b : bindings_)
        if (b.dirty) pending << b.control;
    bool ok = true;
    for (const auto &c : pending)
        if (c) ok = commit(c) && ok;
    return ok;
}

// ---- to the controls ---------------------------------------------------------------

void FieldBinder::show(Binding &b)
{
    // Reads the field into text, and into checked for check boxes. Both stay empty or false when
    // the field is missing, its dataset is closed, or reading throws.
    QWidget *w = b.control;
    if (!w) return;
    const Field *f = fieldOf(b);
    QString text;
    bool checked = false;
    if (f && f->dataset().active()) {
        try {
            text = f->asString();
            if (b.kind == Kind::CheckBox) checked = f->asBoolean();
        } catch (const std::exception &) {
            // A calculated or lookup field that cannot be worked out shows nothing.
        }
    }
    const bool ro = fieldReadOnly(b);
    // updating_ is set while writing, so the memo's textChanged and the combo's editTextChanged do
    // not count as typing.
    FlagScope updating(updating_);
    switch (b.kind) {
    case Kind::LineEdit: {
        auto *le = static_cast<QLineEdit *>(w);
        // Each property is set only when it differs, which avoids needless change signals.
        if (le->isReadOnly() != ro) le->setReadOnly(ro);
        limitToField(le, f, int(text.size()));
        if (le->text() != text) le->setText(text);
        break;
    }
    case Kind::Memo: {
        auto *memo = static_cast<QPlainTextEdit *>(w);
        if (memo->isReadOnly() != ro) memo->setReadOnly(ro);
        if (memo->toPlainText() != text) memo->setPlainText(text);
        break;
    }
    case Kind::CheckBox: {
        auto *check = static_cast<QCheckBox *>(w);
        // Check boxes are not made read-only here. chosen refuses changes to a read-only field and
        // shows its value again.
        if (check->isChecked() != checked) check->setChecked(checked);
        break;
    }
    case Kind::ComboBox: {
        auto *combo = static_cast<QComboBox *>(w);
        if (combo->isEditable()) {
            if (combo->lineEdit() && combo->lineEdit()->isReadOnly() != ro) combo->lineEdit()->setReadOnly(ro);
            if (combo->currentText() != text) combo->setEditText(text);
        } else {
            // A fixed list selects the item whose text equals the field's string. No match gives
            // -1, which clears the selection.
            const int i = combo->findText(text);
            if (combo->currentIndex() != i) combo->setCurrentIndex(i);
        }
        break;
    }
    }
}

// With dropTyped false, dirty controls keep their text and are skipped. With true, every binding
// is cleared and shown.
void FieldBinder::showAll(bool dropTyped)
{
    for (auto &b : bindings_) {
        if (dropTyped) b.dirty = false;
        if (!b.dirty) show(b);
    }
}

void FieldBinder::refresh()
{
    showAll(true);
}

void FieldBinder::stateChanged()
{
    const Dataset *ds = dataset();
    // Back in browse state (posted or cancelled), text not handed over is void.
    showAll(!entering_ && !(ds && ds->inWriteState()));
}

void FieldBinder::currentChanged()
{
    // Another row: text typed for the previous one is void (unless the binder
    // itself just made the row, entering edit on an empty dataset).
    showAll(!entering_);
}


}  // namespace data
