/*
 * Connects list settings to list widgets: the combo box takes its items from a list setting read
 * through TdmXAppl, and the list box passes its lines to TdmXAppl::GetListItem.
 */
#include "core/ApplControls.h"

#include "core/dmXAppl.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

void ApplVarGetCombo(TdmXAppl &appl, const QString &name, QComboBox &comboBox)
{
    const std::optional<QStringList> lines = appl.ApplVarFindList(name);
    if (!lines) return;
    // Only the choices change: the shown text stays, and no change reaches a bound field.
    const QSignalBlocker quiet(comboBox);
    const QString shown = comboBox.currentText();
    comboBox.clear();
    comboBox.addItems(*lines);
    // An editable box gets back the text it showed; otherwise the matching entry is chosen again,
    // or none (index -1) when the new lines lack it.
    if (comboBox.isEditable()) comboBox.setEditText(shown);
    else comboBox.setCurrentIndex(comboBox.findText(shown));
}

QString GetListItem(const QListWidget &listBox, const QString &name)
{
    QStringList lines;
    for (int i = 0; i < listBox.count(); ++i) lines << listBox.item(i)->text();
    return TdmXAppl::GetListItem(lines, name);
}
