#include "preferences/PreferenceChanges.h"

namespace wg {

PreferenceChanges& PreferenceChanges::instance()
{
    // Leaked on purpose: stores written during shut-down still find it.
    static PreferenceChanges* changes = new PreferenceChanges();
    return *changes;
}

} // namespace wg
