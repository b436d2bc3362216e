#pragma once
// What the checks read back: a count from the database, the messages a
// scripted operator was shown.
#include "platform/data/Db.h"
#include "platform/ui/ScriptedSeam.h"

#include <QStringList>

namespace testsupport {

// The number the statement selects (a COUNT(*)), with its bound values.
inline int count(data::Db &db, const QString &sql, const data::Params &params = {})
{
    return db.scalar(sql, params).toInt();
}

// The messages shown, in order (not the modal windows).
inline QStringList messages(const ui::ScriptedSeam &seam)
{
    QStringList out;
    for (const auto &shown : seam.shown())
        if (shown.kind == ui::ScriptedSeam::Kind::Message) out << shown.text;
    return out;
}

}  // namespace testsupport
