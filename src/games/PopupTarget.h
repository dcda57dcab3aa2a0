#pragma once

#include <QString>

namespace wg {

// What the folder-listing menu fillers need of a popup: its rows and whether
// it shows. The main window's combo boxes implement it; the fillers never see
// a widget, so the game-knowledge library links none.
class PopupTarget {
public:
    virtual ~PopupTarget() = default;

    virtual void DeleteAllRows() = 0;
    // Appends a row that carries only its text.
    virtual void AddRow(const QString& text) = 0;
    [[nodiscard]] virtual int ListCount() const = 0;
    virtual void setVisible(bool visible) = 0;
};

} // namespace wg
