#include "vault/gui/ContactScraper.h"

#include "ui_ContactScraper.h"

#include "platform/EventYield.h"
#include "platform/HandlerGuard.h"
#include "platform/gui/ControlAnchor.h"
#include "platform/gui/EscapeCloses.h"
#include "vault/VaultValues.h"

#include <QCloseEvent>
#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace wg {

QPointer<ContactScraper> ContactScraper::s_instance;

ContactScraper* ContactScraper::instance() { return s_instance.data(); }

ContactScraper* ContactScraper::showSingle()
{
    if (s_instance.isNull())
        s_instance = new ContactScraper();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

ContactScraper::ContactScraper(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::ContactScraper>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    ControlAnchor::anchor(ui->StatusLabel, Qt::LeftEdge | Qt::RightEdge);
    m_timer.setInterval(6000);
    m_timer.setSingleShot(false);
    m_pages.showStatus = [this](const QString& text) { showStatus(text); };
    m_pages.disableTimer = [this] { m_timer.stop(); };
    connectHandlers();
}

ContactScraper::~ContactScraper()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void ContactScraper::connectHandlers()
{
    connectHandler(ui->BevelButton1, &QPushButton::clicked, this, &ContactScraper::BevelButton1_Action);
    connectHandler(ui->ButtonStop, &QPushButton::clicked, this, &ContactScraper::ButtonStop_Action);
    connectHandler(ui->BevelButton2, &QPushButton::clicked, this, &ContactScraper::BevelButton2_Action);
    connectHandler(ui->BevelButton3, &QPushButton::clicked, this, &ContactScraper::BevelButton3_Action);
    connectHandler(&m_timer, &QTimer::timeout, this, &ContactScraper::Timer1_Action);
    connectHandler(ui->BevelButton4, &QPushButton::clicked, this, &ContactScraper::BevelButton4_Action);
}

void ContactScraper::closeEvent(QCloseEvent* event)
{
    m_timer.stop();
    if (s_instance == this)
        s_instance = nullptr;
    // A run at work ends with its page, which is cut at once, and then
    // releases the window.
    if (m_runs.close()) {
        m_pages.bKillProcessing = true;
        m_pages.stopTransfers();
    }
    QWidget::closeEvent(event);
}

template <class F>
void ContactScraper::run(F&& work)
{
    m_runs.run(work, [this](bool idle) { setButtonsEnabled(idle); });
}

void ContactScraper::setButtonsEnabled(bool enabled)
{
    ui->BevelButton1->setEnabled(enabled);
    ui->BevelButton2->setEnabled(enabled);
    ui->BevelButton3->setEnabled(enabled);
}

void ContactScraper::showStatus(const QString& text)
{
    ui->StatusLabel->setText(text);
}

QString ContactScraper::letterSection() const { return ui->fieldLetterSection->text(); }
qint32 ContactScraper::fromValue() const { return VaultValues::leadingInt(ui->fieldStartValue->text()); }
qint32 ContactScraper::toValue() const { return VaultValues::leadingInt(ui->fieldEndValue->text()); }

void ContactScraper::BevelButton1_Action()
{
    run([this] {
        m_pages.bKillProcessing = false;
        if (!m_pages.myLoggedIn)
            Login();
        const qint32 from = fromValue();
        GetContactPage(from, letterSection());
        if (!m_runs.closed())
            ui->fieldStartValue->setText(QString::number(qint64(from) + 1));
    });
}

void ContactScraper::ButtonStop_Action()
{
    m_pages.bKillProcessing = true;
    m_timer.stop();
    showStatus(u"Stopping, please wait while i finish up the last one"_s);
}

void ContactScraper::BevelButton2_Action()
{
    run([this] {
        m_pages.bKillProcessing = false;
        showStatus(u"Starting Batch Process"_s);
        Login();
        GetContactPages(fromValue(), toValue());
        Logout();
    });
}

void ContactScraper::GetContactPages(qint32 first, qint32 last)
{
    if (m_pages.bKillProcessing || first < 1 || last < 1 || first >= last)
        return;
    const qint64 count = qint64(last) - first + 1;
    for (qint64 page = first; page <= last; ++page) {
        if (m_pages.bKillProcessing || !m_pages.myLoggedIn || m_runs.closed())
            return;
        showStatus(u"Processing "_s + QString::number(page) + u" ( item "_s + QString::number(page - first + 1)
                   + u" out of "_s + QString::number(count) + u" ) "_s);
        GetContactPage(static_cast<qint32>(page), letterSection());
        EventYield::yieldNow();
    }
    if (!m_runs.closed())
        showStatus(u"Completed "_s + QString::number(count) + u" Items"_s);
}

void ContactScraper::BevelButton3_Action()
{
    run([this] {
        showStatus(u"Starting Random Process"_s);
        m_pages.bKillProcessing = false;
        Login();
        GetContactRandomPages(fromValue(), toValue());
        Logout();
    });
}

void ContactScraper::GetContactRandomPages(qint32 first, qint32 last)
{
    if (m_pages.bKillProcessing || first < 1 || last < 1 || first >= last)
        return;
    const qint64 count = qint64(last) - first + 1;
    for (qint64 draw = 0; draw < count; ++draw) {
        if (m_pages.bKillProcessing || !m_pages.myLoggedIn || m_runs.closed())
            return;
        const qint32 page = m_pages.drawPage(first, last);
        showStatus(u"Processing "_s + QString::number(page));
        // The random run always reads the full list.
        GetContactPage(page, QString());
        EventYield::yieldNow();
    }
    if (!m_runs.closed())
        showStatus(u"Completed "_s + QString::number(count) + u" Items"_s);
}

void ContactScraper::BevelButton4_Action()
{
    run([this] {
        m_pages.bKillProcessing = false;
        showStatus(u"Starting Batch Process"_s);
        Login();
        if (!m_runs.closed())
            m_timer.start();
    });
}

void ContactScraper::Timer1_Action()
{
    if (!ui->BevelButton1->isEnabled())
        return;
    run([this] {
        m_pages.bKillProcessing = false;
        if (!m_pages.myLoggedIn)
            Login();
        const qint32 from = fromValue();
        if (toValue() < from) {
            m_pages.bKillProcessing = true;
            m_timer.stop();
            return;
        }
        showStatus(u"Getting "_s + QString::number(from));
        m_pages.iStatus = 1;
        const auto reset = qScopeGuard([this] { m_pages.iStatus = 0; });
        GetContactPage(from, letterSection());
        if (!m_runs.closed())
            ui->fieldStartValue->setText(QString::number(qint64(from) + 1));
    });
}

} // namespace wg
