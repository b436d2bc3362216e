#pragma once
// A column of a dataset: typed access to the current row's value in the
// program's text formats (dates MM/dd/yyyy, money 0.00, Boolean True/False,
// hundredths in their shortest form: 10, 10.5, 10.01).
#include "platform/data/Db.h"
#include "platform/data/Hundredths.h"
#include "platform/data/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace data {

class Dataset;

enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    Field(Dataset *ds, int index, const QString &name, ColType type, int size, FieldKind kind);

    Dataset &dataset() const { return *ds_; }
    int index() const { return index_; }
    QString name() const { return name_; }
    ColType type() const { return type_; }
    int size() const { return size_; }
    FieldKind kind() const { return kind_; }
    bool isData() const { return kind_ == FieldKind::Data; }

    // Declared behaviour.
    bool readOnly = false;
    bool required = false;
    bool truncate = false;   // cut text to size instead of refusing it
    bool visible = true;
    QString displayLabel;    // grid title; empty: the name
    int displayWidth = 0;    // characters; 0: derived from size
    QString displayFormat;   // money/number pattern ("#,###.00") or legacy date codes
    QString label() const { return displayLabel.isEmpty() ? name_ : displayLabel; }
    // The name messages give: the title, else the column's schema spelling, else the name.
    QString messageName() const { return !displayLabel.isEmpty() ? displayLabel : !spelling_.isEmpty() ? spelling_ : name_; }

    // Value of the current row (or of the row being calculated).
    QVariant value() const;
    void setValue(const QVariant &v);
    QVariant oldValue() const;  // value when the row was last read or posted
    bool isNull() const;
    void clear() { setValue(QVariant()); }

    QString asString() const;             // program format, empty for null
    void setAsString(const QString &text); // through onSetText when set
    void storeText(const QString &text);   // the plain text setter (blank non-text: null)
    QString displayText() const;           // with displayFormat
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDate asDate() const;
    QDateTime asDateTime() const;
    Money asMoney() const;
    Hundredths asHundredths() const;  // other numbers rounded to the nearest hundredth

    // Converts a value to this field's type; throws DbError (Conversion/TooLong).
    QVariant normalize(const QVariant &v) const;
    // Converts a value as the database driver gave it (raw money, ISO text dates).
    QVariant fromDb(const QVariant &v) const;
    QVariant fromDb(QVariant &&v) const;  // the same; a value kept as read is moved, not copied
    void fromDbInto(QVariant &out, QVariant &&v) const;  // the same into out; a value kept as read is swapped in
    // Formats a stored value of this field's type as program text.
    QString format(const QVariant &v, bool display) const;

    // Events.
    std::function<void(Field &)> onChange;
    std::function<void(Field &, const QString &)> onSetText;

    // Lookup role: value = lookupDataset.lookup(lookupKeyFields, keyFields' values, lookupResultField).
    QString keyFields;
    Dataset *lookupDataset = nullptr;
    QString lookupKeyFields;
    QString lookupResultField;

private:
    friend class Dataset;
    Dataset *ds_;
    int index_;
    QString name_;
    QString spelling_;  // the column's schema spelling (messages)
    ColType type_;
    int size_;
    FieldKind kind_;
};

// Equal stored values; null equals only null.
bool sameValue(const QVariant &a, const QVariant &b);

// Boolean text as the program reads it, in fields and in settings alike:
// "True", "T", "Yes", "Y" and "False", "F", "No", "N" in any case, or a number
// (non-zero is true: the settings window writes "-1" and "0"); nothing for any
// other text.
std::optional<bool> parseBoolean(const QString &text);
// parseBoolean, other text counting as false.
bool textIsTrue(const QString &text);

}  // namespace data
