#include "panes/TabPanel.h"

#include <QChildEvent>
#include <QSignalBlocker>
#include <QTabBar>

namespace wg {

TabPanel::TabPanel(QWidget* parent)
    : QStackedWidget(parent)
{
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("TabPanelTabs"));
    m_tabs->setDrawBase(true);
    m_tabs->setExpanding(false);
    connect(this, &QStackedWidget::widgetRemoved, this, &TabPanel::syncTabs);
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index != currentIndex())
            setCurrentIndex(index);
    });
    connect(this, &QStackedWidget::currentChanged, this, [this](int index) {
        // The stack raises the page it shows, which would cover the tabs and
        // swallow every later click on them.
        m_tabs->raise();
        if (index >= 0 && index != m_tabs->currentIndex())
            m_tabs->setCurrentIndex(index);
    });
}

void TabPanel::syncTabs()
{
    const QSignalBlocker quiet(m_tabs);
    while (m_tabs->count() > count())
        m_tabs->removeTab(m_tabs->count() - 1);
    for (int index = 0; index < count(); ++index) {
        const QString caption = widget(index)->property("tabCaption").toString();
        if (index < m_tabs->count())
            m_tabs->setTabText(index, caption);
        else
            m_tabs->addTab(caption);
    }
    m_tabs->setCurrentIndex(currentIndex());
    m_tabs->setGeometry(0, 0, width(), m_tabs->sizeHint().height());
    m_tabs->raise();
}

void TabPanel::showEvent(QShowEvent* event)
{
    syncTabs();
    QStackedWidget::showEvent(event);
}

void TabPanel::childEvent(QChildEvent* event)
{
    QStackedWidget::childEvent(event);
    // A page is a child before it is a page; catch up once it is in place.
    if (event->type() == QEvent::ChildAdded && event->child() != m_tabs)
        QMetaObject::invokeMethod(this, &TabPanel::syncTabs, Qt::QueuedConnection);
}

void TabPanel::resizeEvent(QResizeEvent* event)
{
    QStackedWidget::resizeEvent(event);
    m_tabs->setGeometry(0, 0, width(), m_tabs->sizeHint().height());
}

} // namespace wg
