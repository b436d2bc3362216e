#pragma once
// The texts a list-showing widget holds, in order.
#include <QComboBox>
#include <QListWidget>
#include <QStringList>

namespace testsupport {

inline QStringList itemsOf(const QComboBox &c)
{
    QStringList out;
    for (int i = 0; i < c.count(); ++i) out << c.itemText(i);
    return out;
}

inline QStringList itemsOf(const QListWidget &l)
{
    QStringList out;
    for (int i = 0; i < l.count(); ++i) out << l.item(i)->text();
    return out;
}

}  // namespace testsupport
