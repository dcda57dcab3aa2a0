// Escape closes a tool window as its Close button does: through its close
// event, so a window that asks first still asks; an Escape a control uses,
// or one with a modifier, leaves the window open.
#include "platform/gui/EscapeCloses.h"

#include "platform/DialogService.h"
#include "platform/Services.h"

#include "support/ScriptedDialogService.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace wg {
namespace {

// A tool window with a field, a list popup and a bevel button that takes no
// focus; it asks before it closes when `asks` is set.
class AskingWindow final : public QWidget {
public:
    explicit AskingWindow(bool asks) : m_asks(asks)
    {
        auto* layout = new QVBoxLayout(this);
        field = new QLineEdit(this);
        choices = new QComboBox(this);
        choices->addItems({QStringLiteral("NWN1"), QStringLiteral("NWN2")});
        bevel = new QPushButton(QStringLiteral("Close"), this);
        bevel->setFocusPolicy(Qt::NoFocus);
        layout->addWidget(field);
        layout->addWidget(choices);
        layout->addWidget(bevel);
        setAttribute(Qt::WA_DeleteOnClose);
        EscapeCloses::install(this);
    }
    QLineEdit* field = nullptr;
    QComboBox* choices = nullptr;
    QPushButton* bevel = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        if (m_asks && !Services::dialogs().askYesNo(QStringLiteral("Stop the run and close the window?")))
            event->ignore();
        else
            QWidget::closeEvent(event);
    }

private:
    bool m_asks;
};

// Escape pressed on the window as the user presses it: to the focused control first.
void pressEscape(QWidget& window, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(window.windowHandle(), Qt::Key_Escape, modifiers);
}

TEST(EscapeCloses, EscapeClosesAsTheCloseButtonDoes)
{
    auto& dialogs = ScriptedDialogService::installed();
    struct Case {
        const char* name;
        bool asks;
        std::function<void(AskingWindow&)> before;  // where the user is when pressing Escape
        Qt::KeyboardModifiers modifiers;
        std::optional<bool> answer;                 // the close question's answer, when it asks
        bool closes;
    };
    const Case cases[] = {
        {"no control has the focus", false, [](AskingWindow&) {}, Qt::NoModifier, std::nullopt, true},
        {"in a text field", false, [](AskingWindow& w) { QTest::mouseClick(w.field, Qt::LeftButton); },
         Qt::NoModifier, std::nullopt, true},
        {"a window that asks, answered Yes", true, [](AskingWindow&) {}, Qt::NoModifier, true, true},
        {"a window that asks, answered No", true, [](AskingWindow&) {}, Qt::NoModifier, false, false},
        {"Shift+Escape", false, [](AskingWindow&) {}, Qt::ShiftModifier, std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.reset();
        if (c.answer)
            dialogs.answer(*c.answer);
        QPointer<AskingWindow> window = new AskingWindow(c.asks);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        c.before(*window);
        pressEscape(*window, c.modifiers);
        (void)QTest::qWaitFor([&] { return !window || !window->isVisible(); }, c.closes ? 2000 : 100);
        EXPECT_EQ(!window || !window->isVisible(), c.closes);
        EXPECT_EQ(dialogs.asked.size(), c.asks && !c.modifiers ? 1 : 0);
        if (window) {
            EXPECT_EQ(window->bevel->focusPolicy(), Qt::NoFocus);
            delete window.data();
        }
    }
}

// An open popup takes the Escape that closes it; the window stays. The next Escape closes the window.
TEST(EscapeCloses, AnOpenPopupTakesTheFirstEscape)
{
    QPointer<AskingWindow> window = new AskingWindow(false);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    window->choices->showPopup();
    QAbstractItemView* list = window->choices->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    QTest::keyClick(list->window()->windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !list->window()->isVisible(); }, 2000));
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    pressEscape(*window);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window || !window->isVisible(); }, 2000));
    delete window.data();
}

} // namespace
} // namespace wg
