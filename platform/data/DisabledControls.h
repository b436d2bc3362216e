#pragma once
// The dataset's controls detached for a scope, however it ends: grids and
// editors bound to it do not follow its moves until then, and show where it
// stands after. Scopes nest.
//   data::DisabledControls quiet(query);
//   query.close(); query.open(); query.locate(...);
#include "platform/data/Dataset.h"

namespace data {

class DisabledControls {
public:
    explicit DisabledControls(Dataset &ds) : ds_(ds) { ds_.disableControls(); }
    ~DisabledControls() { ds_.enableControls(); }
    DisabledControls(const DisabledControls &) = delete;
    DisabledControls &operator=(const DisabledControls &) = delete;

private:
    Dataset &ds_;
};

}  // namespace data
