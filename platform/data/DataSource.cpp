/*
 * Passes a dataset's signals on as the source's own signals while the source is enabled, and
 * replays the state, data and current notices when it is switched on again. setDataset cuts the
 * links to the old dataset before linking the new one, so a source hears one dataset at a time.
 * refreshShown lets controls ask for a stale check and logs a failed read instead of throwing.
 */
#include "platform/data/DataSource.h"
#include "platform/os/Os.h"

namespace data {

DataSource::DataSource(Dataset *ds, QObject *parent) : QObject(parent)
{
    setDataset(ds);
}

DataSource::DataSource(Dataset *ds, const QString &name, QObject *parent) : DataSource(ds, parent)
{
    setObjectName(name);
}

void DataSource::setDataset(Dataset *ds)
{
    // Cutting the old links first keeps a dataset that was replaced from still reaching this
    // source.
    for (const auto &c : links_) disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &Dataset::dataChanged, this, [this] { if (enabled_) emit dataChanged(); });
        links_ << connect(ds, &Dataset::stateChanged, this, [this] { if (enabled_) emit stateChanged(); });
        links_ << connect(ds, &Dataset::currentChanged, this, [this] { if (enabled_) emit currentChanged(); });
        links_ << connect(ds, &Dataset::fieldChanged, this, [this](Field *f) { if (enabled_) emit fieldChanged(f); });
        links_ << connect(ds, &Dataset::updatingRecord, this, [this] { if (enabled_) emit updatingRecord(); });
        links_ << connect(ds, &Dataset::outdated, this, [this] { if (enabled_) emit outdated(); });
    }
    emit datasetChanged();
}

void DataSource::setEnabled(bool on)
{
    if (enabled_ == on) return;
    enabled_ = on;
    if (on) {
        emit stateChanged();
        emit dataChanged();
        emit currentChanged();
        if (ds_ && ds_->active()) emit outdated();  // the controls check whether it is
    }
}

}  // namespace data

namespace data {

void DataSource::refreshShown()
{
    if (!enabled_ || !ds_ || !ds_->active() || ds_->controlsDisabled()) return;
    try {
        ds_->refreshIfStale();
    } catch (const std::exception &e) {
        // A DbError gives its own message; any other exception gives its what() text.
        const auto *db = dynamic_cast<const DbError *>(&e);
        os::debugOut(QStringLiteral("%1: no fresh read: %2").arg(ds_->objectName(), db ? db->message() : QString::fromLocal8Bit(e.what())));
    }
}

void DataSource::setAutoEdit(bool on)
{
    if (autoEdit_ == on) return;
    autoEdit_ = on;
    // A disabled source emits nothing; enabling it later emits stateChanged anyway.
    if (enabled_) emit stateChanged();
}

}  // namespace data
