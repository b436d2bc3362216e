#pragma once
// Links a dataset to controls and detail datasets; a disabled source passes
// nothing on.
#include "platform/data/Dataset.h"

#include <QObject>
#include <QPointer>

namespace data {

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(Dataset *ds = nullptr, QObject *parent = nullptr);
    DataSource(Dataset *ds, const QString &name, QObject *parent = nullptr);
    void setDataset(Dataset *ds);
    Dataset *dataset() const { return ds_; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);

signals:
    void dataChanged();
    void stateChanged();
    void currentChanged();
    void fieldChanged(data::Field *field);
    void updatingRecord();
    void datasetChanged();

private:
    QPointer<Dataset> ds_;
    bool enabled_ = true;
    QList<QMetaObject::Connection> links_;
};

}  // namespace data
