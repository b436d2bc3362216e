#include "platform/ui/Seam.h"

#include <QDebug>

namespace ui {

namespace {

// The seam of a program without windows: messages go to the log, every
// question gets its default answer, every choice is cancelled.
class UnattendedSeam : public Seam {
protected:
    Button showMessage(const QString &text, Icon, int, const QString &, Button defaultButton) override
    {
        qWarning().noquote() << text;
        return defaultButton;
    }
    bool showInput(const QString &, const QString &, QString &) override { return false; }
    QString chooseFile(FileChoice, const QString &, const QString &, const QString &) override { return {}; }
    int showModal(QDialog &) override { return 0; }  // QDialog::Rejected
    bool showModalWindow(QWidget &) override { return false; }
    void setBusy(bool) override {}
};

Seam *installed = nullptr;
Seam *fallback = nullptr;

Seam &unattended()
{
    static UnattendedSeam instance;
    return instance;
}

}  // namespace

Seam::~Seam() = default;

Seam &seam()
{
    if (installed) return *installed;
    return fallback ? *fallback : unattended();
}

void setSeam(Seam *s)
{
    installed = s;
}

void setDefaultSeam(Seam *s)
{
    fallback = s;
}

BusyCursor::BusyCursor() : seam_(seam())
{
    seam_.busy(true);
}

BusyCursor::~BusyCursor()
{
    seam_.busy(false);
}

}  // namespace ui
