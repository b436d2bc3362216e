/*
 * The main window: a fixed-size grid of tool buttons and a right-click popup, both built from one
 * table of actions whose handlers other parts of the program register by action name. Construction
 * may start opening the database early, then builds the actions and widgets, and FormCreate
 * restores the position from the user's position file. The first show starts a 10 ms single-shot
 * timer that runs AppStartup once: it reads the settings file, connects, opens the data modules,
 * sets the caption and checks that table SysControl opens. Each action is enabled only while it
 * has a handler, the database is ready when the action needs it, and, for button actions, the
 * controls are enabled. Closing deactivates the modules, disconnects and may run the updater;
 * destruction writes back only the position and window sizes that changed.
 */
#include "core/ktMain.h"
#include "core/dmMain.h"
#include "core/dmXAppl.h"
#include "core/dmxLookup.h"
#include "core/ktUpdate.h"
#include "core/ktUtil.h"
#include "platform/data/Dates.h"
#include "platform/os/Os.h"
#include "platform/os/SafeFile.h"
#include "platform/ui/StandardIcon.h"
#include "platform/ui/Seam.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QDir>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

TfrmMain *frmMain = nullptr;

namespace {

// The database a settings file names; empty when the file is missing.
QString dataSettingIn(const QString &ini)
{
    // Reads key Data of group System; a file that exists but lacks the key also gives an empty
    // string.
    return QFileInfo::exists(ini) ? QSettings(ini, QSettings::IniFormat).value(QStringLiteral("System/Data")).toString()
                                  : QString();
}

// The operator's name for the census; empty when the system gives none.
QString operatorName()
{
    QString user;
    // Any exception from the lookup is swallowed, so a failing name lookup never stops the start
    // or the connection.
    try {
        ktuGetWindowsUserName(user);
    } catch (...) {
    }
    return user;
}

// The status bar after a start that did not reach the database.
const QString kNotConnected = QStringLiteral("The database is not connected.");

// onButton: disabled while the controls are disabled; workingDateFirst: runAction calls
// SetWorkingDate before the handler; needsDatabase: disabled until AppStartup succeeds; fallback
// SP_CustomBase means no standard icon is used when the theme has none.
struct ActionDef {
    const char *name;
    const char *caption;
    bool onButton;
    int shortcutKey;         // with Alt; 0: none
    bool workingDateFirst;
    bool needsDatabase;
    const char *icon;        // desktop icon theme name
    QStyle::StandardPixmap fallback;
};

// The entries with onButton true are the same eight actions, in the same order, as buttonActions.
// Alt+P and Alt+W appear here but are not added to the window as shortcuts (see buildActions).
const ActionDef kActions[] = {
    {"actCustomers", "&Customers", true, Qt::Key_C, true, true, "system-users", QStyle::SP_DirHomeIcon},
    {"actLabs", "&Labs", true, Qt::Key_L, true, true, "applications-science", QStyle::SP_FileDialogContentsView},
    {"actTests", "&Tests", true, 0, true, true, "view-list-details", QStyle::SP_FileDialogDetailedView},
    {"actReports", "&Reports", true, Qt::Key_R, true, true, "document-print", QStyle::SP_FileIcon},
    {"actSettings", "&Settings", true, Qt::Key_S, true, true, "preferences-system", QStyle::SP_ComputerIcon},
    {"actAppClose", "&X - Close", true, 0, false, false, "application-exit", QStyle::SP_DialogCloseButton},
    {"actCustInvoices", "&Invoices", true, 0, false, true, "x-office-spreadsheet", QStyle::SP_FileDialogListView},
    {"actLabHistory", "&History", true, 0, false, true, "document-open-recent", QStyle::SP_BrowserReload},
    {"actWarning", "&Warning", false, Qt::Key_W, false, true, "dialog-warning", QStyle::SP_MessageBoxWarning},
    {"actAbout", "&About", false, 0, false, false, "help-about", QStyle::SP_MessageBoxInformation},
    {"actTestEmail", "Test Email", false, 0, false, true, "mail-send", QStyle::SP_DialogApplyButton},
    {"Payments1", "Payments", false, Qt::Key_P, true, true, nullptr, QStyle::SP_CustomBase},
    {"Routes1", "Routes", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"MailingLabels1", "MailingLabels", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"estStatus1", "Test Status", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"UpdateReqdTests1", "Update Req'd Tests", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"StatusReqdTests1", "Status Req'd Tests", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"BusinessReport1", "Business Report", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"PDFSetup1", "PDFSetup", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
    {"H2oMethods1", "H2o Methods", false, 0, false, true, nullptr, QStyle::SP_CustomBase},
};

// Linear search by object name; an unknown name gives nullptr, and runAction then does nothing.
const ActionDef *findDef(const QString &name)
{
    for (const auto &d : kActions)
        if (name == QLatin1String(d.name)) return &d;
    return nullptr;
}

// Popup order; empty entries are separators.
const char *const kPopup[] = {"actCustomers", "actLabs", "actReports", "actWarning", "",
                              "actTests", "actSettings", "H2oMethods1", "PDFSetup1", "Payments1", "Routes1",
                              "MailingLabels1", "", "estStatus1", "UpdateReqdTests1", "StatusReqdTests1",
                              "BusinessReport1", "", "actAbout", "actTestEmail"};

}  // namespace

namespace {

// Section of the position file that keeps the windows' sizes: "name=WxH".
const QString kWindowSizes = QStringLiteral("WindowSizes/");

// The group name is the section without its trailing '/'. Only values of one to five digits, an
// 'x', and one to five digits are kept: "800x600" becomes QSize(800, 600), while "800 x 600" or
// "800x" are skipped.
QHash<QString, QSize> storedWindowSizes(QSettings &pos)
{
    QHash<QString, QSize> sizes;
    pos.beginGroup(kWindowSizes.chopped(1));
    static const QRegularExpression size(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"));
    for (const QString &name : pos.childKeys()) {
        const QRegularExpressionMatch m = size.match(pos.value(name).toString());
        if (m.hasMatch()) sizes.insert(name, QSize(m.captured(1).toInt(), m.captured(2).toInt()));
    }
    pos.endGroup();
    return sizes;
}

}  // namespace

// The order fixes the grid: the first six form row 0, the last two start row 1.
QStringList TfrmMain::buttonActions()
{
    return {"actCustomers", "actLabs", "actTests", "actReports", "actSettings", "actAppClose",
            "actCustInvoices", "actLabHistory"};
}

// frmMain is set first so code run during construction finds it; the database opening starts
// before the widgets are built so the two overlap; FormCreate comes last because refreshEnabled
// needs both the actions and the buttons.
TfrmMain::TfrmMain(const Options &options, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowCloseButtonHint)
{
    frmMain = this;
    startOpeningDatabase(options);
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Velmora Laboratory Information Manager"));
    buildActions();
    buildWindow();
    FormCreate(options);
}

// frmMain is cleared only when it still points at this window.
TfrmMain::~TfrmMain()
{
    FormDestroy();
    if (frmMain == this) frmMain = nullptr;
}

// The actions are children of aclWater so action() finds them by object name. Every trigger
// (button, shortcut, popup) goes through runAction, so the enable check and the error handling
// apply on every path. Only Close and About get handlers here; the rest stay disabled until
// setActionHandler supplies one.
void TfrmMain::buildActions()
{
    aclWater = new QObject(this);
    aclWater->setObjectName(QStringLiteral("aclWater"));
    for (const auto &d : kActions) {
        auto *a = new QAction(QString::fromLatin1(d.caption), aclWater);
        a->setObjectName(QString::fromLatin1(d.name));
        if (d.icon) {
            QIcon icon = QIcon::fromTheme(QString::fromLatin1(d.icon));
            if (icon.isNull() && d.fallback != QStyle::SP_CustomBase) icon = ui::standardIcon(d.fallback, style());
            a->setIcon(icon);
        }
        if (d.shortcutKey) {
            // For example Qt::Key_C gives Alt+C.
            a->setShortcut(QKeySequence(Qt::ALT | Qt::Key(d.shortcutKey)));
            // Alt+P and Alt+W are handled by the key preview (FormKeyDown) only.
            if (d.shortcutKey != Qt::Key_P && d.shortcutKey != Qt::Key_W) addAction(a);
        }
        const QString name = a->objectName();
        connect(a, &QAction::triggered, this, [this, name] { runAction(name); });
    }
    handlers_.insert(QStringLiteral("actAppClose"), [this] { actAppCloseExecute(); });
    handlers_.insert(QStringLiteral("actAbout"), [this] { actAboutExecute(); });
}

void TfrmMain::buildWindow()
{
    auto *central = new QWidget(this);
    auto *grid = new QGridLayout(central);
    grid->setSpacing(4);
    grid->setContentsMargins(6, 6, 6, 6);
    const QStringList names = buttonActions();
    for (int i = 0; i < names.size(); ++i) {
        QAction *a = action(names[i]);
        auto *b = new QToolButton(central);
        // The action name without its "act" prefix: actCustomers gives btnCustomers.
        b->setObjectName(QStringLiteral("btn") + names[i].mid(3));
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setFixedSize(73, 57);
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(false);
        // The caption's '&' marks the button's Alt key, unless the action has that shortcut already.
        const QString caption = a->text();
        // For example "&Customers" already has Alt+C as its shortcut, so the button shows
        // "Customers" and Alt+C is not bound twice; "&Tests" has none and keeps "&", so Alt+T
        // presses the button.
        b->setText(a->shortcut().isEmpty() ? caption : QString(caption).remove(QLatin1Char('&')));
        b->setToolTip(QString(caption).remove(QLatin1Char('&')));
        // Index 0 to 5 fill row 0, columns 0 to 5; index 6 goes to row 1, column 0, and index 7 to
        // row 1, column 1.
        grid->addWidget(b, i < 6 ? 0 : 1, i < 6 ? i : i - 6);
        buttons_ << b;
    }
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    statusPanel_ = new QLabel(StatusBar);
    statusPanel_->setObjectName(QStringLiteral("StatusPanel"));
    StatusBar->addWidget(statusPanel_, 1);
    setStatusBar(StatusBar);

    mnuMainPopup = new QMenu(this);
    mnuMainPopup->setObjectName(QStringLiteral("mnuMainPopup"));
    for (const char *n : kPopup) {
        if (!*n) mnuMainPopup->addSeparator();
        else mnuMainPopup->addAction(action(QString::fromLatin1(n)));
    }

    tmrStartup = new QTimer(this);
    tmrStartup->setObjectName(QStringLiteral("tmrStartup"));
    // The short delay lets the window appear before the slow start-up begins.
    tmrStartup->setInterval(10);
    tmrStartup->setSingleShot(true);
    connect(tmrStartup, &QTimer::timeout, this, &TfrmMain::tmrStartupTimer);
    tmrStatusWait = new QTimer(this);
    tmrStatusWait->setObjectName(QStringLiteral("tmrStatusWait"));
    // A status text is cleared 3.5 seconds after the last SetStatus (see SetStatus).
    tmrStatusWait->setInterval(3500);
    connect(tmrStatusWait, &QTimer::timeout, this, &TfrmMain::tmrStatusWaitTimer);

    // The window takes its layout's size and cannot be resized by the user.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QAction *TfrmMain::action(const QString &name) const
{
    return aclWater->findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

QToolButton *TfrmMain::button(const QString &actionName) const
{
    for (QToolButton *b : buttons_)
        if (b->defaultAction() && b->defaultAction()->objectName() == actionName) return b;
    return nullptr;
}

// A second call for the same name replaces the earlier handler; refreshEnabled then enables the
// action when its other conditions hold.
void TfrmMain::setActionHandler(const QString &actionName, std::function<void()> handler)
{
    handlers_.insert(actionName, std::move(handler));
    refreshEnabled();
}

void TfrmMain::FormCreate(const Options &o)
{
    // Developer mode: the first argument is exactly "DEV". It shows Test Email and skips the
    // updater on close.
    ktgisDeveloperPC = !o.arguments.isEmpty() && o.arguments.first() == QLatin1String("DEV");
    action(QStringLiteral("actTestEmail"))->setVisible(ktgisDeveloperPC);
    // Because WorkingDate is valid from here on, SetWorkingDate asks nothing unless WorkingDate is
    // made invalid later.
    WorkingDate = QDateTime::currentDateTime();
    programFile_ = o.programFile.isEmpty() ? QCoreApplication::applicationFilePath() : o.programFile;
    const QFileInfo exe(programFile_);
    AppIniName = settingsFile(o);
    // Without an explicit file, the position file is <config dir>/<program base name>.USR.
    UserIniName = o.userIniFile.isEmpty() ? os::configDir() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".USR")
                                          : o.userIniFile;
    QSettings pos(UserIniName, QSettings::IniFormat);
    // A missing position defaults to 100, 100.
    move(pos.value(QStringLiteral("MainForm/Left"), 100).toInt(), pos.value(QStringLiteral("MainForm/Top"), 100).toInt());
    windowSizes_ = std::make_unique<ui::WindowSizes>();
    windowSizes_->restore(storedWindowSizes(pos));
    // While InitialLoading is true, SetStatus does not start the clearing timer, so start-up
    // messages stay on screen; tmrStartupTimer sets it back to false.
    InitialLoading = true;
    refreshEnabled();
}

// The database is opened while the windows are made and shown; the start-up takes it.
void TfrmMain::startOpeningDatabase(const Options &o)
{
    // The early opening runs only when it is requested and the settings file names a non-blank
    // database; AppStartup hands the pending opening_ to connect.
    if (!o.openDatabaseEarly) return;
    const QString data = dataSettingIn(settingsFile(o));
    if (!data.trimmed().isEmpty()) opening_ = TdmxMain::startOpening(data, operatorName());
}

QString TfrmMain::settingsFile(const Options &o)
{
    if (!o.iniFile.isEmpty()) return o.iniFile;
    const QFileInfo exe(o.programFile.isEmpty() ? QCoreApplication::applicationFilePath() : o.programFile);
    // For a program at /x/app.bin this gives /x/app.INI.
    return exe.absolutePath() + QLatin1Char('/') + exe.completeBaseName() + QStringLiteral(".INI");
}

void TfrmMain::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    // The timer starts only on a show before start-up has run, when it is not already pending, and
    // never after the window has closed.
    if (!startupDone_ && !tmrStartup->isActive() && !closed_) tmrStartup->start();
}

void TfrmMain::tmrStartupTimer()
{
    // startupDone_ is set even when AppStartup fails, so a later show never runs start-up again.
    // The controls stay disabled while it runs, so no button action can start meanwhile.
    tmrStartup->stop();
    if (startupDone_) return;
    EnableControls(false);
    try {
        AppStartup();
    } catch (...) {
        // A failure is reported where it happens; the window stays usable.
    }
    startupDone_ = true;
    EnableControls(true);
    InitialLoading = false;
    // Emitted whether or not start-up succeeded.
    emit startupFinished();
}

bool TfrmMain::ReadIni()
{
    QSettings ini(AppIniName, QSettings::IniFormat);
    // A blank data path reports the file and closes the window; AppStartup then stops before
    // connecting.
    ktgDataPath = dataSettingIn(AppIniName);
    if (ktgDataPath.trimmed().isEmpty()) {
        ui::seam().message(QStringLiteral("Configuration file unavailable or corrupted: ") + AppIniName,
                           ui::Seam::Icon::Error);
        close();
        return false;
    }
    ktgUpdatePath = ini.value(QStringLiteral("Update/Updatepath")).toString();
    ktgUpdateExe = ini.value(QStringLiteral("Update/UpdateExe")).toString();
    // A missing PDFpreview entry counts as "False".
    pdfpreview = data::textIsTrue(ini.value(QStringLiteral("System/PDFpreview"), QStringLiteral("False")).toString());
    const QString keyFile = ini.value(QStringLiteral("System/KeyFile")).toString().trimmed();
    // A relative KeyFile is resolved against the settings file's folder; an absolute one is used
    // as it stands.
    ktgKeyFile = keyFile.isEmpty() ? QString() : QFileInfo(AppIniName).absoluteDir().absoluteFilePath(keyFile);
    return true;
}

void TfrmMain::AppStartup()
{
    SetStatus(QStringLiteral("Reading settings..."));
    if (!ReadIni()) return;

    SetStatus(QStringLiteral("Connecting to the database..."));
    try {
        // The pending early opening is moved in and consumed here, so it is used at most once.
        dmxMain->connect(ktgDataPath, operatorName(), std::move(opening_));
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
        SetStatus(kNotConnected);  // stays: no later text replaces it
        return;
    }
    // connectedOnce_ is set only after a successful connect; FormClose and updaterLaunchAllowed
    // rely on it.
    connectedOnce_ = true;

    // The data modules report each table they open on the status bar.
    auto status = [this](const QString &t) { SetStatus(t); };
    dmxMain->OnOpenTable = status;
    if (dmXAppl) dmXAppl->OnOpenTable = status;
    ActivateDataSets(dmxMain, true);
    if (dmXAppl) ActivateDataSets(dmXAppl, true);

    SetStatus(QStringLiteral("Initializing..."));
    // At the end of the scope the guard sets the status: empty on success, which clears
    // "Initializing...", or kNotConnected when SysControl fails. It also runs when a later step
    // throws.
    struct Guard {
        TfrmMain *w;
        QString text;
        ~Guard() { w->SetStatus(text); }
    } guard{this, {}};

    QString caption = windowTitle();
    // The markers come from plain, case-sensitive substrings of the data path: a path holding "C:"
    // gets " - LOCAL DATA", and one holding "test" gets " - TEST DATA".
    if (ktgDataPath.contains(QLatin1String("C:")) || ktgDataPath.contains(QLatin1String("V:")))
        caption += QStringLiteral(" - LOCAL DATA");
    if (ktgDataPath.contains(QLatin1String("test"))) caption += QStringLiteral(" - TEST DATA");
    if (ktuCheckForUpdate(programFile_, ktgUpdatePath, ktgUpdateExe, false, false, QString()))
        caption += QStringLiteral(" *UPDATE*");
    setWindowTitle(caption);

    ktgExeDateStr = data::formatDateTime(QFileInfo(programFile_).lastModified());

    try {
        // Opening SysControl is the access check; CertLabID is read while it is open.
        // databaseReady_ becomes true only on this path, and EnableControls(true) then enables the
        // actions that need the database.
        dmxMain->Table_SysControl->open();
    } catch (const std::exception &) {
        ui::seam().message(QStringLiteral("Fatal error: Unable to access database."), ui::Seam::Icon::Error);
        guard.text = kNotConnected;
        return;
    }
    CertLabID = dmXAppl ? dmXAppl->ApplVarWithDefault(QStringLiteral("CertLabNbr"), QString()) : QString();
    dmxMain->Table_SysControl->close();
    databaseReady_ = true;
}

void TfrmMain::SetStatus(const QString &text)
{
    // After start-up, each new text restarts the clearing timer, so the last text stays for the
    // full 3.5 seconds.
    statusPanel_->setText(text);
    emit statusChanged(text);
    if (!InitialLoading) {
        tmrStatusWait->stop();
        tmrStatusWait->start();
    }
}

QString TfrmMain::statusText() const
{
    return statusPanel_->text();
}

void TfrmMain::tmrStatusWaitTimer()
{
    tmrStatusWait->stop();
    statusPanel_->clear();
}

void TfrmMain::EnableControls(bool flag)
{
    controlsEnabled_ = flag;
    refreshEnabled();
}

// For example actAbout (no database, not on a button) is enabled from construction on, while
// actCustomers needs a registered handler, a successful start-up and enabled controls. Popup-only
// actions ignore controlsEnabled_.
void TfrmMain::refreshEnabled()
{
    for (const auto &d : kActions) {
        QAction *a = action(QString::fromLatin1(d.name));
        const bool available = handlers_.contains(a->objectName());
        const bool dataOk = !d.needsDatabase || databaseReady_;
        a->setEnabled(available && dataOk && (controlsEnabled_ || !d.onButton));
    }
    // Every button was built with a default action, so defaultAction() is not null here.
    for (QToolButton *b : buttons_) b->setEnabled(controlsEnabled_ && b->defaultAction()->isEnabled());
}

void TfrmMain::SetWorkingDate()
{
    if (WorkingDate.isValid()) return;
    QDateTime d;
    // The prompt is optional; when it is missing or declines, WorkingDate stays invalid and the
    // handler still runs.
    if (workingDatePrompt && workingDatePrompt(d)) WorkingDate = d;
}

void TfrmMain::runAction(const QString &name)
{
    const ActionDef *d = findDef(name);
    QAction *a = action(name);
    // The enabled state is checked again because keyPressEvent calls this without going through
    // the QAction.
    if (!d || !a || !a->isEnabled()) return;
    auto it = handlers_.find(name);
    if (it == handlers_.end()) return;
    if (d->workingDateFirst) SetWorkingDate();
    // The handler is copied before it is called, so a handler that replaces itself through
    // setActionHandler does not destroy the function that is running.
    const auto handler = it.value();
    // data::Abort ends the action silently; database and standard errors are shown; any other
    // exception passes to the caller.
    try {
        handler();
    } catch (const data::Abort &) {
    } catch (const data::DbError &e) {
        ui::seam().message(e.message(), ui::Seam::Icon::Error);
    } catch (const std::exception &e) {
        ui::seam().message(QString::fromLocal8Bit(e.what()), ui::Seam::Icon::Error);
    }
}

void TfrmMain::keyPressEvent(QKeyEvent *e)
{
    // Alt+P and Alt+W are handled here rather than as QAction shortcuts; auto-repeat is ignored,
    // so holding the key runs the action once.
    if (e->modifiers() == Qt::AltModifier && !e->isAutoRepeat()) {
        if (e->key() == Qt::Key_P) {
            runAction(QStringLiteral("Payments1"));
            return;
        }
        if (e->key() == Qt::Key_W) {
            runAction(QStringLiteral("actWarning"));
            return;
        }
    }
    QMainWindow::keyPressEvent(e);
}

void TfrmMain::contextMenuEvent(QContextMenuEvent *e)
{
    mnuMainPopup->popup(e->globalPos());
}

QString TfrmMain::AboutText() const
{
    const QString crlf = QStringLiteral("\r\n");
    // The lines are separated by CRLF.
    return QStringLiteral("Velmora vr. ") + QStringLiteral(VELMORA_VERSION) + crlf
        + QStringLiteral("Copyright (C) Velmora Laboratory. All rights reserved.") + crlf + crlf + programFile_ + crlf
        + QStringLiteral("Last built: ") + ktgExeDateStr + crlf + QStringLiteral("Data: ") + dataDisplay();
}

QString TfrmMain::dataDisplay() const
{
    // A live connection shows its own display name; otherwise the stored data setting is parsed.
    if (dmxMain && dmxMain->AdsConnection1()) return dmxMain->AdsConnection1()->displayName();
    try {
        return data::parseDataSetting(ktgDataPath).display;
    } catch (const data::DbError &) {
        return QString();  // a setting that cannot be used is never shown: it may hold a password
    }
}

void TfrmMain::actAboutExecute()
{
    ui::seam().message(AboutText());
}

int TfrmMain::LineCount(const QString &text)
{
    // For example "a\nb\n" splits into three parts and drops one for the final newline, giving 2;
    // "a\r\nb" gives 2; "" gives 0.
    const int n = text.isEmpty() ? 0 : int(text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))).size()
                                              - (text.endsWith(QLatin1Char('\n')) ? 1 : 0));
    ktuODS(QStringLiteral("Line Count: ") + QString::number(n));
    return n;
}

