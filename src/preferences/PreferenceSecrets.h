#pragma once

#include <QByteArray>
#include <QList>

namespace wg {

// The preference keys whose values are passwords: they live in the credential
// store, never in the file, and are blanked in a damaged file's kept copy.
namespace PreferenceSecrets {
[[nodiscard]] QList<QByteArray> keys();
} // namespace PreferenceSecrets

} // namespace wg
