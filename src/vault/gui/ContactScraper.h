#pragma once

#include "platform/gui/WindowRuns.h"
#include "vault/ContactScraperPages.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace Ui {
class ContactScraper;
}

namespace wg {

// The contact scraper window: reads member-list pages of the older vault
// site's administration area one at a time ("Scrape One"), as a range in
// order ("Scrape Range"), paced by a 6000 ms timer, one page per tick
// ("Scrape Range Test"), or drawn at random from the range ("Scrape Random
// Range"); the page operations are ContactScraperPages'. Runs hold the main
// thread and yield after each page, so "Stop" ends them between pages.
// Closing the window mid-run ends the run after the page at work; the window
// is released then. At most one exists. Main thread only.
class ContactScraper : public QWidget {
    Q_OBJECT
public:
    static ContactScraper* showSingle();
    [[nodiscard]] static ContactScraper* instance();

    explicit ContactScraper(QWidget* parent = nullptr);
    ~ContactScraper() override;

    // ---- Handlers (connected in connectHandlers) ----------------------------
    void BevelButton1_Action();
    void ButtonStop_Action();
    void BevelButton2_Action();
    void BevelButton3_Action();
    void Timer1_Action();
    void BevelButton4_Action();

    // The page operations, as the window uses them.
    void Login() { m_pages.Login(); }
    void Logout() { m_pages.Logout(); }
    QString GetContactPage(qint32 page, const QString& letterSection)
    {
        return m_pages.GetContactPage(page, letterSection);
    }
    void GetContactPages(qint32 first, qint32 last);
    void GetContactRandomPages(qint32 first, qint32 last);

    [[nodiscard]] ContactScraperPages& pages() { return m_pages; }
    [[nodiscard]] QTimer* Timer1() { return &m_timer; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void connectHandlers();
    void setButtonsEnabled(bool enabled);
    void showStatus(const QString& text);
    [[nodiscard]] QString letterSection() const;
    [[nodiscard]] qint32 fromValue() const;
    [[nodiscard]] qint32 toValue() const;
    // Runs one button's work between disabling and enabling the three buttons;
    // the buttons come back also after an error, and a window closed during
    // the work is released once it returns.
    template <class F>
    void run(F&& work);

    std::unique_ptr<Ui::ContactScraper> ui;
    ContactScraperPages m_pages;
    QTimer m_timer;
    WindowRuns m_runs{*this};
    static QPointer<ContactScraper> s_instance;
};

} // namespace wg
