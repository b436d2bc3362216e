#pragma once
// Result entry on the current lab, without a window: the typing rules of the
// residual chlorine and nitrate of a microbiology lab, the split location
// entry, copying one chemistry line and pasting parts of it into other rows,
// detection limits from the catalogue, the checks before a chemistry report
// prints and the analysis date the prints give. The lab window's handlers call
// these; they work on the lab data module's views and say what they refuse
// through ui::seam().
//
// Rules worth knowing:
// - The names in RequiredFieldsLabBeforePrint are checked against Labs: a
//   name that is no column stops the check with a message naming the setting.
// - A lab whose last chemistry row has no test date gets no analysis date.
// - Residual chlorine leaves the edit as "N/A", "ND@0.1" or a number with two
//   decimals and at least two digits before the point (half away from zero).
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class TDataModule_Lab1;
class TdmXAppl;
namespace data {
class Dataset;
class MemDataset;
}

class TLabResults {
public:
    TLabResults(TDataModule_Lab1 &lab, TdmXAppl &appl);
    ~TLabResults();
    TLabResults(const TLabResults &) = delete;
    TLabResults &operator=(const TLabResults &) = delete;

    // ---- settings ----------------------------------------------------------------------
    void ReadSettings();               // the two below
    // ReadSettings when the settings changed since they were read; the nitrate
    // box and the check before a print run it first.
    void RefreshSettings();
    QString NitrateDefault;            // NitrateDefault: stored for a nitrate typed as "ND"
    QStringList ListBox_VerifyLabBeforePrint;  // RequiredFieldsLabBeforePrint

    // ---- microbiology results ------------------------------------------------------------
    // The residual chlorine box after a keystroke: the text it shows next and
    // the message to show (empty: none).
    struct Typed {
        QString text;
        QString message;
    };
    static Typed ResidualTyping(const QString &text);
    // The value stored when the box is left: "N/A" and "ND@0.1" as they are,
    // a number as "00.00"; nothing when it is no number.
    static std::optional<QString> ResidualStored(const QString &value);
    // The handlers on the microbiology view: typing (only while the row is
    // being written; the field takes the text) returns the text the box
    // shows; leaving stores the normal form or says "Invalid input - N/A or xx.xx".
    QString EditResidual_CL2Change(const QString &text);
    void EditResidual_CL2Exit();
    // "ND" (exactly) becomes NitrateDefault; anything else stays.
    static QString NitrateStored(const QString &value, const QString &nitrateDefault);
    void EditNitrateExit();

    // ---- the lab row ---------------------------------------------------------------------
    // The free location entry: characters 1-20 and 21 on (at most 999).
    static std::pair<QString, QString> SplitLocation(const QString &text);
    // Leaving edLocation: text goes into Location and Location2 (the lab row
    // in edit); returns true when the box is to be emptied.
    bool edLocationExit(const QString &text);

    // ---- chemistry lines -------------------------------------------------------------------
    enum class Paste { Results, LabID, Method, Qualifier };
    static QStringList PastedColumns(Paste kind);
    // Copies the current chemistry row into the copy buffer tblCopyChem_.
    void CopyChem();
    // Paste One: the results of the buffer into the current row.
    void PasteOne();
    // Paste All: from the current row to the lab's last, into each row that
    // qualifies (a method for results, identification and method; a
    // qualifier already there for the qualifier).
    void PasteAll(Paste kind);
    // The buffer; null until the first copy.
    data::MemDataset *tblCopyChem_() const { return copy_.get(); }
    // Forgets the copied line (Locate closes the buffer).
    void CloseCopyBuffer();

    // DetLimit of every chemistry row from the first group membership of its
    // code (testsub, by group code and member order) or else its Tests row.
    void GetDetectionLimits();

    // ---- before a chemistry print -------------------------------------------------------
    // Required lab columns and analytes with a method but no test date; every
    // failure shows its message. lastAnalysis: the Test_Date of the last row
    // (invalid when empty).
    bool VerifyLabData(QDate &lastAnalysis);
    // A chemistry lab without analysis date takes d; an invalid d sets nothing.
    void DoAnalysisDate(const QDate &d);

    // Deletes the rows of the table whose column (and second column, when
    // given) is null. The names are checked against the schema first.
    void DeleteBlankRec(const QString &table, const QString &column, const QString &column2 = {});

private:
    TDataModule_Lab1 &lab_;
    TdmXAppl &appl_;
    std::optional<quint64> settingsAt_;  // TdmXAppl::SettingsGeneration when they were read
    std::unique_ptr<data::MemDataset> copy_;
    bool copied() const;
    void pasteInto(Paste kind);
};
