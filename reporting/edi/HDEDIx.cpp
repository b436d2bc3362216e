/*
 * Lays out the EDI window in code and, when the program shows it, runs the pass that Execute or
 * SetPass chose. runPass is the single path for both passes. It clears RunErr and the text, holds
 * the window disabled under a busy cursor and sends the pass's progress to Progress. It turns
 * anything the pass throws into the stopping message, then sets RunErr and shows whatever lines
 * were built. Only the microbiology pass then rewrites the file-name box, with the message or a
 * proposed name. Save and Print read the editor's raw text. Every close goes through done(), which
 * closes the three queries a pass reads.
 */
#include "reporting/edi/HDEDIx.h"

#include "core/WorkingDate.h"
#include "platform/data/DataSource.h"
#include "platform/data/QueryDataset.h"
#include "platform/os/Os.h"
#include "platform/ui/Seam.h"
#include "reporting/edi/HDEDIFile.h"
#include "reporting/billing/BillingSelections.h"
#include "samples/customers/DMAcctAr.h"

#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTextBlock>
#include <QVBoxLayout>

// Set from each pass's result at the end of runPass and read by Save to Disk, so a stop holds
// until the next pass runs.
QString RunErr;
ui::Global<TForm_HDEDIx> Form_HDEDIx;

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    // Auto-default is turned off so that Enter pressed in the file-name box does not click Save,
    // Print or Close.
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

