/*
 * Fills the state lab PDF form from the mapping file pdflayout.txt in the program folder. Fill
 * loads the mapping lines into Memo1, opens the form, blanks the BlankFields, and passes each
 * line's words to applyLine. applyLine reads the value with valueOf and writes it through post or
 * tick, and methodBoxes then ticks the method boxes that H2oMethod marks for the lab's method. The
 * form is saved where the operator chooses in preview, or otherwise saved as output.pdf and
 * printed as a flattened temporary copy. post and tick need form_ and out_, which exist only
 * during Fill; Pending and the global SourceOrDist carry state from one mapping line to the next
 * and are cleared at the start of each Fill.
 */
#include "reporting/reports/StateLabForm.h"

#include "core/StartupValues.h"
#include "core/dmXAppl.h"
#include "core/ktuStringUtils.h"
#include "platform/data/Dataset.h"
#include "platform/data/Dates.h"
#include "platform/data/Db.h"
#include "platform/data/QueryDataset.h"
#include "platform/pdfform/PdfForm.h"
#include "platform/ui/Seam.h"
#include "samples/customers/dmCust.h"
#include "samples/labs/DataModule_Lab1.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QTime>

// Set by CBFOUR lines and read by FILLDS lines: its first letter, D or S, decides which of a
// FILLDS line's two fields gets the value.
QString SourceOrDist;

const QString TStateLabForm::ReportName = QStringLiteral("State Lab Form");

// Each of these fields gets "_" before any mapping line runs, so a field that no line fills still
// receives a value.
const QStringList TStateLabForm::BlankFields = {
    QStringLiteral("F[0].P1[0].SampleInitialPositive[0]"),   QStringLiteral("F[0].P1[0].SampleOriginalPostiveID[0]"),
    QStringLiteral("F[0].P1[0].MethodOther[0]"),             QStringLiteral("F[0].P1[0].LabUseReviewedByDate[0]"),
    QStringLiteral("F[0].P1[0].LabUseReviewedBy[0]"),        QStringLiteral("F[0].P1[0].SourceOriginalPositiveID[0]"),
    QStringLiteral("F[0].P1[0].SourceInitialPositive[0]"),   QStringLiteral("F[0].P1[0].VelmoraFooter[0]"),
    QStringLiteral("F[0].P1[0].SampleAddress[0]"),           QStringLiteral("F[0].P1[0].SampleLocation[0]"),
};

// Pairs an H2oMethod column with its check box. methodBoxes selects the columns in this order and
// reads the results by the same index, so the two must stay aligned.
const QList<std::pair<QString, QString>> TStateLabForm::MethodBoxes = {
    {QStringLiteral("SM19thed"), QStringLiteral("F[0].P1[0].CBMethod19[0]")},
    {QStringLiteral("SM20thed"), QStringLiteral("F[0].P1[0].CBMethod20[0]")},
    {QStringLiteral("SM21sted"), QStringLiteral("F[0].P1[0].CBMethod21[0]")},
    {QStringLiteral("SM9221B"), QStringLiteral("F[0].P1[0].CBMethod9221B[0]")},
    {QStringLiteral("SM9221D"), QStringLiteral("F[0].P1[0].CBMethod9221D[0]")},
    {QStringLiteral("SM9221DE"), QStringLiteral("F[0].P1[0].CBMethod9221DE[0]")},
    {QStringLiteral("SM9221DF"), QStringLiteral("F[0].P1[0].CBMethod9221DF[0]")},
    {QStringLiteral("SM9221E"), QStringLiteral("F[0].P1[0].CBMethod9221E[0]")},
    {QStringLiteral("SM9221F"), QStringLiteral("F[0].P1[0].CBMethod9221F[0]")},
    {QStringLiteral("SM9222B"), QStringLiteral("F[0].P1[0].CBMethod9222B[0]")},
    {QStringLiteral("SM9222BE"), QStringLiteral("F[0].P1[0].CBMethod9222BE[0]")},
    {QStringLiteral("SM9222BF"), QStringLiteral("F[0].P1[0].CBMethod9222BF[0]")},
    {QStringLiteral("SM9222BG"), QStringLiteral("F[0].P1[0].CBMethod9222BG[0]")},
    {QStringLiteral("SM9223"), QStringLiteral("F[0].P1[0].CBMethod9223[0]")},
    {QStringLiteral("Chromocult"), QStringLiteral("F[0].P1[0].CBMethodChromcult[0]")},
    {QStringLiteral("mColiBlue"), QStringLiteral("F[0].P1[0].CBMethodColiBlue[0]")},
    {QStringLiteral("Colilert"), QStringLiteral("F[0].P1[0].CBMethodColiert[0]")},
    {QStringLiteral("Colilert-18"), QStringLiteral("F[0].P1[0].CBMethodColiert18[0]")},
    {QStringLiteral("Coliscan"), QStringLiteral("F[0].P1[0].CBMethodColiscan[0]")},
    {QStringLiteral("Colisure"), QStringLiteral("F[0].P1[0].CBMethodColisure[0]")},
    {QStringLiteral("ColiTag"), QStringLiteral("F[0].P1[0].CBMethodColiTag[0]")},
    {QStringLiteral("Miagar"), QStringLiteral("F[0].P1[0].CBMethodMiagar[0]")},
    {QStringLiteral("Readycult"), QStringLiteral("F[0].P1[0].CBMethodReadycult[0]")},
};

