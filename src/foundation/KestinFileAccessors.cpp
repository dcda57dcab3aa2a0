#include "foundation/KestinFileAccessors.h"

#include "foundation/KestinUtilities.h"
#include "platform/DialogService.h"
#include "platform/Services.h"

#include <QFileInfo>

namespace wg::KestinFileAccessors {

namespace {
QString chooseFolder(const QString& startPath, const QString& title, bool showHidden)
{
    FileDialogRequest request;
    request.title = title;
    request.showHidden = showHidden;
    const QString real = KestinUtilities::ConvertStoredPathToRealPath(startPath);
    // A start folder that does not exist leaves the chooser at its own default.
    if (!real.isEmpty() && QFileInfo(real).isAbsolute() && QFileInfo(real).isDir())
        request.startFolder = real;
    const std::optional<QString> chosen = Services::dialogs().chooseFolder(request);
    // On cancel the start path goes back as it came: an empty field stays
    // empty instead of turning into the root folder.
    return KestinUtilities::ConvertRealPathToStoredPath(chosen ? *chosen : startPath);
}
} // namespace

QString selectFolder(const QString& startPath, const QString& title, const QString&)
{
    return chooseFolder(startPath, title, false);
}

QString selectGameFolder(const QString& startPath, const QString& title, const QString&)
{
    return chooseFolder(startPath, title, true);
}

QString selectSQLLiteFile(const QString& startPath, const QString&, const QString&)
{
    FileDialogRequest request;
    request.chooser = QStringLiteral("SQLiteFile");
    request.filter = QStringLiteral("SQLite data files (*.db *.rsd)");
    const QString real = KestinUtilities::ConvertStoredPathToRealPath(startPath);
    const QFileInfo start(real);
    if (!real.isEmpty() && start.isAbsolute())
        request.startFolder = start.isDir() ? real : start.absolutePath();
    const std::optional<QString> chosen = Services::dialogs().chooseOpenFile(request);
    return KestinUtilities::ConvertRealPathToStoredPath(chosen ? *chosen : startPath);
}

} // namespace wg::KestinFileAccessors
