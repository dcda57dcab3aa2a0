#pragma once

#include "platform/gui/MenuItem.h"

#include <QPointer>

class QWidget;

namespace wg {

class DocumentWindow;

// The Windows menu's entry for one window: captioned with the window's title,
// it brings the window to the front, showing it again when it was closed.
// A document window's entry is always listed; the main window's only while
// it is closed (it stays alive hidden), as the way back to it. The entry of a
// deleted window leaves the menu at the next enable pass.
class WindowMenuItem : public MenuItem {
    Q_OBJECT
public:
    explicit WindowMenuItem(DocumentWindow* window);
    enum class Listed { Always, WhileClosed };
    WindowMenuItem(QWidget* window, Listed listed);

    // The document window of the entry; nullptr for another window.
    [[nodiscard]] DocumentWindow* getWindow() const;
    [[nodiscard]] bool answersForItself() const override { return true; }
    bool Action(QWidget* window) override;
    void EnableMenu(QWidget* window) override;

private:
    QPointer<QWidget> mWindow;
    Listed mListed = Listed::Always;
};

} // namespace wg