namespace {

// Whole-word comparison that ignores case, used for table names, commands and the PLUS and NOT
// markers.
bool isWord(const QString &word, const char *what) { return word.compare(QLatin1String(what), Qt::CaseInsensitive) == 0; }

// The words a command reads (word 3 included).
int wordsNeeded(const QString &command)
{
    // Counts include the table, column and command words. CBFOUR needs 11: those three, four
    // values to compare and four boxes to tick.
    if (isWord(command, "CBFOUR")) return 11;
    for (const char *c : {"NOYES", "NOYESCL2", "AMPM", "FILLDS", "FILLDTDS"})
        if (isWord(command, c)) return 5;
    for (const char *c : {"FILL", "FILLDT", "CBSINGLE"})
        if (isWord(command, c)) return 4;
    return 3;
}

}  // namespace

// ListBox1 starts with a two-line header, and each post adds one "field=value" line under it.
TStateLabForm::TStateLabForm(TDataModule_Lab1 &lab, TdmCust &cust, TdmXAppl &appl)
    : ListBox1{QStringLiteral("Field=Value"), QStringLiteral("-----------")}, lab_(lab), cust_(cust), appl_(appl)
{
}

TStateLabForm::~TStateLabForm() = default;

// The program's folder callback when one is set, else the folder of the executable.
QString TStateLabForm::folder() const
{
    return ProgramFolder ? ProgramFolder() : QCoreApplication::applicationDirPath();
}

// A value that trims to "0" is dropped altogether, and an empty one is written as "__". A PLUS
// target is only logged. Otherwise each field that is missing or cannot show its value is recorded
// once in the outcome, however many lines write to it.
void TStateLabForm::post(const QString &field, const QString &value)
{
    QString v = value.trimmed();
    if (v == QLatin1String("0")) return;
    if (v.isEmpty()) v = QStringLiteral("__");
    ListBox1 << field + u'=' + v;
    if (isWord(field, "PLUS")) return;
    switch (form_->setValue(field, v)) {
    case pdfform::SetResult::Shown: break;
    case pdfform::SetResult::Missing:
        if (!out_->missing.contains(field)) out_->missing << field;
        break;
    case pdfform::SetResult::NotShown:
    case pdfform::SetResult::Refused:
        if (!out_->notShown.contains(field)) out_->notShown << field;
        break;
    }
}

