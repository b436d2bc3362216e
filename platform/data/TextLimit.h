#pragma once
// Editors of a text field take the field's width as their maximum length.
// Text pasted that would not fit is refused with a message naming the field,
// never cut (a line edit cuts pasted text at its maximum length by itself).
// A value already longer than the width (stored by other means) is shown
// whole: the field refuses it when it is handed over.
class QLineEdit;

namespace data {

class Field;

// Sets edit's maximum length from field (no limit for null, a memo or a
// text without width) and guards its paste, once per edit. Called before the
// edit is given a text of shownLength characters.
void limitToField(QLineEdit *edit, const Field *field, int shownLength = 0);

}  // namespace data
