/*
 * Looks for a font family by part of its name, in a list that comes from the installed query or
 * else from the font database.
 */
#include "foundation_gui/KestinUtilitiesFonts.h"

#include "foundation/BugReporterModule.h"
#include "platform/EventYield.h"
#include "platform/RuntimeException.h"

#include <QFontDatabase>

namespace wg::KestinUtilities {

namespace {
std::function<QStringList()> s_familiesQuery;
}

void setFontFamiliesQuery(std::function<QStringList()> query)
{
    s_familiesQuery = std::move(query);
}

QString FontAvailable(const QString& part) try {
    if (part.isEmpty())
        return {};
    const QStringList families = s_familiesQuery ? s_familiesQuery() : QFontDatabase::families();
    for (const QString& family : families) {
        if (family.contains(part, Qt::CaseInsensitive))
            return family;
        // Code that runs during the yield cannot change the list being walked, which is a local
        // copy.
        EventYield::yieldNow();
    }
    return {};
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.FontAvailable"));
}

} // namespace wg::KestinUtilities
