#pragma once

#include "platform/FileReplace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wg {

// Replacing a file the user may not write (the hosts file, a game's ini file)
// with administrator rights. The privileged runner starts the "ReplaceFile"
// program of the Tools folder with an argument list; the new content travels
// on its standard input, so the side with administrator rights opens no file
// of the user's and creates its temporary file itself, beside the target
// (see FileReplace). The run is awaited; any outcome but a replaced file is
// shown to the user.
namespace PrivilegedReplace {

enum class Wait { Blocking, KeepingEventsRunning };

// "Tools/ReplaceFile" in the application folder.
[[nodiscard]] QString helperProgram();

// The helper's arguments for replacing `target` with `size` bytes.
[[nodiscard]] QStringList arguments(const QString& target, qint64 size, FileReplace::InPlace inPlace);

// True when the file was replaced. A dismissed or refused prompt shows the
// privileged start's own message; a helper that ran and failed shows
// "The file <path> could not be replaced." with the helper's reason.
[[nodiscard]] bool replace(const QString& path, const QByteArray& bytes, FileReplace::InPlace inPlace, Wait wait);

} // namespace PrivilegedReplace
} // namespace wg
