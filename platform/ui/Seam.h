#pragma once
// The seam between the program and its operator: every message box,
// confirmation, input box, file dialog, modal window and busy cursor goes
// through seam(). The program shows Qt dialogs (QtSeam, platform/ui/QtSeam.h);
// tests install a ScriptedSeam that answers from a script and records what was
// shown. This header and its library (velmora_seam) need no Qt Widgets: rules
// use them; the dialogs are only forward-declared.
#include <QObject>
#include <QString>

class QDialog;
class QWidget;

namespace ui {

class Seam {
    Q_GADGET
public:
    enum class Icon { None, Information, Warning, Error, Question };
    Q_ENUM(Icon)
    // Flags: combine with '|' into the int that message() takes.
    enum class Button { Ok = 1, Cancel = 2, Yes = 4, No = 8, Abort = 16, Retry = 32, Ignore = 64 };
    Q_ENUM(Button)

    virtual ~Seam();

    // A message box or confirmation; returns the button that closed it.
    Button message(const QString &text, Icon icon = Icon::None, int buttons = int(Button::Ok),
                   const QString &caption = {}, Button defaultButton = Button::Ok)
    {
        return showMessage(text, icon, buttons == 0 ? int(Button::Ok) : buttons, caption, defaultButton);
    }
    // A one-line input box; value is the start text and, after OK, the typed text.
    bool inputQuery(const QString &caption, const QString &prompt, QString &value)
    {
        return showInput(caption, prompt, value);
    }
    // File and folder choices; empty when cancelled. Filters are Qt's ("PDF files (*.pdf);;All files (*)").
    QString openFileName(const QString &caption, const QString &dir = {}, const QString &filter = {})
    {
        return chooseFile(FileChoice::Open, caption, dir, filter);
    }
    QString saveFileName(const QString &caption, const QString &dir = {}, const QString &filter = {})
    {
        return chooseFile(FileChoice::Save, caption, dir, filter);
    }
    // A save choice whose caller asks itself before replacing a file: the
    // dialog does not ask as well.
    QString saveFileNameCallerConfirms(const QString &caption, const QString &dir = {}, const QString &filter = {})
    {
        return chooseFile(FileChoice::SaveCallerConfirms, caption, dir, filter);
    }
    QString directory(const QString &caption, const QString &dir = {})
    {
        return chooseFile(FileChoice::Directory, caption, dir, {});
    }
    // Shows dialog modally; returns its result (QDialog::Accepted, Rejected or a done() code).
    int execModal(QDialog &dialog) { return showModal(dialog); }
    // Shows a window that is no dialog modally until it is hidden. A window
    // that is shown already is left as it is; returns false then.
    bool execModalWindow(QWidget &window) { return showModalWindow(window); }
    // Wait cursor on or off; calls nest.
    void busy(bool on) { setBusy(on); }

protected:
    enum class FileChoice { Open, Save, SaveCallerConfirms, Directory };
    virtual Button showMessage(const QString &text, Icon icon, int buttons, const QString &caption,
                               Button defaultButton) = 0;
    virtual bool showInput(const QString &caption, const QString &prompt, QString &value) = 0;
    virtual QString chooseFile(FileChoice choice, const QString &caption, const QString &dir,
                               const QString &filter) = 0;
    virtual int showModal(QDialog &dialog) = 0;
    virtual bool showModalWindow(QWidget &window) = 0;
    virtual void setBusy(bool on) = 0;
};

constexpr int operator|(Seam::Button a, Seam::Button b) { return int(a) | int(b); }
constexpr int operator|(int a, Seam::Button b) { return a | int(b); }
constexpr bool hasButton(int buttons, Seam::Button b) { return (buttons & int(b)) != 0; }

// The seam in use: the one set by setSeam, else the default one.
Seam &seam();
// Installs s; nullptr restores the default seam. The caller keeps ownership.
void setSeam(Seam *s);
// The seam used while none is set. Linking velmora_ui makes it the Qt seam; a
// program without it gets one that answers every question with its default
// (messages to the log, choices cancelled).
void setDefaultSeam(Seam *s);

// Wait cursor for a scope, on the seam in use when it was made.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;

private:
    Seam &seam_;
};

}  // namespace ui
