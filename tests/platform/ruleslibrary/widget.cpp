/*
 * Defines ruleText, returning the object name of a newly built QWidget.
 */
#include <QWidget>
#include <QString>

QString ruleText()
{
    return QWidget().objectName();
}
