#pragma once

#include <QByteArray>
#include <QString>

namespace wg {

// The pieces the 2DA and talk-table SQL exports share. The scripts are
// loaded by MySQL or MariaDB under whatever session mode the server has, and
// their values come from downloaded content, so no value may end its literal
// early in any mode: quotes are doubled (standard SQL, which every mode and
// other databases read), and the script first sets its own session mode, so
// that the backslash escapes of backslashes and control characters read back
// exactly. Where backslashes are plain text (NO_BACKSLASH_ESCAPES, other
// databases) such a value reads with its escapes, but never as code.
namespace SqlScript {

// "SET NAMES utf8mb4;" and "SET SESSION sql_mode = '';", each ended by CR LF:
// the script is UTF-8 and its escapes hold.
[[nodiscard]] QByteArray preamble();
// The line closing a CREATE TABLE, with its CR LF.
[[nodiscard]] QByteArray tableOptions();
// The text as a single-quoted literal: "'" doubled, "\" and NUL, LF, CR, TAB
// and Ctrl-Z as backslash escapes, everything else (curly quotes included)
// as it is.
[[nodiscard]] QString textLiteral(const QString& text);

} // namespace SqlScript

} // namespace wg
