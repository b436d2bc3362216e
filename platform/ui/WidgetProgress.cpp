/*
 * Passes progress to a bar and a text callback, either of which may be absent. Each call then
 * processes pending events, even when neither is set.
 */
#include "platform/ui/WidgetProgress.h"

#include <QCoreApplication>
#include <QProgressBar>

#include <algorithm>

namespace ui {

WidgetProgress::WidgetProgress(QProgressBar *bar, std::function<void(const QString &)> onText)
    : bar_(bar), onText_(std::move(onText))
{
}

void WidgetProgress::setMaximum(int maximum)
{
    // A maximum of zero or below becomes 1, so the range is never empty: setMaximum(0) gives 0..1.
    if (bar_) bar_->setRange(0, std::max(maximum, 1));
    QCoreApplication::processEvents();
}

void WidgetProgress::setPosition(int position)
{
    if (bar_) bar_->setValue(position);
    QCoreApplication::processEvents();
}

void WidgetProgress::setText(const QString &line)
{
    if (onText_) onText_(line);
    QCoreApplication::processEvents();
}

}  // namespace ui
