#pragma once
// The lab window "Lab Entry Form" (modeless): one lab at a time through the
// lab data module's views, its fields above and below them the chemistry grid
// or the microbiology panel. Finding (Locate, Edit_LabLocate), showing
// (ShowLab, LocateDisplay), the screen modes (ResetLabScreen), Close/Save,
// unlocking a reported lab, the field handlers and the result-entry handlers
// live here; their rules are TLabEntry, TLabResults and TLabNew, which the
// window calls.
//
// The window reads its settings at its first show (ReadIniOnce); a failure
// leaves them to be read again at the next show. Other windows open a lab
// with OpenLab (show once hidden, lookup text, Locate, show).
//
// Buttons and menu entries whose work belongs to other windows (print,
// footer, state form, Find Labs, customer window, route collection) stay
// disabled until that work is set with setHandler.
#include "platform/ui/Lazy.h"
#include "samples/labs/LabEntry.h"
#include "samples/labs/LabNew.h"

#include <QHash>
#include <QWidget>
#include <functional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QTabBar;
class QTabWidget;
class QToolButton;
class TDataModule_Lab1;
class TdmCust;
class TdmXAppl;
class TfrmCustSourceLookup;
class TForm_CustomerLookup;
namespace data {
class DbGrid;
class FieldBinder;
}

class TForm_Lab1 : public QWidget, public TLabScreen {
    Q_OBJECT
public:
    TForm_Lab1(TDataModule_Lab1 &lab, TdmXAppl &appl, TdmCust &cust, TLabNew &labNew, QWidget *parent = nullptr);
    ~TForm_Lab1() override;

    TLabEntry &Entry() { return entry_; }
    TLabNew &New() { return labNew_; }

    // The customer lookup and source lookup; default: the program's instances.
    TForm_CustomerLookup *CustomerLookup = nullptr;
    TfrmCustSourceLookup *SourceLookup = nullptr;

    // Work of other windows: BitBtn_Report, BitBtnFoot, btnPDF, Button2,
    // SpeedButton1, bitbtn_Route and the menu entries FindLab1, Information1,
    // RouteCollection1, PrintWorksheet1 by object name. Without a handler they
    // are disabled.
    void setHandler(const QString &objectName, std::function<void()> handler);
    // The customer window shown modally on a customer just added in New's
    // lookup; without it the Information1 handler runs.
    std::function<void(const QString &code)> CustomerWindowModal;

    // Opens a lab from another window: reads the settings once while
    // LabPrefixPattern is empty (the window hidden again), then the number goes
    // into Edit_LabLocate, Locate is clicked and the window is shown.
    void OpenLab(const QString &labNo);
    // The same with the window shown modally (busy cursor until it shows);
    // returns when it is closed. While the window is shown already nothing
    // happens but the platform's message, and the result is false.
    bool OpenLabModal(const QString &labNo);

    // The program's exit: closing that window first saves the lab's pending
    // changes and closes this one; when the database refuses them both stay open.
    void watchExit(QWidget *mainWindow);

    // ---- handlers, callable from tests ------------------------------------------------------
    void FormShow();
    bool ReadIniOnce() const { return readIniOnce_; }
    // After the first show: the settings (and the pick lists) read again when
    // they changed since, on this desk or another. Every show, New, Locate and
    // time typing run it; activating the window reads the pick lists again.
    void RefreshSettings();
    void ShowLab(const QString &labNo, const QString &mode);
    void BitBtn_LocateClick();
    void BitBtn_NewClick();
    void BitBtn_SetClick();
    void BitBtn_SaveClick();
    // An edit of the lab began (the lab module's labEditBegun): with unsaved
    // changes Save reads "&Save"; in every case it becomes the default button
    // instead of Locate and New.
    void LabEditBegun(bool unsaved);
    void CancelChanges();
    void Edit1Click();
    void Edit_LabLocateChange();
    void EditLabExit();
    void EditCustomer_codeExit();
    void SpeedButton_CustomerClick();
    void EditTime_Change(QLineEdit *edit);
    void EditDate_Change(QLineEdit *edit);
    void EditDate_StartExit();
    void EditPoExit();
    void EditSourceIDEnter();
    void EditSourceIDDblClick();
    void DBComboBoxType_Of_SampleChange();
    void DBComboBoxTestTypeChange();
    void EditResidual_CL2Change();
    void EditResidual_CL2Exit();
    void EditNitrateExit();
    void DBcbFailedNelacExit();
    void edLocationExit();
    void TabControl1Change();
    void dbgLabChemColExit();
    void CopyChem1Click();
    void PasteOne1Click();
    void PasteAll(TLabResults::Paste kind);
    void GetDetectionLimits1Click();
    // Index of the first grid column whose title is the caption (any case); -1 when none.
    static int FindColIndex(const data::DbGrid &grid, const QString &caption);
    static int SmallerNot0(int a, int b) { return TLabEntry::SmallerNot0(a, b); }
    // The Previous-Lab box's background.
    void PrevLabColor(const QColor &color);

