#include <QString>
#include <QWidget>

QString ruleText()
{
    return QWidget().objectName();
}
