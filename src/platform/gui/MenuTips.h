#pragma once

#include <QString>

class QAction;
class QMenu;

namespace wg {

// The whole text of a caption a menu shows shortened, seen as the item's tip:
// as the pointer rests on the item (Qt's tool tip) and as soon as the item is
// highlighted, by the pointer or the keyboard (Qt shows no tip for a keyboard
// highlight). Only items given a whole caption have a tip. Main thread only.
namespace MenuTips {
// Makes `menu` show its items' tips, by pointer and keyboard alike; called again it changes nothing.
void follow(QMenu& menu);
// Gives `action` the whole of its shortened caption, `full` as written, as its
// tip (PlainText::wholeCaption); an empty text takes the tip away.
void setWholeCaption(QAction& action, const QString& full);
} // namespace MenuTips

} // namespace wg
