#include "platform/data/DataSource.h"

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
    for (const auto &c : links_) disconnect(c);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &Dataset::dataChanged, this, [this] { if (enabled_) emit dataChanged(); });
        links_ << connect(ds, &Dataset::stateChanged, this, [this] { if (enabled_) emit stateChanged(); });
        links_ << connect(ds, &Dataset::currentChanged, this, [this] { if (enabled_) emit currentChanged(); });
        links_ << connect(ds, &Dataset::fieldChanged, this, [this](Field *f) { if (enabled_) emit fieldChanged(f); });
        links_ << connect(ds, &Dataset::updatingRecord, this, [this] { if (enabled_) emit updatingRecord(); });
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
    }
}

void DataSource::setAutoEdit(bool on)
{
    if (autoEdit_ == on) return;
    autoEdit_ = on;
    if (enabled_) emit stateChanged();
}

}  // namespace data