void TfrmMain::actAppCloseExecute()
{
    close();
}

void TfrmMain::closeEvent(QCloseEvent *e)
{
    // FormClose runs on every close request; its closed_ flag makes every call after the first
    // return at once.
    FormClose();
    QMainWindow::closeEvent(e);
}

bool TfrmMain::updaterLaunchAllowed() const
{
    return !ktgisDeveloperPC && connectedOnce_;
}

void TfrmMain::FormClose()
{
    if (closed_) return;
    closed_ = true;
    tmrStartup->stop();
    if (!connectedOnce_) return;  // never connected: nothing to close, no census, no update
    // exitModules, when set, replaces the default order lookup, appl, main. Null modules are
    // skipped and errors from deactivating are ignored, so every module is tried.
    std::vector<QObject *> modules = exitModules;
    if (modules.empty()) modules = {dmxLookup, dmXAppl, dmxMain};
    for (QObject *m : modules) {
        if (!m) continue;
        try {
            ActivateDataSets(m, false);
        } catch (...) {
        }
    }
    dmxMain->disconnect();
    if (ktgisDeveloperPC) return;
    // The updater runs only when the check finds no other users in the database.
    if (!ktuAreOtherUsersInDatabase(ktgDataPath, QString(), false))
        ktuCheckForUpdate(programFile_, ktgUpdatePath, ktgUpdateExe, true, false, QString());
}

