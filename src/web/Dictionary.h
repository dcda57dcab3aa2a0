#pragma once

#include "platform/CiMap.h"

#include <QMetaType>
#include <QVariant>

namespace wg {

// The framework's Dictionary as the web code hands it out: text keys compared
// without regard to letter case, kept in insertion order, with variant values.
// A nested dictionary is stored as a QVariant holding a Dictionary; a JSON
// null is an invalid (null) QVariant.
using Dictionary = CiMap<QVariant>;

} // namespace wg

Q_DECLARE_METATYPE(wg::Dictionary)
