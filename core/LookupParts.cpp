#include "core/LookupParts.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QToolButton>

namespace {
constexpr int kTabWidth = 18;
}

QGroupBox *lookupRadioGroup(const QString &title, const QStringList &items, int columns, QButtonGroup *&group,
                            QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 2, 6, 2);
    group = new QButtonGroup(box);
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], box);
        group->addButton(b, i);
        grid->addWidget(b, i / columns, i % columns);
    }
    group->button(0)->setChecked(true);
    return box;
}

LetterTabs::LetterTabs(int perRow, QWidget *parent) : QWidget(parent)
{
    auto *tabs = new QGridLayout(this);
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(0);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (int i = 0; i <= 26; ++i) {
        auto *tab = new QToolButton(this);
        tab->setText(i == 0 ? QStringLiteral("All") : QStringLiteral("&") + letter(i));
        tab->setObjectName(i == 0 ? QStringLiteral("tabAll") : QStringLiteral("tab") + letter(i));
        tab->setCheckable(true);
        tab->setAutoRaise(false);
        tab->setFocusPolicy(Qt::NoFocus);
        tab->setMinimumWidth(kTabWidth);
        tab->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(tab, i);
        tabs->addWidget(tab, i / perRow, i % perRow);
    }
    group_->button(0)->setChecked(true);
    connect(group_, &QButtonGroup::idClicked, this, &LetterTabs::clicked);
}

int LetterTabs::index() const
{
    return group_->checkedId();
}

void LetterTabs::setIndex(int index)
{
    if (QAbstractButton *b = group_->button(index)) b->setChecked(true);
}

QChar LetterTabs::letter(int index)
{
    return index >= 1 && index <= 26 ? QChar(u'A' + index - 1) : QChar();
}
