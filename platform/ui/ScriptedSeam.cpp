/*
 * Answers the seam's questions in tests from queues the test fills and records each one asked.
 * Every answer method pushes onto its own queue; each override takes the front of the matching
 * queue, or uses the unscripted answer when it is empty, and appends a Shown record with what was
 * asked and answered. Construction installs this seam and remembers the one in use; destruction
 * puts that one back.
 */
#include "platform/ui/ScriptedSeam.h"

#include <QDialog>
#include <QWidget>

namespace ui {

// previous_ is read from seam() before setSeam(this), so it is the seam in use until now, possibly
// the default.
ScriptedSeam::ScriptedSeam() : previous_(&seam())
{
    setSeam(this);
}

ScriptedSeam::~ScriptedSeam()
{
    // Puts back the seam seen at construction, so nested scripted seams are to be destroyed in
    // reverse order of creation.
    setSeam(previous_);
}

void ScriptedSeam::answer(Button button)
{
    buttons_.push_back(button);
}

void ScriptedSeam::answerInput(const QString &value)
{
    inputs_.emplace_back(value);
}

void ScriptedSeam::cancelInput()
{
    // A cancel shares the queue with typed values, so answers and cancels are taken in the order
    // they were queued.
    inputs_.emplace_back(std::nullopt);
}

void ScriptedSeam::answerFile(const QString &path)
{
    files_.push_back(path);
}

void ScriptedSeam::onModal(std::function<int(QDialog &)> handler)
{
    modals_.push_back(std::move(handler));
}

void ScriptedSeam::onModalWindow(std::function<void(QWidget &)> handler)
{
    modalWindows_.push_back(std::move(handler));
}

int ScriptedSeam::pendingAnswers() const
{
    // Sums all five queues; 0 means every scripted answer was taken.
    return int(buttons_.size() + inputs_.size() + files_.size() + modals_.size() + modalWindows_.size());
}

QString ScriptedSeam::lastText() const
{
    return shown_.isEmpty() ? QString() : shown_.constLast().text;
}

QStringList ScriptedSeam::texts() const
{
    QStringList list;
    for (const Shown &s : shown_)
        list << s.text;
    return list;
}

void ScriptedSeam::clear()
{
    shown_.clear();
}

Seam::Button ScriptedSeam::showMessage(const QString &text, Icon icon, int buttons,
                                       const QString &caption, Button defaultButton)
{
    // With buttons_ empty the message is answered with its default button.
    Button answered = defaultButton;
    if (!buttons_.empty()) {
        answered = buttons_.front();
        buttons_.pop_front();
    }
    // result keeps the Button as an int, so an answered Yes is stored as 4.
    shown_.append({Kind::Message, text, caption, icon, buttons, defaultButton, int(answered)});
    return answered;
}

bool ScriptedSeam::showInput(const QString &caption, const QString &prompt, QString &value)
{
    bool accepted = true;
    if (!inputs_.empty()) {
        const std::optional<QString> scripted = inputs_.front();
        inputs_.pop_front();
        accepted = scripted.has_value();
        if (accepted)
            value = *scripted;
    }
    // For an input the recorded text is the prompt and the result QDialog::Accepted or Rejected.
    shown_.append({Kind::Input, prompt, caption, Icon::None, 0, Button::Ok,
                   accepted ? int(QDialog::Accepted) : int(QDialog::Rejected)});
    return accepted;
}

QString ScriptedSeam::chooseFile(FileChoice choice, const QString &caption, const QString &dir,
                                 const QString &)
{
    QString path;
    if (!files_.empty()) {
        path = files_.front();
        files_.pop_front();
    }
    // Save and SaveCallerConfirms are both recorded as SaveFile.
    const Kind kind = choice == FileChoice::Open   ? Kind::OpenFile
                      : choice == FileChoice::Save || choice == FileChoice::SaveCallerConfirms ? Kind::SaveFile
                                                   : Kind::Directory;
    // An empty path counts as cancelled: answerFile("") or an empty queue records Rejected.
    shown_.append({kind, dir, caption, Icon::None, 0, Button::Ok,
                   path.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted)});
    return path;
}

int ScriptedSeam::showModal(QDialog &dialog)
{
    // Recorded before the handler runs, so messages the handler causes follow it.
    shown_.append({Kind::Modal, dialog.objectName(), dialog.windowTitle(), Icon::None, 0, Button::Ok,
                   QDialog::Rejected});
    // An index is kept rather than a reference because the handler may append to shown_ and move
    // its storage.
    const qsizetype recorded = shown_.size() - 1;
    int result = QDialog::Rejected;
    if (!modals_.empty()) {
        const auto handler = std::move(modals_.front());
        modals_.pop_front();
        result = handler(dialog);
    }
    // The dialog's own result is set too, so code that reads dialog.result() afterwards sees the
    // scripted answer.
    dialog.setResult(result);
    // The handler may have called clear(), so the record is updated only when it is still there.
    if (recorded < shown_.size() && shown_[recorded].kind == Kind::Modal)
        shown_[recorded].result = result;
    return result;
}

bool ScriptedSeam::showModalWindow(QWidget &window)
{
    if (window.isVisible()) return false;
    shown_.append({Kind::Modal, window.objectName(), window.windowTitle(), Icon::None, 0, Button::Ok, 0});
    window.show();
    if (!modalWindows_.empty()) {
        const auto handler = std::move(modalWindows_.front());
        modalWindows_.pop_front();
        handler(window);
    }
    // A window the handler left shown is closed, so it ends hidden as after the real modal loop.
    if (window.isVisible()) window.close();
    return true;
}

void ScriptedSeam::setBusy(bool on)
{
    // The depth never drops below zero; an off without a matching on is ignored.
    if (on)
        ++busyDepth_;
    else if (busyDepth_ > 0)
        --busyDepth_;
}

}  // namespace ui
