#pragma once
// Settings shown in controls: the window side of the settings module
// (core/dmXAppl.h), which has no widgets.
#include <QString>

class QComboBox;
class QListWidget;
class TdmXAppl;

// Replaces the combo box's items with the lines of a list setting, keeping
// its shown text; a missing setting is not created and leaves the items.
void ApplVarGetCombo(TdmXAppl &appl, const QString &name, QComboBox &comboBox);

// TdmXAppl::GetListItem over the list box's lines.
QString GetListItem(const QListWidget &listBox, const QString &name);
