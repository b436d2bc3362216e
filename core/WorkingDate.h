#pragma once
// The working date and the laboratory's certification ID: set at start-up (and
// the working date by the date question), read by the rules. No widgets.
#include <QDateTime>
#include <QString>

extern QDateTime WorkingDate;
extern QString CertLabID;

// CertLabID as the settings hold it now: read again from setting CertLabNbr
// when the settings changed since it was last read (dmXAppl's change
// notices) and the setting exists; otherwise CertLabID as it stands.
const QString &CurrentCertLabID();
