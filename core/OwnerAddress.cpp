/*
 * Builds the letterhead from the owner row's current values. It normalizes the display address's
 * line breaks, takes its second and third lines, always adds voice and fax, and adds contact and
 * web page only when they hold text.
 */
#include "core/OwnerAddress.h"
#include "core/ktUtil.h"

namespace {

// Yields empty text when the dataset has no rows or lacks the column, so a missing value prints as
// a bare label.
QString text(const data::Dataset &owner, const char *column)
{
    if (owner.isEmpty()) return {};
    const data::Field *f = owner.findField(QString::fromLatin1(column));
    return f ? f->asString() : QString();
}

}  // namespace

void FormatOwnerAddress(data::Dataset &owner, QStringList &lines)
{
    ktuCheckActive(owner);
    owner.refreshIfStale();  // what another desk stored since
    lines.clear();
    QString display = text(owner, "OwnerDisplayAddress");
    display.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    display.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList address = display.split(QLatin1Char('\n'));
    if (display.endsWith(QLatin1Char('\n'))) address.removeLast();  // a final line break adds no line
    // Index 0 is skipped: "Lab\nStreet\nTown" gives "Street", "Town"; a one-line address gives
    // none.
    for (int i = 1; i <= 2 && i < address.size(); ++i) lines << address.at(i);
    lines << QStringLiteral("Voice: ") + text(owner, "OwnerPhone");
    lines << QStringLiteral("FAX: ") + text(owner, "OwnerFax");
    const QString contact = text(owner, "OwnerContactPerson");
    if (!contact.isEmpty()) lines << QStringLiteral("Contact: ") + contact;
    const QString web = text(owner, "OwnerWebPage");
    if (!web.isEmpty()) lines << web;
}
