/*
 * Hands a file or URL to the desktop's default program.
 */
#include "platform/os/Desktop.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace os {

bool shellOpen(const QString &pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    // Two or more scheme characters before the colon, so a drive path such as "C:\x" stays a file
    // path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    const QUrl url = scheme.match(pathOrUrl).hasMatch()
                         ? QUrl(pathOrUrl)
                         : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    return QDesktopServices::openUrl(url);
}

}  // namespace os
