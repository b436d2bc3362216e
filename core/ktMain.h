#pragma once
// The main window: start-up sequence, status bar, actions and shortcuts, and
// the exit that closes the data, disconnects and may start the updater.
#include "core/StartupValues.h"
#include "core/WorkingDate.h"

#include "platform/ui/WindowSizes.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

namespace data {
class DbOpening;
}

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class QTimer;
class QToolButton;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    struct Options {
        QStringList arguments;   // command line without the program name
        QString programFile;     // the running program; default: this process
        QString iniFile;         // default: program file with ".INI"
        QString userIniFile;     // default: user's config folder, program name with ".USR"
        // The database named in the settings file is opened while the windows
        // are made and shown, and the start-up takes it (the program does).
        bool openDatabaseEarly = false;
    };
    explicit TfrmMain(const Options &options, QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Start-up (run once by tmrStartup after the window is first shown).
    void AppStartup();
    bool ReadIni();
    void SetStatus(const QString &text);
    void EnableControls(bool flag);
    void SetWorkingDate();
    QString AboutText() const;
    // Lines of a memo text (a final line break starts no line); 0 for an empty text.
    static int LineCount(const QString &text);

    // What opens a window of a later subsystem; an action without one stays disabled.
    void setActionHandler(const QString &actionName, std::function<void()> handler);
    QAction *action(const QString &name) const;

    // The lab window's date prompt (set by the lab window); returns false when cancelled.
    std::function<bool(QDateTime &)> workingDatePrompt;
    // Modules and windows whose tables the exit closes, in order, before it
    // disconnects; empty: the core modules (dmxLookup, dmXAppl, dmxMain).
    std::vector<QObject *> exitModules;

    bool startupDone() const { return startupDone_; }
    // The program's exit code: 0 after a start that reached the database, 1
    // after a failed one (no settings, no connection, no database access).
    int exitCode() const { return databaseReady_ ? 0 : 1; }
    bool databaseReady() const { return databaseReady_; }
    bool updaterLaunchAllowed() const;  // for tests: the exit's decision
    QString statusText() const;

    // Names of the buttons in their order.
    static QStringList buttonActions();

    QToolButton *button(const QString &actionName) const;
    QMenu *popupMenu() const { return mnuMainPopup; }
    QTimer *startupTimer() const { return tmrStartup; }
    QTimer *statusTimer() const { return tmrStatusWait; }

    QString programFile() const { return programFile_; }
    QString userIniName() const { return UserIniName; }

signals:
    void statusChanged(const QString &text);
    void startupFinished();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;

private:
    std::unique_ptr<data::DbOpening> opening_;  // Options::openDatabaseEarly
    void FormCreate(const Options &options);
    void startOpeningDatabase(const Options &options);
    static QString settingsFile(const Options &options);
    void FormClose();
    void FormDestroy();
    void tmrStartupTimer();
    void tmrStatusWaitTimer();
    void buildActions();
    void buildWindow();
    void runAction(const QString &name);
    void actAppCloseExecute();
    void actAboutExecute();
    QString dataDisplay() const;
    void refreshEnabled();

    QString UserIniName;
    // Every window's fit to the screen and its size, kept in the position file.
    std::unique_ptr<ui::WindowSizes> windowSizes_;
    QString programFile_;
    bool InitialLoading = true;
    bool startupDone_ = false;
    bool databaseReady_ = false;
    bool connectedOnce_ = false;
    bool closed_ = false;
    bool controlsEnabled_ = true;
    QObject *aclWater = nullptr;
    QMenu *mnuMainPopup = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *statusPanel_ = nullptr;
    QTimer *tmrStartup = nullptr;
    QTimer *tmrStatusWait = nullptr;
    QList<QToolButton *> buttons_;
    QHash<QString, std::function<void()>> handlers_;
};

extern TfrmMain *frmMain;
