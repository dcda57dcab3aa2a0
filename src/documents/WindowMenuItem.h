#pragma once

#include "platform/gui/MenuItem.h"

#include <QPointer>

namespace wg {

class DocumentWindow;

// The Windows menu's entry for one document window: captioned with the
// window's title, it brings the window to the front. The entry of a closed
// window leaves the menu at the next enable pass.
class WindowMenuItem : public MenuItem {
    Q_OBJECT
public:
    explicit WindowMenuItem(DocumentWindow* window);

    [[nodiscard]] DocumentWindow* getWindow() const { return mWindow.data(); }
    [[nodiscard]] bool answersForItself() const override { return true; }
    bool Action(QWidget* window) override;
    void EnableMenu(QWidget* window) override;

private:
    QPointer<DocumentWindow> mWindow;
};

} // namespace wg
