/*
 * Stateless helpers for the invoice and account lists. ListSetting reads a list setting only when
 * the global settings module is connected. ChemDescRule switches each row between the chemistry
 * description and the microbiology column. The other helpers place captions and print stamps on
 * report bands, with fonts taken from the report's own font.
 */
#include "reporting/templates/AccountsTemplates.h"

#include "core/dmXAppl.h"
#include "samples/labs/dmCombinedReports.h"

namespace accounts {

QStringList ListSetting(const QString &name)
{
    // Without the global module or its connection the result is an empty list, so callers never
    // call into a missing settings store.
    if (!dmXAppl || !dmXAppl->connection()) return {};
    return dmXAppl->ApplVarGetList(name);
}

void ChemDescRule(data::Dataset &rows, TdmCombinedReports &reports, report::Text &microColumn,
                  report::Text &chemDesc)
{
    const data::Field *test = rows.findField(QStringLiteral("Test"));
    // A dataset with no Test field also counts as chemistry. For example, an empty Test hides
    // microColumn and shows chemDesc.
    const bool chemistry = !test || test->asString().isEmpty();
    microColumn.visible = !chemistry;
    chemDesc.visible = chemistry;
    // Cleared before the check so a microbiology row does not keep the description left by the
    // previous chemistry row.
    chemDesc.text.clear();
    if (chemistry) reports.getChemDesc(rows.fieldByName(QStringLiteral("LabNo")).asString(), chemDesc.text);
}

void ListSetup(TReportTemplate &list, const QString &objectName, const QString &title, data::Dataset &rows)
{
    list.setObjectName(objectName);
    list.title = title;
    list.pageSize = QPageSize(QPageSize::Letter);
    list.orientation = QPageLayout::Portrait;
    list.font.setPointSize(9);
    list.dataset = &rows;
}

QFont Bold(const QFont &font)
{
    QFont bold = font;
    bold.setBold(true);
    return bold;
}

void ListHeading(report::Band &band, const QString &caption)
{
    report::Text &c = band.addLabel(0, 0, 90, 6, caption);
    // Copied from the report's font, then made larger, so the caption keeps the report's font
    // family.
    c.font = Bold(band.report().font);
    c.font.setPointSize(12);
    band.addPrintDate(100, 0, 24, 5);
    band.addPrintTime(125, 0, 26, 5);
}

report::Text &Caption(report::Band &band, double x, double y, double w, const QString &text, bool right)
{
    report::Text &c = band.addLabel(x, y, w, 5, text);
    c.font = Bold(band.report().font);
    // Right is accounts::Right, which aligns to the right and to the top.
    if (right) c.alignment = Right;
    return c;
}

}  // namespace accounts