TForm_HDEDIx::TForm_HDEDIx(TDMAcctAr &accounts, QWidget *parent) : QDialog(parent), acct_(accounts)
{
    setObjectName(QStringLiteral("Form_HDEDIx"));

    auto *panel = new QFrame(this);
    Panel1 = panel;
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFrameShape(QFrame::StyledPanel);
    Label1 = new QLabel(QStringLiteral("HD-EDI Data"), panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont heading = Label1->font();
    heading.setBold(true);
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    Label1->setFont(heading);
    auto *panelRow = new QHBoxLayout(panel);
    panelRow->addWidget(Label1);
    panelRow->addStretch();

    RichEdit1 = new QPlainTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // No wrapping, so each record stays on one screen line.
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    Label2 = new QLabel(QStringLiteral("&File Name:"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    // The chemistry pass never rewrites this box, so its save starts from this text or from
    // whatever an earlier pass left there.
    Edit_Filename = new QLineEdit(QStringLiteral("A:\\email.rpt"), this);
    Edit_Filename->setObjectName(QStringLiteral("Edit_Filename"));
    Label2->setBuddy(Edit_Filename);
    BitBtn_SaveDisk = button(this, "BitBtn_SaveDisk", QStringLiteral("&Save to Disk"));
    BitBtn_Print = button(this, "BitBtn_Print", QStringLiteral("&Print"));
    BitBtn_Close = button(this, "BitBtn_Close", QStringLiteral("&Close"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(Label2);
    fileRow->addWidget(Edit_Filename, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn_SaveDisk);
    buttons->addWidget(BitBtn_Print);
    buttons->addStretch();
    buttons->addWidget(BitBtn_Close);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(panel);
    outer->addWidget(RichEdit1, 1);
    outer->addLayout(fileRow);
    outer->addLayout(buttons);
    resize(760, 440);

    connect(BitBtn_SaveDisk, &QPushButton::clicked, this, &TForm_HDEDIx::BitBtn_SaveDiskClick);
    connect(BitBtn_Print, &QPushButton::clicked, this, &TForm_HDEDIx::BitBtn_PrintClick);
    // Close accepts the dialog, which ends in done() and so closes the queries.
    connect(BitBtn_Close, &QPushButton::clicked, this, &QDialog::accept);
}

TForm_HDEDIx::~TForm_HDEDIx()
{
    // The global is cleared only when it points at this window, so destroying another instance
    // leaves the program's one in place.
    if (Form_HDEDIx.made() == this) Form_HDEDIx = nullptr;
}

int TForm_HDEDIx::Execute(const QString &reportName, TEdiPass pass)
{
    setWindowTitle(reportName);
    // The pass is stored before the modal run starts, because the show that the run triggers is
    // what starts it.
    pass_ = pass;
    return ui::seam().execModal(*this);
}

void TForm_HDEDIx::showEvent(QShowEvent *event)
{
    if (!fixedPitchSet_) {
        // Resolved on first show, not when the window is made: it loads a
        // font engine of its own, which start-up need not pay for.
        QFont courier(QStringLiteral("Courier"));
        courier.setStyleHint(QFont::TypeWriter);
        courier.setFixedPitch(true);
        // QFontInfo reports the font actually matched; when the match for Courier is not
        // fixed-pitch, the system's fixed font is used so that the columns line up.
        if (!QFontInfo(courier).fixedPitch()) courier = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        RichEdit1->setFont(courier);
        fixedPitchSet_ = true;
    }
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example when the window is restored; only
    // the program's own show runs the pass, so restoring it does not rebuild the text.
    if (!event->spontaneous()) FormShow();
}

void TForm_HDEDIx::done(int result)
{
    // Accept, reject and Escape all pass through done(), so the queries are closed on every way
    // out.
    FormClose();
    QDialog::done(result);
}

void TForm_HDEDIx::FormShow()
{
    switch (pass_) {
    case TEdiPass::Labs: RunEDIRpt(); break;
    case TEdiPass::Chemistry: RunEDIChmRpt(); break;
    case TEdiPass::None: break;
    }
}

void TForm_HDEDIx::FormClose()
{
    for (data::QueryDataset *q : {acct_.Query_BuildInv, acct_.Query_H2o, acct_.Query_CustomerR}) q->close();
}

void TForm_HDEDIx::showLines(const QStringList &lines)
{
    // No line break follows the last line; the caret waits at the start of it.
    RichEdit1->setPlainText(lines.join(QLatin1Char('\n')));
    QTextCursor caret(RichEdit1->document()->lastBlock());
    caret.movePosition(QTextCursor::StartOfBlock);
    RichEdit1->setTextCursor(caret);
    // Focus goes to the file name, which is the next thing to check before saving.
    Edit_Filename->setFocus();
}

// Runs a pass with the hourglass; a failure is said and counts as a stop.
THDEDIFile::Result TForm_HDEDIx::runPass(const std::function<THDEDIFile::Result(THDEDIFile &)> &pass)
{
    RunErr.clear();
    RichEdit1->clear();
    RichEdit1->setLineWrapMode(QPlainTextEdit::NoWrap);
    THDEDIFile::Result r;
    {
        ui::BusyCursor busy;
        // The progress keeps the window answering: its controls wait for the end.
        setEnabled(false);
        // The guard re-enables the window whether the pass returns or throws.
        const auto enable = qScopeGuard([this] { setEnabled(true); });
        try {
            THDEDIFile edi(acct_);
            edi.certLabId = CurrentCertLabID();
            edi.OnProgress = [this](int value, int max) {
                // With no progress target the values are dropped.
                if (!Progress) return;
                Progress->setMaximum(max);
                Progress->setPosition(value);
            };
            r = pass(edi);
        } catch (const std::exception &e) {
            // A thrown pass never reports its end, so the bar is reset here to 0 of 1.
            if (Progress) {
                Progress->setMaximum(1);
                Progress->setPosition(0);
            }
            // A database error contributes its own message; any other exception contributes its
            // what() text, read as local 8-bit.
            const auto *db = dynamic_cast<const data::DbError *>(&e);
            r.error = db ? db->message() : QString::fromLocal8Bit(e.what());
            ui::seam().message(r.error, ui::Seam::Icon::Error);
        }
    }
    RunErr = r.error;
    // After a throw, r.lines is empty and the editor is cleared; after a stop, the records built
    // before the stopping lab are shown.
    showLines(r.lines);
    return r;
}

void TForm_HDEDIx::RunEDIRpt()
{
    runPass([](THDEDIFile &edi) { return edi.RunEDIRpt(); });
    if (!RunErr.isEmpty()) {
        // The message takes the place of the file name; Save to Disk refuses anyway while RunErr
        // holds it.
        Edit_Filename->setText(RunErr);
        return;
    }
    // An accreditation number such as one containing "/" would lead the name out of C:\DATA\, so
    // the box is left empty and the reason is shown instead.
    if (const QString why = THDEDIFile::UnsafeFileNamePart(CurrentCertLabID()); !why.isEmpty()) {
        Edit_Filename->clear();
        ui::seam().message(why, ui::Seam::Icon::Warning);
        return;
    }
    Edit_Filename->setText(THDEDIFile::ProposedFileName(CurrentCertLabID(), Today()));
}

void TForm_HDEDIx::RunEDIChmRpt()
{
    runPass([](THDEDIFile &edi) { return edi.RunEDIChmRpt(); });
}

void TForm_HDEDIx::BitBtn_SaveDiskClick()
{
    QString name = Edit_Filename->text();
    // An empty DataRoot falls back to the program's data folder.
    const QString root = DataRoot.isEmpty() ? os::dataDir() : DataRoot;
    // The raw text keeps the paragraph separators between lines, which FileBytes accepts. The name
    // is written back only when there was no stop, so a refused save leaves the message in the
    // box.
    THDEDIFile::SaveToDisk(name, RichEdit1->document()->toRawText(), RunErr, root);
    if (RunErr.isEmpty()) Edit_Filename->setText(name);
}

void TForm_HDEDIx::BitBtn_PrintClick()
{
    // Printing ignores RunErr, so the text of a stopped pass can still be printed.
    THDEDIFile::PrintText(RichEdit1->document()->toRawText());
}
