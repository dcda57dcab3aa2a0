/*
 * Keeps the program's four-part version and converts it to and from text. The numbers come from
 * the build unless a test has set others, and one mutex guards the choice between them. Version
 * text is read in two ways: a strict parser refuses anything but four plain numbers, while the
 * comparison with a published version takes whatever number each field begins with. That
 * comparison gets the running version as an argument, so it touches no shared state.
 */
#include "foundation/KestinUtilitiesVersion.h"
#include "foundation/LeadingNumber.h"

#include <QMutex>
#include <QStringList>

#include <algorithm>
#include <array>
#include <limits>

#ifndef WG_VERSION_MAJOR
// A number the build does not define falls back to 0, so the file still compiles without those
// definitions.
#define WG_VERSION_MAJOR 0
#endif
#ifndef WG_VERSION_MINOR
#define WG_VERSION_MINOR 0
#endif
#ifndef WG_VERSION_BUG
#define WG_VERSION_BUG 0
#endif
#ifndef WG_VERSION_NONRELEASE
#define WG_VERSION_NONRELEASE 0
#endif

namespace wg::KestinUtilities {

namespace {
QMutex g_mutex;
std::optional<ApplicationVersion> g_testVersion;

// The leading decimal number of a field (after an optional sign), as a 32-bit
// integer; 0 when the field does not begin with one. Held, not wrapped:
// "99999999999" must not read as a small or negative number.
qint32 leadingNumber(const QString& field)
{
    return LeadingNumber::whole32(field, {.blanks = LeadingNumber::Blanks::None});
}

} // namespace

QString GetApplicationName() { return QStringLiteral("Wyrmgate"); }

QString GetApplicationVersion() { return VersionText(RunningVersion()); }

QString VersionText(const ApplicationVersion& v)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(v.MajorVersion)
        .arg(v.MinorVersion)
        .arg(v.BugVersion)
        .arg(v.NonReleaseVersion);
}

std::optional<ApplicationVersion> ParseReleaseVersion(const QString& text)
{
    const QStringList fields = text.split(u'.');
    if (fields.size() != 4)
        return std::nullopt;
    std::array<qint32, 4> numbers{};
    for (int i = 0; i < 4; ++i) {
        const QString& field = fields[i];
        // Ten digits is the length of 2147483647. The cap also keeps the 64-bit sum from
        // overflowing: the largest candidate, 9999999999, is read exactly and then refused by the
        // range test.
        if (field.isEmpty() || field.size() > 10)
            return std::nullopt;
        qint64 value = 0;
        for (const QChar c : field) {
            if (c < u'0' || c > u'9')
                return std::nullopt;
            value = value * 10 + (c.unicode() - u'0');
        }
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        numbers[static_cast<size_t>(i)] = static_cast<qint32>(value);
    }
    return ApplicationVersion{numbers[0], numbers[1], numbers[2], numbers[3]};
}

ApplicationVersion RunningVersion()
{
    const QMutexLocker lock(&g_mutex);
    if (g_testVersion)
        return *g_testVersion;
    return {WG_VERSION_MAJOR, WG_VERSION_MINOR, WG_VERSION_BUG, WG_VERSION_NONRELEASE};
}

void setRunningVersionForTesting(std::optional<ApplicationVersion> version)
{
    const QMutexLocker lock(&g_mutex);
    g_testVersion = version;
}

bool IsRunningVersionCurrent(const QString& answer, const ApplicationVersion& running)
{
    if (answer.isEmpty())
        return true;
    const QStringList fields = answer.split(u'.');
    const std::array<qint32, 4> mine{running.MajorVersion, running.MinorVersion, running.BugVersion,
                                     running.NonReleaseVersion};
    for (qsizetype i = 0; i < 4; ++i) {
        const qint32 published = i < fields.size() ? leadingNumber(fields[i]) : 0;
        if (mine[i] < published)
            return false;
        if (mine[i] > published)
            return true;
    }
    return true;
}

} // namespace wg::KestinUtilities