    // ---- TLabScreen -------------------------------------------------------------------------------
    void ShowLab(const QString &labNo) override { ShowLab(labNo, QString()); }
    void LocateDisplay(const QString &labNo) override;
    void ResetLabScreen(const QString &mode, const QString &testType) override;
    QString labBoxText() const override;
    void focusLabBox() override;
    QString testTypeText() const override;
    void clearTestType() override;
    QString sampleTypeText() const override;
    QString customerBoxText() const override;
    void PrevLabColor(bool repeat) override;
    void RefreshChemGrid() override;
    void NewStarted() override;
    void NewLabReady() override;
    void ShowCustomer(const QString &code) override;

    // ---- components ------------------------------------------------------------------------------------
    // Top panel.
    QFrame *Panel1Top;
    QLineEdit *Edit_LabLocate;
    QPushButton *BitBtn_Locate;
    QToolButton *SpeedButton1;
    QLabel *Label_workingDate;
    QCheckBox *CheckBoxAutoNumber;
    QPushButton *BitBtn_New;
    QPushButton *BitBtn_Save;
    QListWidget *ListBox_NewLabDefualts;
    QListWidget *ListBox_NewLabCopy;
    QListWidget *ListBox_VerifyLabcomplete;
    QListWidget *ListBox_VerifyLabBeforePrint;
    QListWidget *ListBox_NextLab;
    QLabel *Label_LastLab;
    // Middle panel.
    QScrollArea *ScrollBox1;
    QMenu *PopupMenu1;
    QAction *Edit1;
    QAction *Information1;
    QAction *FindLab1;
    QAction *RouteCollection1;
    QLineEdit *EditLab;
    QLineEdit *EditCustomer_code;
    QToolButton *SpeedButton_Customer;
    QLineEdit *EditMonth;
    QLineEdit *EditDate_collected;
    QLineEdit *EditTime_Collected;
    QLineEdit *EditCol_by;
    QLineEdit *EditDate_received;
    QLineEdit *EditTime_received;
    QLineEdit *EditLocation;
    QLineEdit *EditLocation2;
    QLineEdit *edLocation;
    QLineEdit *EditPo;
    QLineEdit *EditComments;
    QLineEdit *EditSourceID;
    QLineEdit *editSamplePoint;
    QLineEdit *EditBottle;
    QPlainTextEdit *dbmLabsNotes;
    QComboBox *DBComboBoxTestType;
    QComboBox *DBComboBoxSample_Type;
    QComboBox *DBComboBoxDataBank;
    QComboBox *DBComboBoxRecvd_by;
    QComboBox *DBComboBoxEntered_by;
    QComboBox *DBComboboxCC_OSHD;
    QCheckBox *dbcSubmitted;
    QLabel *DBTextName;
    QLabel *DBTextAdd;
    QLabel *DBTextCity;
    QLabel *DBTextSouceName;
    QPushButton *BitBtn_Report;
    QPushButton *BitBtnFoot;
    QPushButton *btnPDF;
    QPushButton *Button2;
    QPushButton *BitBtn_Set;
    QPushButton *bitbtn_Route;
    QTabBar *TabControl1;
    QTabWidget *PageControl1;
    QWidget *TabSheetPayment;
    QWidget *TabSheetResults;
    QLineEdit *EditTotal_due;
    QLineEdit *EditPaid;
    QLineEdit *EditDate_Paid;
    QLineEdit *EditBalance;
    QLineEdit *EditInvoice_no;
    QLineEdit *EditDate_analysis;
    QLineEdit *EditTime_analysis;
    QLineEdit *EditReport_nox;
    QLineEdit *EditDate_reported;
    QLineEdit *EditReported_by;
    QLineEdit *EditBilling_type;
    QComboBox *DBComboBoxTech2;
    // Bottom panel.
    QWidget *PanelBottom;
    data::DbGrid *dbgLabChem;
    QMenu *PopupChem;
    QAction *CopyChem1;
    QAction *PasteOne1;
    QAction *PasteOneLine1;
    QAction *PasteAllLabID1;
    QAction *PasteAllMethod1;
    QAction *PasteAllQualifier1;
    QAction *GetDetectionLimits1;
    QAction *PrintWorksheet1;
    QGroupBox *GroupBox_Micro;
    QComboBox *DBComboBoxType_Of_Sample;
    QComboBox *DBComboBoxTest;
    QComboBox *DBComboBoxMethod;
    QComboBox *DBComboBoxTC;
    QComboBox *DBComboBoxFecal;
    QComboBox *DBComboBoxEcoli;
    QLineEdit *EditResidual_CL2;
    QLineEdit *EditDate_Start;
    QLineEdit *EditTime_Start;
    QComboBox *DBComboBoxTech;
    QLineEdit *EditPrev_Lab;
    QLineEdit *EditPrev_date;
    QFrame *PanelNitrate;
    QLineEdit *EditNitrate;
    QLineEdit *EditNitrateDate_Start;
    QLineEdit *EditNitrateTimeStart;
    QComboBox *DBComboBoxNitrateTech;
    QGroupBox *GroupBox_NELAC;
    QCheckBox *DBcbProperContainer;
    QCheckBox *DBcbEvidenceOfCooling;
    QCheckBox *DBcbProperTemp;
    QLineEdit *EditTemp;
    QCheckBox *DBcbOldSample;
    QCheckBox *DBcbLeak;
    QCheckBox *DBcbHeavyGrowth;
    QCheckBox *DBcbFailedNelac;
    QPlainTextEdit *DBmOther;
    QPlainTextEdit *EditCaseNarrative;

