/*
 * Defines ruleText, returning a fixed string and using only QString.
 */
#include <QString>

QString ruleText()
{
    return QStringLiteral("rule");
}
