#pragma once
// What the lab report templates print that is worked out from a lab's
// values: plain rules, shared by the microbiology and chemistry layouts.
#include <QString>
#include <QStringList>

namespace labreport {

// The sample location as printed: Location followed directly by Location2.
QString Location(const QString &location, const QString &location2);

// The date of an earlier lab from its number: characters 5-6, "/", 7-8, "/",
// 1-4 (20240315-001 gives 03/15/2024), only when characters 1-8 are a valid
// year, month and day; anything else (another prefix pattern, a short or
// empty number) gives an empty text.
QString PrevLabDate(const QString &prevLab);

// The method boxes of a microbiology method text, by case-sensitive
// substring: "CL" Colilert, "CS" Colisure, "C18" Colilert 18.
struct MethodBoxes {
    bool colilert = false;
    bool colisure = false;
    bool colilert18 = false;
};
MethodBoxes MethodChecks(const QString &method);

// A "Yes"/"No" text read as a Boolean: true when it begins with Y, y, T or t.
bool YesText(const QString &text);

// A chemistry result as the health-department layouts print it. A result
// that begins with "ND@" prints as "ND" with the detection limit, the text
// from its fourth character (at most 20 characters), beside it; otherwise
// the result as it is, and limit holds what the caller gave.
struct SplitResult {
    QString result;
    QString limit;
};
SplitResult SplitNd(const QString &results, const QString &otherwiseLimit = {});

// A detection limit as printed: every "@" removed.
QString DetLimit(const QString &detLimit);

// The source identifier and name of the health-department layouts: the
// lab's SourceID with the name of that source row when the lab has one;
// otherwise the customer's water-system sources text split at its first "/"
// (identifier before, name after); otherwise both empty.
struct SourceLabels {
    QString id;
    QString name;
};
SourceLabels Source(const QString &labSourceId, const QString &sourceName, const QString &waterSystemSources);

// The footer memo of the microbiology test report: the lines of the list,
// then, when the lab has a footer memo, a line break and the memo (only the
// memo when the list is empty).
QString Micro2Footer(const QStringList &list, const QString &labFooter);

// The receipt's sample type: "MicroBiological Test" for test type "M",
// "Chemical Test" otherwise.
QString ReceiptSampleType(const QString &testType);

}  // namespace labreport
