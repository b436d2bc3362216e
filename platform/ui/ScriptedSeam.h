#pragma once
// A seam for tests: answers from queues filled by the test and records
// everything that was shown. Installs itself while it lives.
//
//   ui::ScriptedSeam user;
//   user.answer(ui::Seam::Button::Yes);
//   window.deleteRow();
//   QCOMPARE(user.lastText(), "Delete this row?");
//
// Unscripted answers: a message gets its default button, an input box OK with
// the text unchanged, a file dialog is cancelled (empty name), a modal dialog
// is rejected. A modal window that is no dialog is shown while its handler runs
// and closed after it when still shown; without a handler it is closed at once.
#include "platform/ui/Seam.h"

#include <QList>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace ui {

class ScriptedSeam : public Seam {
    Q_GADGET
public:
    enum class Kind { Message, Input, OpenFile, SaveFile, Directory, Modal };
    Q_ENUM(Kind)

    struct Shown {
        Kind kind;
        QString text;     // message text, input prompt, file dialog folder, modal window's object name
        QString caption;  // as passed; a modal window's title
        Icon icon = Icon::None;
        int buttons = 0;  // messages only
        Button defaultButton = Button::Ok;
        int result = 0;   // the Button answered to a message, the modal result
    };

    ScriptedSeam();
    ~ScriptedSeam() override;
    ScriptedSeam(const ScriptedSeam &) = delete;
    ScriptedSeam &operator=(const ScriptedSeam &) = delete;

    // Queue answers; each kind takes its own queue in order.
    void answer(Button button);
    void answerInput(const QString &value);
    void cancelInput();
    void answerFile(const QString &path);  // open, save and folder choices; empty = cancel
    void onModal(std::function<int(QDialog &)> handler);
    void onModalWindow(std::function<void(QWidget &)> handler);
    // Answers queued and not yet taken.
    int pendingAnswers() const;

    const QList<Shown> &shown() const { return shown_; }
    QString lastText() const;
    QStringList texts() const;
    void clear();  // forgets what was shown, keeps the queued answers
    int busyDepth() const { return busyDepth_; }

protected:
    Button showMessage(const QString &text, Icon icon, int buttons, const QString &caption,
                       Button defaultButton) override;
    bool showInput(const QString &caption, const QString &prompt, QString &value) override;
    QString chooseFile(FileChoice choice, const QString &caption, const QString &dir,
                       const QString &filter) override;
    int showModal(QDialog &dialog) override;
    bool showModalWindow(QWidget &window) override;
    void setBusy(bool on) override;

private:
    Seam *previous_;
    std::deque<Button> buttons_;
    std::deque<std::optional<QString>> inputs_;
    std::deque<QString> files_;
    std::deque<std::function<int(QDialog &)>> modals_;
    std::deque<std::function<void(QWidget &)>> modalWindows_;
    QList<Shown> shown_;
    int busyDepth_ = 0;
};

}  // namespace ui
