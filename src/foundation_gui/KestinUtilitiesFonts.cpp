#include "foundation_gui/KestinUtilitiesFonts.h"

#include "foundation/BugReporterModule.h"
#include "platform/EventYield.h"
#include "platform/RuntimeException.h"

#include <QFontDatabase>

namespace wg::KestinUtilities {

QString FontAvailable(const QString& part) try {
    if (part.isEmpty())
        return {};
    const QStringList families = QFontDatabase::families();
    for (const QString& family : families) {
        if (family.contains(part, Qt::CaseInsensitive))
            return family;
        EventYield::yieldNow();
    }
    return {};
} catch (RuntimeException& e) {
    BugReporterModule::Cascade(e, QStringLiteral("KestinUtilities.FontAvailable"));
}

} // namespace wg::KestinUtilities
