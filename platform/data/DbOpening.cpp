#include "platform/data/DbOpening.h"
#include "platform/data/ChangeNotices.h"
#include "platform/data/PqLib.h"

#include <QSqlDriver>
#include <QThread>

#include <future>

namespace data {

DbOpening::DbOpening(const QString &dataSetting, const QString &applicationName, std::function<void(Db &)> prepare,
                     std::function<void(Db &)> admit)
    : setting_(dataSetting.trimmed()), appName_(applicationName)
{
    QThread *owner = QThread::currentThread();
    thread_ = std::thread([this, owner, prepare = std::move(prepare), admit = std::move(admit)] {
        // PostgreSQL: the change notices' listening connection, made beside the
        // connection from the start; the connection closes it if nobody takes
        // it, and it is closed here when the opening fails.
        std::future<pg_conn *> listener;
        struct HandOver {
            std::future<pg_conn *> &listener;
            Db *db = nullptr;
            ~HandOver()
            {
                if (!listener.valid()) return;
                pg_conn *made = listener.get();
                if (db) db->setReadyListener(made);
                else if (made) PQ_FN(PQfinish)(made);
            }
        };
        HandOver handOver{listener};
        try {
            QString schema;
            const QString conninfo = pgConnectionInfoFor(setting_, appName_, &schema);
            if (!conninfo.isEmpty())
                listener = std::async(std::launch::async, connectListener, conninfo,
                                      schema.isEmpty() ? QString() : changeNoticeChannel(schema));
            auto db = Db::open(setting_, appName_, Db::OpenMode::Existing, admit);
            if (prepare) prepare(*db);
            db->tables();  // the catalogue, read once per connection
            db->qdb().driver()->moveToThread(owner);
            db_ = std::move(db);
            handOver.db = db_.get();
        } catch (...) {
            error_ = std::current_exception();
        }
    });
}

DbOpening::~DbOpening()
{
    if (thread_.joinable()) thread_.join();
}

bool DbOpening::isFor(const QString &dataSetting, const QString &applicationName) const
{
    return dataSetting.trimmed() == setting_ && applicationName == appName_;
}

std::unique_ptr<Db> DbOpening::take()
{
    if (thread_.joinable()) thread_.join();
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return std::move(db_);
}

}  // namespace data
