/*
 * Shows the seam's messages, inputs, file choices and modal windows with real Qt dialogs parented
 * to the active window. Each override builds or calls a Qt dialog and maps between the seam's
 * enums and Qt's through kButtons and the toQt overloads. One function-local QtSeam is registered
 * as the default seam by a static initializer at the end, so seam() reaches these dialogs whenever
 * no other seam is installed.
 */
#include "platform/ui/QtSeam.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

#include <array>
#include <utility>

namespace ui {

namespace {

// One instance for the program's life, made on first call; the initializer below registers its
// address.
QtSeam &qtSeam()
{
    static QtSeam instance;
    return instance;
}

// One pair per Seam::Button; showMessage walks it both ways, to build Qt's button set and to map
// the clicked Qt button back to ours.
const std::array<std::pair<Seam::Button, QMessageBox::StandardButton>, 7> kButtons{{
    {Seam::Button::Ok, QMessageBox::Ok},
    {Seam::Button::Cancel, QMessageBox::Cancel},
    {Seam::Button::Yes, QMessageBox::Yes},
    {Seam::Button::No, QMessageBox::No},
    {Seam::Button::Abort, QMessageBox::Abort},
    {Seam::Button::Retry, QMessageBox::Retry},
    {Seam::Button::Ignore, QMessageBox::Ignore},
}};

// A value matching no pair gives QMessageBox::NoButton.
QMessageBox::StandardButton toQt(Seam::Button button)
{
    for (const auto &[ours, qt] : kButtons)
        if (ours == button)
            return qt;
    return QMessageBox::NoButton;
}

QMessageBox::Icon toQt(Seam::Icon icon)
{
    switch (icon) {
    case Seam::Icon::Information: return QMessageBox::Information;
    case Seam::Icon::Warning: return QMessageBox::Warning;
    case Seam::Icon::Error: return QMessageBox::Critical;
    case Seam::Icon::Question: return QMessageBox::Question;
    case Seam::Icon::None: break;
    }
    // Icon::None and any value outside the switch give no icon.
    return QMessageBox::NoIcon;
}

QString title(const QString &caption)
{
    return caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
}

}  // namespace

Seam::Button QtSeam::showMessage(const QString &text, Icon icon, int buttons, const QString &caption,
                                 Button defaultButton)
{
    QMessageBox box(QApplication::activeWindow());
    box.setIcon(toQt(icon));
    box.setWindowTitle(title(caption));
    box.setTextFormat(Qt::PlainText);  // texts carry data; never read them as markup
    box.setText(text);
    // Each flag set in buttons adds its Qt button: Yes|No, which is 12, matches the Yes and No
    // pairs, so the box shows those two.
    QMessageBox::StandardButtons qtButtons;
    for (const auto &[ours, qt] : kButtons)
        if (hasButton(buttons, ours))
            qtButtons |= qt;
    box.setStandardButtons(qtButtons);
    // A default that is not among the shown buttons is not set, and Qt picks its own.
    if (hasButton(buttons, defaultButton))
        box.setDefaultButton(toQt(defaultButton));
    box.exec();
    // When the box closes through no standard button, clicked is NoButton, matches no pair and the
    // answer falls through to Cancel.
    const QMessageBox::StandardButton clicked = box.standardButton(box.clickedButton());
    for (const auto &[ours, qt] : kButtons)
        if (qt == clicked)
            return ours;
    return Button::Cancel;
}

bool QtSeam::showInput(const QString &caption, const QString &prompt, QString &value)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title(caption));
    dialog.setLabelText(prompt);
    dialog.setTextValue(value);
    // On cancel, value keeps its start text.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    value = dialog.textValue();
    return true;
}

QString QtSeam::chooseFile(FileChoice choice, const QString &caption, const QString &dir,
                           const QString &filter)
{
    QWidget *parent = QApplication::activeWindow();
    switch (choice) {
    case FileChoice::Open: return QFileDialog::getOpenFileName(parent, title(caption), dir, filter);
    case FileChoice::Save: return QFileDialog::getSaveFileName(parent, title(caption), dir, filter);
    case FileChoice::SaveCallerConfirms:
        // Differs from Save only in that Qt does not ask before replacing an existing file.
        return QFileDialog::getSaveFileName(parent, title(caption), dir, filter, nullptr,
                                            QFileDialog::DontConfirmOverwrite);
    case FileChoice::Directory: return QFileDialog::getExistingDirectory(parent, title(caption), dir);
    }
    // Reached only for a FileChoice outside the switch.
    return {};
}

int QtSeam::showModal(QDialog &dialog)
{
    return dialog.exec();
}

bool QtSeam::showModalWindow(QWidget &window)
{
    if (window.isVisible()) return false;
    // The loop ends when the window is hidden (closed or hidden by its own
    // code); a window minimised stays visible and keeps it running.
    class HideWatch : public QObject {
    public:
        explicit HideWatch(QEventLoop &loop) : loop_(loop) {}
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::Hide && !static_cast<QWidget *>(watched)->isVisible()) loop_.quit();
            return false;
        }

    private:
        QEventLoop &loop_;
    };
    // The window's own modality is saved and put back afterwards, so making it application-modal
    // lasts only for this loop.
    const Qt::WindowModality before = window.windowModality();
    window.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    HideWatch watch(loop);
    // The filter is installed before show(), so a hide that happens while the window is shown and
    // activated is already seen.
    window.installEventFilter(&watch);
    window.show();
    window.raise();
    window.activateWindow();
    // A window that hid itself while being shown sends no further Hide, so the loop is entered
    // only while it is still visible; otherwise exec would not return.
    if (window.isVisible()) loop.exec(QEventLoop::DialogExec);
    // The filter goes before watch, a local, is destroyed.
    window.removeEventFilter(&watch);
    window.setWindowModality(before);
    return true;
}

void QtSeam::setBusy(bool on)
{
    // Without a QGuiApplication there is no cursor to change, so the call does nothing.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    // Qt stacks override cursors, so nested on and off calls balance.
    if (on)
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

}  // namespace ui

// Every program that links velmora_ui asks the Qt dialogs: velmora_ui's link
// options keep this object in (-u velmora_qt_seam_default).
extern "C" {
extern const bool velmora_qt_seam_default;
// The initializer exists only to make this call when the object is initialized; the stored value
// itself carries nothing.
const bool velmora_qt_seam_default = [] {
    ui::setDefaultSeam(&ui::qtSeam());
    return true;
}();
}
