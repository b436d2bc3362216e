#pragma once
// Binds edit controls to fields of a data source's dataset: line edits, memos
// (QPlainTextEdit), check boxes and combo boxes (editable or not). A control
// shows the current row's value of its field (Field::asString); typing puts
// the dataset into edit state; leaving the control (or Return in a line edit)
// hands the text to the field with Field::setAsString. A text the field
// refuses is reported through the user seam and the control shows the field's
// value again. Check boxes and lists that cannot be typed into set the field
// as soon as the operator changes them.
//
// A control is read-only while its field is read-only (or calculated, or a
// lookup), the dataset is closed or missing, the source's autoEdit is off and
// the dataset is not being edited, or it was read-only when bound (setReadOnly
// changes that).
//
// Controls on screen show what other desks saved: a stale dataset (Dataset.h)
// is refreshed when a bound control is shown and when a notice arrives while
// one is visible, never while it is being edited.
#include "platform/data/DataSource.h"

#include <QObject>
#include <QPointer>
#include <vector>

class QWidget;

namespace data {

class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(QObject *parent = nullptr);
    explicit FieldBinder(DataSource *source, QObject *parent = nullptr);

    void setDataSource(DataSource *source);
    DataSource *dataSource() const { return source_; }

    // control: QLineEdit, QPlainTextEdit, QCheckBox or QComboBox (anything else
    // throws std::invalid_argument). Binding a bound control again changes its field.
    void bind(QWidget *control, const QString &fieldName);
    void unbind(QWidget *control);
    bool isBound(const QWidget *control) const;
    QString fieldNameOf(const QWidget *control) const;

    // The control's own read-only flag, combined with the field's.
    void setReadOnly(QWidget *control, bool on);

    // Hands the text of every control typed into and not yet left to its
    // field, as leaving it would; false when a field refused its text.
    bool updateRecord();
    // Shows the fields' values in every control, dropping text not handed over.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { LineEdit, Memo, CheckBox, ComboBox };
    struct Binding {
        QPointer<QWidget> control;
        QString fieldName;
        Kind kind = Kind::LineEdit;
        bool ownReadOnly = false;
        bool dirty = false;  // typed into, not handed over
        QList<QMetaObject::Connection> links;
        // The field found for the name among the fields of this version (Dataset::fieldsVersion).
        mutable Field *field = nullptr;
        mutable quint64 fieldsVersion = 0;
    };

    QPointer<DataSource> source_;
    QList<QMetaObject::Connection> sourceLinks_;
    std::vector<Binding> bindings_;
    bool updating_ = false;  // the binder itself writes into a control
    bool entering_ = false;  // the binder itself puts the dataset into edit state

    Binding *find(const QObject *control);
    Dataset *dataset() const;
    Field *fieldOf(const Binding &b) const;
    bool fieldReadOnly(const Binding &b) const;
    void typed(QWidget *control);
    bool commit(QWidget *control);
    void chosen(QWidget *control);  // check box toggled, fixed list picked
    QString controlText(const Binding &b) const;
    void show(Binding &b);
    void showAll(bool dropTyped);
    void stateChanged();
    void currentChanged();
    void disconnectBinding(Binding &b);
    void refreshShown();
    static void report(const std::exception &e);
};

}  // namespace data
