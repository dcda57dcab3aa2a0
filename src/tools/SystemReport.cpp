/*
 * Builds the report as one string in a fixed order, announcing each stage through the progress
 * callback before its work begins. Memory, addresses, volumes and some processor and system
 * details come from the SystemQueries object fetched at the start. The game details and the
 * processor's vendor, name and speed come straight from static functions, so an installed
 * SystemQueries does not change them. Each new line puts its CR in front, which is why none
 * follows the last.
 */
#include "tools/SystemReport.h"

#include "foundation/KestinUtilities.h"
#include "foundation/KestinUtilitiesSystem.h"
#include "games/NeverwinterFunctions.h"
#include "tools/SystemQueries.h"

namespace wg::SystemReport {

QString gameVersionText(const QString& version, const QString& expansions)
{
    // A missing version is tested first, so expansions are not shown without one. Version "1.69"
    // with " SOU HOTU" gives "1.69( SOU HOTU )": the trim takes off the blank in front of the
    // first word.
    if (version.isEmpty())
        return QStringLiteral(" Please Enter Game Version ( And Note Registry Key Not Found )");
    if (expansions.isEmpty())
        return version + QStringLiteral("( no expansions installed )");
    return version + QStringLiteral("( ") + expansions.trimmed() + QStringLiteral(" )");
}

// The callback has to hold a function, since calling an empty std::function throws at the first
// step.
QString Build(const std::function<void(int)>& progress)
{
    SystemQueries& machine = SystemQueries::current();
    const QString cr = KestinUtilities::CR();
    // The comparison is exact, so a selection other than "NWN1" takes the second game's branch
    // throughout.
    const bool firstGame = NeverwinterFunctions::GetSelectedNWNGameVersion() == QLatin1String("NWN1");
    QString report;

    progress(55);
    QString expansions;
    QString version;
    if (firstGame) {
        version = NeverwinterFunctions::GetNWN1Version();
        // Each word brings its own leading blank, so any combination joins correctly without a
        // test for which one came first.
        if (NeverwinterFunctions::GetNWN1InstalledSOU())
            expansions += QStringLiteral(" SOU");
        if (NeverwinterFunctions::GetNWN1InstalledHOTU())
            expansions += QStringLiteral(" HOTU");
    } else {
        version = NeverwinterFunctions::GetNWN2Version();
        if (NeverwinterFunctions::GetNWN2InstalledSOZ())
            expansions += QStringLiteral(" SOZ");
        if (NeverwinterFunctions::GetNWN2InstalledMOTB())
            expansions += QStringLiteral(" MOTB");
    }
    report += QStringLiteral("Game Version: ") + gameVersionText(version, expansions);

    progress(60);
    report += cr + QStringLiteral("Game Language: ") +
              (firstGame ? NeverwinterFunctions::GetNWN1Language() : NeverwinterFunctions::GetNWN2Language());
    report += cr + QStringLiteral("Retail or Digital: ( Such as Retail CD / Retail DVD / Direct 2 Drive )");
    report += cr + QStringLiteral("Type: ") + machine.cpuType();
    report += cr + QStringLiteral("Number of Processors: ") + QString::number(machine.numberProcessors());
    report += cr + QStringLiteral("Processor Manufacturer: ") + KestinUtilities::GetCPUVendor(0);

    progress(75);
    report += cr + QStringLiteral("Processor Type: ") + KestinUtilities::GetCPUName(0);
    report += cr + QStringLiteral("Processor Speed: ") + KestinUtilities::GetCPUSpeed(0);
    report += cr + QStringLiteral("Operating System / Service Pack:") + machine.osVersion();

    progress(80);
    // No CR here: the word continues the operating system line begun in the stage before.
    report += machine.is64Bit() ? QStringLiteral(" 64bit") : QStringLiteral(" 32bit");
    report += cr + QStringLiteral("IP:  Public ") + machine.publicIP() + QStringLiteral(" Lan ") + machine.localIP();

    progress(85);
    // Both memory figures are written as plain numbers, unlike the drive sizes below, which are
    // turned into readable units.
    report += cr + QStringLiteral("System Memory: ") + QString::number(machine.nonKernelMemory()) +
              QStringLiteral(" / Total: ") + QString::number(machine.physicalRamSize());
    report += cr + QStringLiteral("Drives:");
    const QList<SystemQueries::Volume> volumes = machine.volumes();
    for (const SystemQueries::Volume& volume : volumes) {
        if (!volume.isFolder)
            continue;
        // Converting a negative double to an unsigned integer is undefined in C++, so negative
        // sizes become 0 first. A fraction is cut off: 1536.7 gives 1536.
        const auto bytes = [](double value) { return static_cast<quint64>(value < 0 ? 0 : value); };
        report += cr + QStringLiteral("     ") + volume.name + QStringLiteral("   Size: ") +
                  KestinUtilities::BytesToHumanReadableStraight(bytes(volume.totalBytes)) + QStringLiteral("  Free: ") +
                  KestinUtilities::BytesToHumanReadableStraight(bytes(volume.freeBytes));
    }

    progress(90);
    report += cr + cr + QStringLiteral("Description: Describe your technical problem as best as you can");
    return report;
}

} // namespace wg::SystemReport