// Word 0 names the source and word 1 the column. TEXT returns word 1 untrimmed as the value,
// SYSTEM reads an application variable, and an unknown source gives an empty value. A known
// dataset without the column throws even when the dataset is closed; a closed or empty dataset
// gives an empty value.
QString TStateLabForm::valueOf(const QStringList &words)
{
    const QString table = words.at(0).trimmed();
    const QString column = words.at(1);
    if (isWord(table, "TEXT")) return column;
    const bool owner = isWord(table, "OWNER"), system = isWord(table, "SYSTEM");
    if ((owner || system) && column.contains(QLatin1String("password"), Qt::CaseInsensitive))
        throw Failure{QStringLiteral("The mapping line \"%1\" reads the e-mail password; the form never receives it.")
                          .arg(words.join(u','))};
    if (system) return appl_.ApplVar(column.trimmed());
    data::Dataset *ds = nullptr;
    if (isWord(table, "CUSTOMER")) ds = cust_.Query_Customer;
    else if (isWord(table, "CUSTSRC")) ds = cust_.Query_Source;
    else if (isWord(table, "ADDRESS")) ds = cust_.Query_Address;
    else if (isWord(table, "LABS")) ds = lab_.Query_Lab;
    else if (isWord(table, "LABSH2O")) ds = lab_.Query_LabsH2o;
    else if (owner) ds = appl_.tblOwner_;
    if (!ds) return {};
    data::Field *f = ds->findField(column.trimmed());
    if (!f) throw Failure{QStringLiteral("%1 has no column \"%2\".").arg(table, column.trimmed())};
    if (!ds->active() || ds->isEmpty()) return {};
    return f->asString();
}

// A date stored as text is read from its first ten characters as an ISO date. A lab that is not
// found, a null value or a date that does not parse all give an empty string.
QString TStateLabForm::collectedDate(const QString &labNo)
{
    QSqlQuery q = lab_.Query_Lab->db()->exec(QStringLiteral("SELECT Date_collected FROM Labs WHERE LabNo = :LabNo"),
                                             {{QStringLiteral("LabNo"), labNo}});
    if (!q.next() || q.value(0).isNull()) return {};
    const QVariant v = q.value(0);
    const QDate d = v.metaType().id() == QMetaType::QString ? QDate::fromString(v.toString().left(10), Qt::ISODate)
                                                             : v.toDate();
    return d.isValid() ? data::formatDate(d) : QString();
}

// The first CBFOUR call sets "D". If it matched nothing, the next call switches to "S". A match
// appends the first letter again, as in "D" to "DD", which fixes the letter for the later calls.
// The value is compared without case against words 3 to 6, and a match ticks the box in word 7 to
// 10 at the same position.
void TStateLabForm::sourceFour(const QStringList &w, const QString &value)
{
    if (SourceOrDist.isEmpty()) SourceOrDist = QStringLiteral("D");
    else if (SourceOrDist.size() == 1) SourceOrDist = QStringLiteral("S");
    const QString v = value.toUpper();
    for (int k = 0; k < 4; ++k)
        if (v == w.at(3 + k).toUpper()) {
            tick(w.at(7 + k));
            SourceOrDist += SourceOrDist.left(1);
            return;
        }
}

