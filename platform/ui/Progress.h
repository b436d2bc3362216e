#pragma once
// Progress of a long run, told by the rules that do the work to whatever shows
// it: a position out of a maximum and a line saying what is being done. No
// widgets: a window shows it in its own bar and labels (ui::WidgetProgress,
// platform/ui/WidgetProgress.h), a test records it.
//
//   void run(ui::Progress &progress) {
//       progress.setMaximum(rows);
//       for (int i = 0; i < rows; ++i) { ...; progress.setPosition(i + 1); }
//   }
#include <QString>

namespace ui {

class Progress {
public:
    virtual ~Progress() = default;

    virtual void setMaximum(int maximum) = 0;
    virtual void setPosition(int position) = 0;
    virtual void setText(const QString &line) = 0;
};

// Shows nothing: for runs that nobody watches.
class NoProgress : public Progress {
public:
    void setMaximum(int) override {}
    void setPosition(int) override {}
    void setText(const QString &) override {}
};

}  // namespace ui
