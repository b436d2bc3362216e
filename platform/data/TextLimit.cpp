/*
 * Caps a line edit's length at a text field's width and refuses pastes that would exceed it, where
 * the edit would otherwise cut them short. limitToField finds the edit's PasteGuard child or
 * creates one, then sets the guard's width and field name on every call, so a reused edit follows
 * the latest field. The guard filters Ctrl+V and Shift+Insert keys and the Paste entry of the
 * context menu, checking the clipboard text with fits().
 */
#include "platform/data/TextLimit.h"
#include "platform/data/Field.h"
#include "platform/ui/Seam.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>
#include <memory>

namespace data {

namespace {

constexpr int kNoLimit = 32767;  // QLineEdit's own default

// Being a QObject child of the edit, the guard is deleted with it; a width of 0 turns its
// filtering off without removing it.
class PasteGuard : public QObject {
public:
    explicit PasteGuard(QLineEdit *edit) : QObject(edit), edit_(edit) { edit->installEventFilter(this); }

    QString fieldName;
    int width = 0;  // 0: no limit

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Events of other objects, an unlimited field or a read-only edit pass through untouched.
        if (watched != edit_ || width <= 0 || edit_->isReadOnly()) return false;
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const bool paste = key->matches(QKeySequence::Paste)
                               || (key->key() == Qt::Key_Insert && key->modifiers() == Qt::ShiftModifier);
            // Returning true swallows the key, so a paste that does not fit never reaches the
            // edit; any other key goes on.
            return paste && !fits();
        }
        if (event->type() == QEvent::ContextMenu) {
            // The edit's own menu, its Paste checked first.
            std::unique_ptr<QMenu> menu(edit_->createStandardContextMenu());
            for (QAction *a : menu->actions()) {
                if (a->objectName() != QLatin1String("edit-paste")) continue;
                // Dropping the action's own connection and reconnecting it routes the menu's Paste
                // through fits() as well.
                disconnect(a, &QAction::triggered, nullptr, nullptr);
                connect(a, &QAction::triggered, edit_, [this] {
                    if (fits()) edit_->paste();
                });
            }
            // The filter runs the menu itself and consumes the event, so the edit does not open a
            // second menu of its own.
            menu->exec(static_cast<QContextMenuEvent *>(event)->globalPos());
            return true;
        }
        return false;
    }

private:
    QLineEdit *edit_;

    // True when the clipboard's text fits in place of the selection; else says so.
    bool fits() const
    {
        QString pasted = QApplication::clipboard()->text();
        // Counted as a single line: "a\r\nb" becomes "a b", three characters.
        pasted.remove(QLatin1Char('\r'));
        pasted.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // The selection is replaced, so it is subtracted; e.g. 8 characters with 3 selected plus 5
        // pasted gives 10, refused at width 9.
        const qsizetype length = edit_->text().size() - edit_->selectedText().size() + pasted.size();
        if (length <= width) return true;
        ui::seam().message(QStringLiteral("The value for field '%1' is longer than %2 characters").arg(fieldName).arg(width),
                           ui::Seam::Icon::Error);
        return false;
    }
};

}  // namespace

void limitToField(QLineEdit *edit, const Field *field, int shownLength)
{
    if (!edit) return;
    // Only a Text field with a positive size yields a width; a null field, another type or size 0
    // gives 0.
    const int width = field && field->type() == ColType::Text && field->size() > 0 ? field->size() : 0;
    PasteGuard *guard = nullptr;
    for (QObject *child : edit->children())
        if ((guard = dynamic_cast<PasteGuard *>(child))) break;
    // An existing guard is reused so repeat calls never stack filters; it is only created when a
    // limit is needed, and a later unlimited field sets its width back to 0.
    if (!guard && width > 0) guard = new PasteGuard(edit);
    if (guard) {
        guard->width = width;
        guard->fieldName = field ? field->messageName() : QString();
    }
    // Never below the text shown: a longer stored value is shown whole.
    const int limit = width > 0 ? std::max(width, shownLength) : kNoLimit;
    // E.g. width 10 with a shown value of 14 characters gives 14, so setting that value does not
    // cut it; width 0 gives kNoLimit.
    if (edit->maxLength() != limit) edit->setMaxLength(limit);
}

}  // namespace data