// Words: 0 source, 1 column, 2 command, 3 target, 4 second target. Too few words for the command
// throws, which stops the whole Fill. Word 3 being PLUS turns a FILL or FILLDT line into one that
// only collects text.
void TStateLabForm::applyLine(const QStringList &w)
{
    if (w.size() < 3)
        throw Failure{QStringLiteral("The mapping line \"%1\" has %2 words; a line needs at least 3.")
                          .arg(w.join(u',')).arg(w.size())};
    const QString command = w.at(2).trimmed();
    const int needed = wordsNeeded(command);
    if (w.size() < needed)
        throw Failure{QStringLiteral("The mapping line \"%1\" has %2 words; %3 needs %4.")
                          .arg(w.join(u',')).arg(w.size()).arg(command).arg(needed)};
    const QString value = valueOf(w);
    const QString target = w.size() > 3 ? w.at(3) : QString();
    const bool plus = isWord(target, "PLUS");

    // Example: a PLUS line with value "Ann" leaves Pending as "  Ann"; then a line with target F
    // and value "Rome" posts "_" to F and then "Ann  Rome", and clears Pending.
    if (isWord(command, "FILL")) {
        if (plus) {
            Pending += QStringLiteral("  ") + value;
        } else {
            post(target, QStringLiteral("_"));
            post(target, (Pending + QStringLiteral("  ") + value).trimmed());
            Pending.clear();
        }
    } else if (isWord(command, "FILLDT")) {
        if (plus) {
            Pending = value;
        } else {
            post(target, Pending.isEmpty() ? value.trimmed() : (Pending + QString(8, u' ') + value).trimmed());
            Pending.clear();
        }
    } else if (isWord(command, "CBSINGLE")) {
        bool on = value != QLatin1String("ABSENT") && value != QLatin1String("False");
        if (isWord(w.last().trimmed(), "NOT")) on = !on;
        if (on) tick(target);
    } else if (isWord(command, "NOYES")) {
        tick(value == QLatin1String("True") ? w.at(4) : target);
    } else if (isWord(command, "NOYESCL2")) {
        tick(value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0 ? target : w.at(4));
    } else if (isWord(command, "AMPM")) {
        QString t = value.trimmed();
        if (t.isEmpty()) return;
        // A time without a colon gets one before its last two digits, so "930" becomes "9:30" and
        // ticks word 3 (hour 9), while "1415" becomes "14:15" and ticks word 4. An empty value
        // ticks nothing; a value that fits none of the formats throws.
        if (!t.contains(u':')) t.insert(std::max<qsizetype>(0, t.size() - 2), u':');
        QTime time;
        for (const char *f : {"h:mm", "h:mm:ss", "h:mm AP", "h:mm:ss AP", "h:mmAP"}) {
            time = QTime::fromString(t, QLatin1String(f));
            if (time.isValid()) break;
        }
        if (!time.isValid()) throw Failure{QStringLiteral("\"%1\" is not a valid time.").arg(value)};
        tick(time.hour() < 12 ? target : w.at(4));
    } else if (isWord(command, "FILLDS")) {
        if (SourceOrDist.startsWith(u'D')) post(target, value);
        else if (SourceOrDist.startsWith(u'S')) post(w.at(4), value);
    } else if (isWord(command, "FILLDTDS")) {
        const QString date = collectedDate(value.trimmed());
        const data::Field *type = lab_.Query_Lab->findField(QStringLiteral("Sample_Type"));
        const QString kind = type && lab_.Query_Lab->active() && !lab_.Query_Lab->isEmpty() ? type->asString() : QString();
        if (kind == QLatin1String("D")) post(target, date);
        else if (kind == QLatin1String("S")) post(w.at(4), date);
    } else if (isWord(command, "CBFOUR")) {
        sourceFour(w, value);
    }
}

// Nothing is ticked or posted when the lab has no water row. A method with no H2oMethod row ticks
// no boxes, and then the Other field is not touched either.
void TStateLabForm::methodBoxes()
{
    data::Dataset &h2o = *lab_.Query_LabsH2o;
    if (!h2o.active() || h2o.isEmpty()) return;
    const QString method = h2o.fieldByName(QStringLiteral("Method")).asString();
    // "Colilert-18" is quoted with the catalogue's spelling.
    data::Db &db = *lab_.Query_Lab->db();
    QStringList select;
    for (const auto &[column, box] : MethodBoxes) {
        // Each column name is checked against H2oMethod and taken with the catalogue's spelling; a
        // column that is not there throws before the query runs.
        const data::ColumnInfo *c = db.table(QStringLiteral("H2oMethod")).column(column);
        if (!c) throw Failure{QStringLiteral("H2oMethod has no column \"%1\".").arg(column)};
        select << (column.contains(u'-') ? u'"' + c->name + u'"' : c->name);
    }
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM H2oMethod WHERE Method = :Method").arg(select.join(u',')),
                          {{QStringLiteral("Method"), method}});
    if (!q.next()) return;
    // Index i of the result is the column of MethodBoxes.at(i). A value of "true" in any case, or
    // "1", ticks that box.
    for (int i = 0; i < MethodBoxes.size(); ++i)
        if (q.value(i).toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || q.value(i).toString() == QLatin1String("1"))
            tick(MethodBoxes.at(i).second);
    const QString other = h2o.fieldByName(QStringLiteral("Other")).asString();
    // Any Other text except "_" ticks the Other box and is written out; otherwise the field gets
    // "_".
    if (!other.isEmpty() && other != QLatin1String("_")) {
        tick(QStringLiteral("F[0].P1[0].cbSampleInvOther[0]"));
        post(QStringLiteral("F[0].P1[0].SampleInvalidOther[0]"), other);
    } else {
        post(QStringLiteral("F[0].P1[0].SampleInvalidOther[0]"), QStringLiteral("_"));
    }
}

