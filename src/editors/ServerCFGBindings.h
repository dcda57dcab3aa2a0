#pragma once

#include <QString>
#include <QStringView>

#include <span>

namespace wg {

// The server settings window's bound controls: for each control, the section
// and key of the server configuration set it edits and what it shows for a
// set without the key. The set keeps the game server's options in "Server
// Options" and each server-extender ini file as a section named after the
// file ("nwnx.ini", "xp_mysql.ini"...); "InstalledPlugins" records which
// extender plug-ins the server uses.
//
// The rows are in fill order: the text fields, then the boxes, so the autosave
// interval is filled before the box that shows or hides it. The database
// choice and its log level are not rows: they edit two keys each and are
// filled after every row (see the functions below).
struct ServerCFGBinding {
    enum class Kind { Text, Box };

    QStringView control;       ///< objectName in the window's form
    Kind kind;
    QStringView section;
    QStringView key;           ///< spelled exactly as the server reads it
    QStringView defaultValue;  ///< shown and stored for an absent or empty key; empty: none
    bool inverted = false;     ///< a box whose key holds the opposite of its caption
};

namespace ServerCFGBindings {

inline constexpr QStringView kServerOptions = u"Server Options";
inline constexpr QStringView kNWNX = u"nwnx.ini";
inline constexpr QStringView kMySQL = u"xp_mysql.ini";
inline constexpr QStringView kSQLite = u"xp_sqlite.ini";

[[nodiscard]] std::span<const ServerCFGBinding> all();
// The row of a control, or nullptr.
[[nodiscard]] const ServerCFGBinding* find(QStringView control);

// The database row ("None", "SQLite", "MySQL") for the two "class" values:
// the plug-in whose class is "SQL" serves the database, MySQL first when both
// say so. Blanks around a value and letter case do not count, since an
// extender file's "class = SQL" line reads as " SQL".
[[nodiscard]] QString databaseChoice(const QString& mySQLClass, const QString& sqliteClass);
// The "class" values of MySQL and SQLite for a database row.
[[nodiscard]] QString mySQLClassFor(const QString& choice);
[[nodiscard]] QString sqliteClassFor(const QString& choice);
// The log-level row for a stored level: "Nothing" for 0, "Everything" for 2,
// "Only Errors" for anything else (blanks around the value do not count).
[[nodiscard]] QString logLevelRow(const QString& level);
// The stored level of a log-level row: "0", "1" or "2".
[[nodiscard]] QString logLevelValue(const QString& row);

} // namespace ServerCFGBindings

} // namespace wg
