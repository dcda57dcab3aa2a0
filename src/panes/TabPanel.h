#pragma once

#include <QStackedWidget>

class QTabBar;

namespace wg {

// A tab panel whose pages are the pages of a stacked widget, so that a form
// editor edits each tab as a page. A tab bar lies over the top of the pages:
// every page spans the whole panel and its origin is the panel's corner, so
// the controls of a page keep the rectangles the form gives them whatever
// height the style gives the tabs. A page's caption is its "tabCaption"
// property; the tabs follow the pages when the panel is first shown, or at once
// through syncTabs() (a form's pages are added after their properties are set).
class TabPanel : public QStackedWidget {
    Q_OBJECT
public:
    explicit TabPanel(QWidget* parent = nullptr);

    [[nodiscard]] QTabBar* tabBar() const { return m_tabs; }
    // Gives the tab bar one tab per page, captioned from the pages.
    void syncTabs();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:

    QTabBar* m_tabs = nullptr;  // child of this panel
};

} // namespace wg