// out_ points at the local outcome only until this method returns. Failure and standard exceptions
// both end in out.error, and form_ and out_ are released on every path.
TStateLabForm::Outcome TStateLabForm::Fill()
{
    Outcome out;
    out_ = &out;
    ui::BusyCursor busy;
    SourceOrDist.clear();
    Pending.clear();
    const QDir dir(folder());
    try {
        const QString layout = dir.filePath(QStringLiteral("pdflayout.txt"));
        QFile file(layout);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw Failure{QStringLiteral("Cannot open the mapping file %1: %2").arg(layout, file.errorString())};
        Memo1 = memoLines(QString::fromUtf8(file.readAll()));
        QString error;
        form_ = pdfform::Form::open(dir.filePath(QStringLiteral("pdf/LabForm2010c.pdf")), &error);
        if (!form_) throw Failure{error};

        // The blanks go first, so any mapping line that writes the same field overrides them.
        for (const QString &field : BlankFields) post(field, QStringLiteral("_"));
        for (const QString &line : std::as_const(Memo1)) {
            // Lines shorter than two characters and any line holding "--" are skipped, which keeps
            // the header and separator lines out.
            if (line.size() < 2 || line.contains(QLatin1String("--"))) continue;
            QStringList words;
            ktuBuildWordList(line, &words);
            applyLine(words);
        }
        methodBoxes();

        form_->dropXfa();
        // The viewer is asked to redraw the fields only when some value could not be drawn into
        // the form.
        form_->setNeedAppearances(!out.notShown.isEmpty());
        const QString output = dir.filePath(QStringLiteral("output.pdf"));
        const bool preview = Preview ? Preview() : pdfpreview;
        // In preview the operator picks the file. Cancelling returns an outcome that is not ok,
        // with no message, and nothing is saved or printed.
        if (preview) {
            const QString chosen = ui::seam().saveFileName(QStringLiteral("Save the filled form"), output,
                                                           QStringLiteral("PDF files (*.pdf)"));
            if (chosen.isEmpty()) {
                form_.reset();
                out_ = nullptr;
                return out;  // cancelled: nothing saved
            }
            // ".pdf" is added when the chosen name does not already end with it in any case.
            out.saved = chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".pdf");
            if (!form_->save(out.saved, &error)) throw Failure{error};
        } else {
            if (!form_->save(output, &error)) throw Failure{error};
            out.saved = output;
            // Print filters drop form fields: the printed copy, read back from
            // the saved form, carries them drawn into the page.
            std::unique_ptr<pdfform::Form> printed = pdfform::Form::open(output, &error);
            if (!printed) throw Failure{error};
            printed->flatten();
            const QByteArray pdf = printed->bytes(&error);
            if (pdf.isEmpty()) throw Failure{error};
            // The printed copy: unique, owner-only, gone once the print server has it.
            QTemporaryFile copy(QDir::temp().filePath(QStringLiteral("velmora-stateform-XXXXXX.pdf")));
            if (!copy.open() || copy.write(pdf) != pdf.size() || !copy.flush())
                throw Failure{QStringLiteral("Cannot write the copy to print: ") + copy.errorString()};
            // The mapping lines in Memo1 are replaced by the one-line print summary.
            Memo1.clear();
            if (PrintPdf) out.print = PrintPdf(copy.fileName());
            Memo1 << QStringLiteral("%1: printed on %2 printer(s), %3 refused")
                         .arg(ReportName).arg(out.print.printed).arg(out.print.failed);
        }
        out.ok = true;
    } catch (const Failure &f) {
        out.error = f.text;
    } catch (const std::exception &e) {
        out.error = QString::fromLocal8Bit(e.what());
    }
    form_.reset();
    out_ = nullptr;

    // Errors are shown once here; after a success, missing fields and values that cannot be shown
    // are reported together as one warning.
    if (!out.ok) {
        ui::seam().message(out.error, ui::Seam::Icon::Error);
        return out;
    }
    QStringList report;
    if (!out.missing.isEmpty())
        report << QStringLiteral("The form has no field %1; the rest was filled.").arg(out.missing.join(QStringLiteral(", ")));
    if (!out.notShown.isEmpty())
        report << QStringLiteral("The form cannot show the value of %1 (too wide, or characters outside its font); "
                                 "the value is kept for viewers that draw it.")
                      .arg(out.notShown.join(QStringLiteral(", ")));
    if (!report.isEmpty()) ui::seam().message(report.join(u'\n'), ui::Seam::Icon::Warning);
    return out;
}
