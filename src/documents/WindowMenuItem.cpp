#include "documents/WindowMenuItem.h"

#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"

namespace wg {

WindowMenuItem::WindowMenuItem(DocumentWindow* window) : mWindow(window)
{
    setAutoEnable(false);
    setText(window->title());
}

bool WindowMenuItem::Action(QWidget*)
{
    MenuManager::showInFront(mWindow);
    return false;
}

void WindowMenuItem::EnableMenu(QWidget*)
{
    if (!mWindow) {
        if (MenuItem* menu = parentItem())
            menu->Remove(this);
        return;
    }
    // A Save As may have renamed the window since the entry was made.
    setText(mWindow->title());
    setEnabled(true);
}

} // namespace wg
