#pragma once

#include <QList>
#include <QString>

namespace wg {

// The "Auto Fill" buttons of the spell form's projectile, casting and
// conjuration groups: default effect files, chants, animations and times
// chosen from four cells of the row. Each function gives the ordered
// assignments to the group's controls; the form makes them one by one, so
// that each control's own handler writes its column (a field set twice writes
// twice). Plain data: no widgets.
namespace SpellAutoFill {

// The cells the buttons read, as read with "****" as empty.
struct Inputs {
    QString school;          ///< "School": a letter, compared whole, ignoring case
    QString immunityType;    ///< "ImmunityType": an element ("Fire") replaces the school's effect
    QString range;           ///< "Range": only its first character counts, upper-cased
    QString hostileSetting;  ///< "HostileSetting": "1" picks the attack animation
};

// One assignment to a control, in order: a field's text, a box's tick ("1"
// ticked, "0" clear) or a popup's caption.
struct Assignment {
    QString control;
    QString value;
    friend bool operator==(const Assignment&, const Assignment&) = default;
};

// Ticks both projectile boxes, sets the travel effect (school, then element),
// the model, and the orientation, spawn point and motion popups.
[[nodiscard]] QList<Assignment> projectile(const Inputs& in);
// Chooses the casting animation, sets the time, empties the extra effects,
// sets the cast effect (school, then element) and empties the sound.
[[nodiscard]] QList<Assignment> casting(const Inputs& in);
// Sets the time, empties the extra effects, sets the conjure effect, its low
// variant and the chants by school, the element's effect over the school's,
// and last the conjuration animation. The sound effect and the override
// sound are never touched.
[[nodiscard]] QList<Assignment> conjuration(const Inputs& in);

} // namespace SpellAutoFill

} // namespace wg
