#include "documents/WindowMenuItem.h"

#include "documents/DocumentWindow.h"
#include "documents/MenuManager.h"
#include "platform/gui/WindowTitle.h"

#include <QWidget>

namespace wg {

WindowMenuItem::WindowMenuItem(DocumentWindow* window) : WindowMenuItem(window, Listed::Always) {}

WindowMenuItem::WindowMenuItem(QWidget* window, Listed listed) : mWindow(window), mListed(listed)
{
    setAutoEnable(false);
    setLiteralText(WindowTitle::named(*window));
    if (mListed == Listed::WhileClosed)
        setVisible(!window->isVisible());
}

DocumentWindow* WindowMenuItem::getWindow() const
{
    return qobject_cast<DocumentWindow*>(mWindow.data());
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
    setLiteralText(WindowTitle::named(*mWindow));
    if (mListed == Listed::WhileClosed)
        setVisible(!mWindow->isVisible());
    setEnabled(true);
}

} // namespace wg
