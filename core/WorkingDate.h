#pragma once
// The working date and the laboratory's certification ID: set at start-up (and
// the working date by the date question), read by the rules. No widgets.
#include <QDateTime>
#include <QString>

extern QDateTime WorkingDate;
extern QString CertLabID;
