#pragma once
// The health department's EDI file: the microbiology pass (one record per
// lab of DMAcctAr->Query_BuildInv) and the chemistry pass (per lab of
// DMAcctAr->Query_Temp1 a sample record and one record per result), and the
// file saved or printed from the text. No widgets: progress goes to
// OnProgress, messages through ui::seam().
//
//   THDEDIFile edi(*DMAcctAr);
//   THDEDIFile::Result r = edi.RunEDIRpt();   // r.lines; r.error when it stopped
//
// The format has no escape: every field is written between double quotes as
// it stands, fields are joined by one comma, lines by CR LF with none after
// the last, in Latin-1. A value that would break a record (a double quote, a
// control character, a character outside Latin-1) stops the pass at its lab,
// as a customer without a water-system id does: the records built so far
// stay and Result::error says which customer, lab and column. A comma inside
// a value stays: the quotes carry it.
//
// Nothing is written to the database: labs are not marked as submitted.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class TDMAcctAr;
namespace data {
class Db;
}

// The passes of the EDI window: the microbiology labs' file, the chemistry
// results' text, or none.
enum class TEdiPass { None, Labs, Chemistry };

class THDEDIFile {
public:
    explicit THDEDIFile(TDMAcctAr &accounts);

    struct Result {
        QStringList lines;  // the records, trailing empty lines trimmed
        QString error;      // empty when the pass ran through, else the message that stopped it
    };

    // The microbiology pass over Query_BuildInv (Query_CustomerR and Query_H2o
    // per lab). DataSource_BuildInv is disabled while it runs and enabled
    // again only when it ran through.
    Result RunEDIRpt();
    // The chemistry pass over Query_Temp1.
    Result RunEDIChmRpt();

    // The accreditation number written into every record (CertLabID).
    QString certLabId;
    // Progress: (value, maximum); (0, rows) at the start and at the end.
    std::function<void(int, int)> OnProgress;

    // ---- source lookups (on Query_Temp2, bound parameters) -------------------------------
    // The first matching source's WSFSTATECODE; none: the "has no Source Info"
    // message and an empty result. An empty source id is taken as "A"; one of
    // fewer than three characters is matched against SouceID, else against
    // WSFSTATECODE.
    QString GetSourceWSF(const QString &customerCode, const QString &sourceId);
    // The lab's own SamplePoint, else the single matching source's SAMPLEPOINT, else "".
    QString GetSourceSamplePoint(const QString &customerCode, const QString &labNo, const QString &sourceId);
    // The single matching source's SourceName, else waterSystemSources, cut
    // before its first blank ("" without a blank); "" for an empty source id.
    QString GetSourceID(const QString &customerCode, const QString &sourceId, const QString &waterSystemSources);

    // ---- field rules ---------------------------------------------------------------------
    // The text padded on the right with blanks to length and cut to it.
    static QString FixedLength(const QString &text, int length);
    // Characters 3 to 7 of the customer's ID, padded to five; five blanks: none.
    static QString WaterSystemId(const QString &customerId);
    // Routine R, Repeat P, Special S, Confirmation C, Assessment A, Triggered T
    // (exact case); another value of two or more characters R; shorter unchanged.
    static QString SampleType(const QString &typeOfSample);
    // "PRESENT" Y, "ABSENT" N in any case; else "".
    static QString PresentAbsent(const QString &value);
    // Prev_Lab with "-" turned into "_" when the sample type code is P, C, T or A; else "".
    static QString PreviousLab(const QString &sampleTypeCode, const QString &prevLab);
    // "" for exactly "N/A", else unchanged.
    static QString ResidualChlorine(const QString &value);
    // The MethodCode entry named method (any case): up to 20 characters after
    // its first "(", without ")"; without "(" the text whole; no entry "".
    static QString StateMethodCode(const QStringList &methodCodes, const QString &method);
    // The lab number without "-".
    static QString LabNumber(const QString &labNo);
    // The location without "'".
    static QString MicroLocation(const QString &location);
    // MM/dd/yyyy; "" for no date.
    static QString DateField(const QDate &date);
    // The text before its first blank; "" when it has none.
    static QString SourceIdText(const QString &text);
    // "f1","f2",...
    static QString Record(const QStringList &fields);
    // A chemistry sample record: Record(fields) followed by ,"
    static QString SampleRecord(const QStringList &fields);
    // "C:\DATA\" + accreditation number + "-" + MMddyyyy + ".TXT".
    static QString ProposedFileName(const QString &certLabId, const QDate &date);
    // Why an accreditation number cannot be part of a file name ("/", "\" or ".."); "" when it can.
    static QString UnsafeFileNamePart(const QString &certLabId);
    // What in the value the file cannot carry ("a double quote", "a control
    // character", "a character outside Latin-1"); "" for a clean value.
    static QString Unwritable(const QString &value);
    // The message of a value the file cannot carry.
    static QString UnwritableMessage(const QString &customerCode, const QString &labNo, const QString &column,
                                     const QString &what);
    // Trailing lines that are empty or hold only blanks and control characters removed.
    static QStringList RTTrim(QStringList lines);

    // ---- the file ------------------------------------------------------------------------
    // The bytes of the file for a text of lines joined by "\n" (or Qt's
    // paragraph separator): CR LF between lines, Latin-1. A character outside
    // Latin-1 gives no bytes and, in *error, which line holds it.
    static QByteArray FileBytes(const QString &text, QString *error = nullptr);
    // Save to Disk: refused with runErr after a stopped pass; else the save
    // dialog starts at the box's name (a drive path mapped under dataRoot),
    // the choice goes back into fileName, an existing file is replaced only
    // when confirmed, and the file is written whole or not at all. True when
    // the file was written.
    static bool SaveToDisk(QString &fileName, const QString &text, const QString &runErr, const QString &dataRoot);
    // The text as a PDF (fixed-pitch font, empty title) to the default
    // printer; a refusal is said through the seam. True when the job was accepted.
    static bool PrintText(const QString &text);

    static const QString SaveCaption;  // "Save EDI File"

    // ---- the statement a pass reads its rows with ------------------------------------------
    // The lab numbers in :labs and the customer codes in :codes, each one
    // list parameter (data::textList), so that a pass's rows come in one
    // statement whatever their number: per lab number its lab row and LabsH2o
    // row; per customer code the customer with each of its sources
    // (CustSrcRowID order).
    static QString PassRowsSql(const data::Db &db);

private:
    TDMAcctAr &acct_;
    // The rows a pass looks up, read ahead for all its labs in a few statements.
    struct Ahead;
    bool stopAt(Result &r, const QString &message);
    void progress(int value, int max) const;
    data::Db &db() const;
    // The lab rows with their LabsH2o rows, the customers' ids and sources.
    void read(Ahead &ahead, QStringList labNos, QStringList customerCodes);
    static QString sourceWSF(const Ahead &ahead, const QString &customerCode, const QString &sourceId);
    static QString samplePoint(const Ahead &ahead, const QString &customerCode, const QString &labNo,
                               const QString &sourceId);
    static QString sourceID(const Ahead &ahead, const QString &customerCode, const QString &sourceId,
                            const QString &waterSystemSources);
};