void TfrmMain::FormDestroy()
{
    QList<std::pair<QString, QString>> changed;
    {
        // The reader is scoped so that it is destroyed before os::updateIniFile rewrites the file.
        QSettings pos(UserIniName, QSettings::IniFormat);
        // Only values that differ from the stored ones are written: a stored Top of 100 with y()
        // at 100 adds nothing.
        if (pos.value(QStringLiteral("MainForm/Top"), 100).toInt() != y())
            changed.push_back({QStringLiteral("MainForm/Top"), QString::number(y())});
        if (pos.value(QStringLiteral("MainForm/Left"), 100).toInt() != x())
            changed.push_back({QStringLiteral("MainForm/Left"), QString::number(x())});
        if (windowSizes_) {
            const QHash<QString, QSize> stored = storedWindowSizes(pos);
            const QHash<QString, QSize> now = windowSizes_->sizes();
            // Each current size that differs from the stored one is written as
            // "WindowSizes/name=WxH"; stored sizes without a current entry are left in the file as
            // they are.
            for (auto it = now.begin(); it != now.end(); ++it)
                if (stored.value(it.key()) != it.value())
                    changed.push_back({kWindowSizes + it.key(),
                                       QStringLiteral("%1x%2").arg(it.value().width()).arg(it.value().height())});
        }
    }
    if (changed.isEmpty()) return;
    // The position is a convenience: a file that cannot be written keeps the
    // old position and never stops the exit.
    QString error;
    if (!os::updateIniFile(UserIniName, changed, &error)) os::debugOut(error);
}
