#pragma once
// Program-wide values filled at start-up from the settings file and the
// program file (the main window's ReadIni). No widgets.
#include <QString>

extern QString AppIniName;
extern QString ktgDataPath;
extern QString ktgUpdatePath;
extern QString ktgUpdateExe;
extern bool pdfpreview;
// The key file of stored passwords that the settings file names (KeyFile of
// section System; a relative name counts from the settings file's folder);
// empty: the default place (os::SecretBox::defaultKeyFile()).
extern QString ktgKeyFile;
extern bool ktgisDeveloperPC;
extern QString ktgExeDateStr;