    // Last known column widths of the chemistry grid.
    std::vector<int> CWChem;
    // The names of the window's components, upper-cased (first show).
    QStringList FormObjectList;
    // The button that becomes the default when the screen is blanked.
    QPushButton *DefaultButton = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Escape drops the lab's unsaved changes (also those a refused save left on screen).
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    TDataModule_Lab1 &lab_;
    TdmXAppl &appl_;
    TdmCust &cust_;
    TLabNew &labNew_;
    TLabEntry entry_;
    data::FieldBinder *labBinder_;
    data::FieldBinder *h2oBinder_;
    bool readIniOnce_ = true;
    std::optional<quint64> combosAt_;  // TdmXAppl::SettingsGeneration when the pick lists were read
    bool customerModified_ = false;
    QHash<QString, std::function<void()>> handlers_;
    QWidget *exitWindow_ = nullptr;

    void buildWindow();
    QWidget *buildFields();
    QWidget *buildPages();
    QWidget *buildBottom();
    void wire();
    // ResetLabScreen; labShownAsRead: the lab's controls, bound to its source while it was read, show it already.
    void resetLabScreen(const QString &mode, const QString &testType, bool labShownAsRead);
    void applyChemColumns();
    void showCustomerTexts();
    // LocateDisplay; labSource: the customer's sources narrowed to the lab's
    // own (Locate shows them all at once instead).
    void showLocated(const QString &labNo, bool labSource);
    void showAddresses();
    void mirrorNumbering();
    void setSaveCaption(const QString &caption);
    void runHandler(const QString &name);
    void FormClose();
    // The combo boxes that ComboBoxFields names take their lists' items.
    void readComboLists();
    // The hidden list boxes show the lists read.
    void fillSettingLists();
    TForm_CustomerLookup *customerLookup() const;
    TfrmCustSourceLookup *sourceLookup() const;
    void sourceLookupFor(bool fillSamplePoint);
    // The caption says when the lab shown is reported and locked, and how to unlock it.
    void showLockState();
};

extern ui::Global<TForm_Lab1> Form_Lab1;
