#pragma once

#include "preferences/App.h"
#include "preferences/KestinPreferences.h"
#include "support/TempRoot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace wg {

// Fake installations under a temporary root: the Applications folder is
// root/Applications, Documents root/Documents, the program's own folder
// root/Application, and the preferences store reads root/Preferences.
class GameTreeTest : public TempRootTest {
protected:
    // Sets the game's folder as the preferences window stores it: the folder
    // counts only with its "alternate folder" box ticked.
    static void chooseGameFolder(const QString& game, const QString& folder)
    {
        prefs().GameUseAltGameFolder(game, true);
        prefs().GameApplicationFolder(game, folder);
    }

    static KestinPreferences& prefs() { return App::kestinPreferences(); }

    // Makes the folder (and its parents) and returns its path without a trailing "/".
    QString makeDir(const QString& relativePath)
    {
        const QString path = root() + relativePath;
        QDir().mkpath(path);
        return QDir::cleanPath(path);
    }
    QString makeFile(const QString& relativePath, const QByteArray& bytes = QByteArray("x"))
    {
        return QDir::cleanPath(writeFile(relativePath, bytes));
    }
    [[nodiscard]] bool exists(const QString& relativePath) const { return QFileInfo::exists(root() + relativePath); }
    [[nodiscard]] QString path(const QString& relativePath) const { return QDir::cleanPath(root() + relativePath); }
    [[nodiscard]] QString appFolder() const { return path(QStringLiteral("Application")); }

    // Root ignores file modes, so read-only cases cannot be staged.
    [[nodiscard]] static bool runningAsRoot() { return ::geteuid() == 0; }
};

} // namespace wg
