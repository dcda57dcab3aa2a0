#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace wg {

// The installed-font lookup of KestinUtilities, kept with the windows because
// it needs the font database. Main thread.
namespace KestinUtilities {
// The first installed font family, in the font database's order, whose name
// contains the part (letter case ignored); the empty text for none or for an
// empty part.
[[nodiscard]] QString FontAvailable(const QString& part);
// The installed families as FontAvailable sees them; tests install a list of
// their own (an empty function goes back to the font database).
void setFontFamiliesQuery(std::function<QStringList()> query);
} // namespace KestinUtilities

} // namespace wg
