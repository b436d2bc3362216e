#pragma once
// The seam of the program: real Qt dialogs, parented to the active window; the
// title is the caption or, when that is empty, the application's display name.
// Linking velmora_ui makes it the default seam (ui::setDefaultSeam).
#include "platform/ui/Seam.h"

namespace ui {

class QtSeam : public Seam {
protected:
    Button showMessage(const QString &text, Icon icon, int buttons, const QString &caption,
                       Button defaultButton) override;
    bool showInput(const QString &caption, const QString &prompt, QString &value) override;
    QString chooseFile(FileChoice choice, const QString &caption, const QString &dir,
                       const QString &filter) override;
    int showModal(QDialog &dialog) override;
    bool showModalWindow(QWidget &window) override;
    void setBusy(bool on) override;
};

}  // namespace ui
