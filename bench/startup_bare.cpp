// The bare equivalent of the program's start for bench_startup: a Qt window
// with one tool button, shown, then the database named by the argument opened
// (an SQLite file or a postgresql:// address with ?schema=) and one small
// table read, then the button enabled.
//   velmora_bare_window <setting>
#include <QApplication>
#include <QHBoxLayout>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QUrlQuery>
#include <QWidget>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    const QString setting = QString::fromLocal8Bit(argv[1]);
    QWidget window;
    auto *button = new QToolButton(&window);
    button->setText(QStringLiteral("Labs"));
    button->setEnabled(false);
    (new QHBoxLayout(&window))->addWidget(button);
    window.resize(480, 160);
    window.show();
    QTimer::singleShot(0, &window, [&] {
        const QUrl url(setting);
        QSqlDatabase db;
        if (url.scheme().startsWith(QLatin1String("postgres"))) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"));
            db.setHostName(url.host());
            db.setPort(url.port(5432));
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
            const QString schema = QUrlQuery(url).queryItemValue(QStringLiteral("schema"));
            if (!schema.isEmpty()) db.setConnectOptions(QStringLiteral("options='-c search_path=%1'").arg(schema));
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            db.setDatabaseName(setting);
        }
        QSqlQuery q(db);
        if (!db.open() || !q.exec(QStringLiteral("SELECT COUNT(*) FROM sysctrl")) || !q.next()) {
            std::fprintf(stderr, "bare window: the database cannot be read\n");
            QCoreApplication::exit(1);
            return;
        }
        button->setEnabled(true);
    });
    return QApplication::exec();
}
