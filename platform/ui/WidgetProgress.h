#pragma once
// ui::Progress shown in a window's own progress bar and text: each change is
// painted at once and the window keeps answering (events are processed), so a
// window whose run goes through it must hold its buttons off until the end.
#include "platform/ui/Progress.h"

#include <functional>

class QProgressBar;

namespace ui {

class WidgetProgress : public Progress {
public:
    // bar may be null; onText receives every line (a label's setText, a memo's
    // appendPlainText), none: lines are dropped.
    explicit WidgetProgress(QProgressBar *bar, std::function<void(const QString &)> onText = {});

    void setMaximum(int maximum) override;
    void setPosition(int position) override;
    void setText(const QString &line) override;

private:
    QProgressBar *bar_;
    std::function<void(const QString &)> onText_;
};

}  // namespace ui
