/*
 * Defines the start-up values; strings start empty, flags false, WorkingDate invalid.
 */
#include "core/StartupValues.h"
#include "core/WorkingDate.h"

QString AppIniName;
QString ktgDataPath;
QString ktgUpdatePath;
QString ktgUpdateExe;
bool pdfpreview = false;
QString ktgKeyFile;
bool ktgisDeveloperPC = false;
QString ktgExeDateStr;
QDateTime WorkingDate;
QString CertLabID;
