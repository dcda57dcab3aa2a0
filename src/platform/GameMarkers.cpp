#include "platform/GameMarkers.h"

namespace wg::GameMarkers {

const QString& classicKey()
{
    static const QString name = QStringLiteral("chitin.key");
    return name;
}

const QStringList& enhancedKey()
{
    static const QStringList path{QStringLiteral("data"), QStringLiteral("nwn_base.key")};
    return path;
}

const QString& secondGameProgram()
{
    static const QString name = QStringLiteral("nwn2main.exe");
    return name;
}

const QStringList& serverExtenderFiles()
{
    static const QStringList names{QStringLiteral("NWNX4_Controller.exe"), QStringLiteral("NWNX4_Hook.dll")};
    return names;
}

const QList<QStringList>& settingsFolderMarkers()
{
    static const QList<QStringList> markers = [] {
        QList<QStringList> list{QStringList{classicKey()}, enhancedKey(), QStringList{secondGameProgram()}};
        for (const QString& name : serverExtenderFiles())
            list << QStringList{name};
        return list;
    }();
    return markers;
}

} // namespace wg::GameMarkers
