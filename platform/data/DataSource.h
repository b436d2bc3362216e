#pragma once
// Links a dataset to controls and detail datasets; a disabled source passes
// nothing on. With autoEdit off, typing into a bound control or grid does not
// start an edit: the controls are read-only until code puts the dataset into
// edit or insert state.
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
    bool autoEdit() const { return autoEdit_; }
    void setAutoEdit(bool on);  // controls follow at once (stateChanged)
    // For controls on screen: refreshes the dataset when it is stale, the
    // source enabled and its controls not disabled (Dataset::refreshIfStale).
    // A failure is left to the next read, which reports it.
    void refreshShown();

signals:
    void dataChanged();
    void stateChanged();
    void currentChanged();
    void fieldChanged(data::Field *field);
    void updatingRecord();
    void datasetChanged();
    // The dataset's rows are stale (Dataset::outdated).
    void outdated();

private:
    QPointer<Dataset> ds_;
    bool enabled_ = true;
    bool autoEdit_ = true;
    QList<QMetaObject::Connection> links_;
};

// A data source switched off for a scope, and back to what it was however
// the scope ends.
class SourceOff {
public:
    explicit SourceOff(DataSource &source) : source_(source), was_(source.enabled()) { source_.setEnabled(false); }
    ~SourceOff() { source_.setEnabled(was_); }
    SourceOff(const SourceOff &) = delete;
    SourceOff &operator=(const SourceOff &) = delete;

private:
    DataSource &source_;
    bool was_;
};

}  // namespace data
