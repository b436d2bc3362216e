#pragma once
// What the invoice and account list templates share: their list settings,
// the chemistry-description rule of the lab lists, the print stamp of their
// headings.
#include "platform/data/Dataset.h"
#include "platform/report/Report.h"
#include "reporting/templates/ReportTemplate.h"

#include <QStringList>

class TdmCombinedReports;

namespace accounts {

constexpr double Width = 195.9;  // Letter between margins of 10 mm
constexpr Qt::Alignment Right = Qt::AlignRight | Qt::AlignTop;

// A list's set-up: its name and title, Letter portrait, 9 pt, its rows.
void ListSetup(TReportTemplate &list, const QString &objectName, const QString &title, data::Dataset &rows);
// A list's heading at the top of band: the caption (bold, 12 pt) with the
// print date and time beside it.
void ListHeading(report::Band &band, const QString &caption);
// A bold caption, right-aligned over amounts.
report::Text &Caption(report::Band &band, double x, double y, double w, const QString &text, bool right = false);
QFont Bold(const QFont &font);

// The lines of a list setting of dmXAppl (created empty when missing); none
// without a settings store.
QStringList ListSetting(const QString &name);

// The lab lists' rule (EOM Billable, Daily Log, Not Reported): a row whose
// microbiology Test is empty is a chemistry lab, and chemDesc shows its first
// chemistry test (getChemDesc) in place of the microbiology column, which is
// hidden; a microbiology row shows the column and hides chemDesc.
void ChemDescRule(data::Dataset &rows, TdmCombinedReports &reports, report::Text &microColumn,
                  report::Text &chemDesc);

}  // namespace accounts
