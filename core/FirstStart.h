#pragma once
// First start: the settings file beside the program and the embedded database.
#include <QString>

namespace core {

// The settings file beside the program: the program's name with ".INI".
QString settingsFilePath();

// Creates the settings file when it is missing, with System/Data naming an
// embedded database in the user's data folder and System/PDFpreview off.
// Returns true when it made one. Throws std::runtime_error, naming the file,
// when it cannot be written; nothing is then left in its place.
bool ensureSettingsFile(const QString &iniPath);

// When dataSetting names an SQLite file that does not exist yet, creates it
// with the program's tables and default rows. A server address is never
// created here, nor is anything made in place of an existing file. Returns
// true when it made a database.
bool ensureDatabase(const QString &dataSetting);

// The first start: only when the settings file is missing, writes it and
// makes the database it names. A later start makes nothing: a database that
// is missing then (an unmounted share, a typing error) is the start-up's
// connection error, never a new, empty database whose counters start again.
// Returns true when it made the settings file. Throws data::DbError when the
// database cannot be made.
bool firstStart(const QString &iniPath);

}  // namespace core
