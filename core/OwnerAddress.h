#pragma once
// The laboratory's letterhead for report memos, from the owner record.
#include "platform/data/Dataset.h"

#include <QStringList>

// Replaces lines with the letterhead from the current row of owner (the Owner
// table, opened when closed): lines 2 and 3 of OwnerDisplayAddress (those that
// exist), "Voice: " + OwnerPhone, "FAX: " + OwnerFax, then "Contact: " +
// OwnerContactPerson and OwnerWebPage when they are not empty.
void FormatOwnerAddress(data::Dataset &owner, QStringList &lines);
