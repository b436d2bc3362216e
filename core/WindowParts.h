#pragma once
// Small builders the windows share: every control carries its component name
// (tests and settings reach it by that name).
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QString>

namespace windowparts {

template <typename W>
W *named(W *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// A line editor about chars characters wide (0: as wide as the layout makes
// it); slack is the room for the frame and the cursor, in pixels.
inline QLineEdit *edit(const char *name, int chars, int slack)
{
    auto *e = named(new QLineEdit, name);
    if (chars > 0) e->setMaximumWidth(e->fontMetrics().horizontalAdvance(QLatin1Char('W')) * chars / 2 + slack);
    return e;
}

// A caption whose Alt shortcut moves to buddy.
inline QLabel *caption(const QString &text, QWidget *buddy)
{
    auto *l = new QLabel(text);
    l->setBuddy(buddy);
    return l;
}

// A push button that Return in the window does not press; icon: a theme
// icon's name, or nullptr.
inline QPushButton *button(const char *name, const QString &text, const char *icon)
{
    auto *b = named(new QPushButton(text), name);
    b->setAutoDefault(false);
    if (icon) b->setIcon(QIcon::fromTheme(QString::fromLatin1(icon)));
    return b;
}

inline QAction *menuItem(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

}  // namespace windowparts
