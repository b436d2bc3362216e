#pragma once
// The source lookup: the current customer's water sources (dmCust's
// DataSource_Source), through which the lab window picks one. Shown through
// ui::seam().execModal after Sync_SourceID(code, "*"). Accepted: the current
// row of DataSource_Source is the chosen source, its WSFSTATECODE also in Label1.
#include "core/LookupParts.h"
#include "platform/ui/Lazy.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TdmCust;

class TfrmCustSourceLookup : public TLookupDialog {
    Q_OBJECT
public:
    // The window's height as designed; each show sizes it from this (plus the rows).
    static constexpr int DesignHeight = 330;
    // How far the show looks ahead for the distribution sample point.
    static constexpr int DistLookAhead = 10;

    explicit TfrmCustSourceLookup(TdmCust *module, QWidget *parent = nullptr);
    ~TfrmCustSourceLookup() override;

    // Handlers, callable from tests.
    void FormShow() override;
    void btnOkClick();
    void PageControl1Change();
    // The height a show gives the window for this many source rows.
    int heightFor(int rows) const;

    QTabWidget *PageControl1;
    QWidget *tsLookup;
    data::DbGrid *DBGrid1;
    QWidget *tsFill;
    QPlainTextEdit *memStateCode;
    data::DbGrid *DBGrid2;
    QPushButton *btnMerge;
    QLabel *Label1;
    QPushButton *btnClose;
    QPushButton *btnOk;

private:
    TdmCust *module_;
};

extern ui::Global<TfrmCustSourceLookup> frmCustSourceLookup;
