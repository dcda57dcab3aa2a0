#pragma once

#include "platform/gui/MenuItem.h"

namespace wg {

// One entry of the Open Recent submenu: captioned with the file's name, it
// opens the file again. An entry whose file has gone removes itself at the
// next enable pass, before it can be chosen.
class RecentItem : public MenuItem {
    Q_OBJECT
public:
    // file: the save-info string (the absolute path).
    RecentItem(const QString& file, bool atTop);

    QString File;

    [[nodiscard]] bool answersForItself() const override { return true; }
    bool Action(QWidget* window) override;
    void EnableMenu(QWidget* window) override;
    // Takes the entry out of the submenu and out of the list.
    void RemoveMe();
};

} // namespace wg
