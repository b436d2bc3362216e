#pragma once
// Parts the lookup windows share: a box of radio buttons and the row of
// letter tabs ("All", then "&A" to "&Z") with the bytewise letter range the
// tabs narrow a list to.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QGroupBox;

// A titled box of radio buttons in the given number of columns, the first
// one checked; group receives the buttons, numbered from 0.
QGroupBox *lookupRadioGroup(const QString &title, const QStringList &items, int columns, QButtonGroup *&group,
                            QWidget *parent);

// Tabs 0 "All" and 1 to 26 the letters A to Z (object names "tabAll",
// "tabA" ...), perRow to a row; one is checked at a time, "All" at first.
class LetterTabs : public QWidget {
    Q_OBJECT
public:
    explicit LetterTabs(int perRow, QWidget *parent = nullptr);
    QButtonGroup *group() const { return group_; }
    int index() const;
    void setIndex(int index);  // checks the tab; emits nothing
    // The letter of a tab from 1 to 26; a null character for "All".
    static QChar letter(int index);

signals:
    void clicked(int index);

private:
    QButtonGroup *group_;
};

// The letter range of a tab, compared bytewise whatever the database's
// collation: a value from the letter followed by a blank up to below the
// letter followed by "~".
class LetterRange {
public:
    explicit LetterRange(QChar letter)
        : low_((QString(letter) + QLatin1Char(' ')).toUtf8()), high_((QString(letter) + QLatin1Char('~')).toUtf8())
    {
    }
    bool contains(const QString &value) const
    {
        const QByteArray v = value.toUtf8();
        return v >= low_ && v < high_;
    }

private:
    QByteArray low_, high_;
};
