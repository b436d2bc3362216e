#pragma once
// Grid exports read back: the files the export hands to the desktop
// (OpenCatcher, set as QDesktopServices' handler of "file" URLs) and an .xlsx
// workbook's first sheet, unzipped (Debian's unzip), cell by cell.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace testsupport {

// Takes the files the export hands to the desktop.
class OpenCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

// A member of a zip file; empty when unzip fails.
QByteArray unzipMember(const QString &file, const QString &member);

struct Workbook {
    QString sheetName;
    QList<QStringList> rows;   // cell values as stored (shared strings resolved)
    QList<QStringList> types;  // the t attribute of each cell ("s" text, "" a number)
    bool hasFormula = false;
    QByteArray styles;
};

Workbook readWorkbook(const QString &file);

}  // namespace testsupport
