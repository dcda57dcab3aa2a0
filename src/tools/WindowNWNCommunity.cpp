#include "tools/WindowNWNCommunity.h"

#include "ui_WindowNWNCommunity.h"

#include "platform/HandlerGuard.h"
#include "platform/ServiceAddresses.h"
#include "platform/Services.h"
#include "platform/UrlOpener.h"
#include "platform/gui/EscapeCloses.h"

#include <QPushButton>
#include <QUrl>

namespace wg {

namespace {
struct Link {
    const char* button;
    const char* address;  ///< a query alone ("?service=...") goes after the vault API's base address
};

// Pages on other parties' sites, and the two purchase queries of the vault API.
const Link kLinks[] = {
    {"Bevel_Community", "https://forums.bioware.com/forum/1/subindex/153"},
    {"Bevel_Community111111", "https://nwn.riror.com/"},
    {"Bevel_Community11111", "https://nwn.fandom.com/wiki/Main_Page"},
    {"Bevel_Community111111211", "https://www.nwnlist.com/cgi-bin/listnwns1html.cgi"},
    {"Bevel_BuyGame", "?service=buynwn1"},
    {"Bevel_Community1", "https://forums.bioware.com/forum/1/subindex/156"},
    {"Bevel_Community1111111", "https://nwn2.riror.com/"},
    {"Bevel_Community1111", "https://nwn2.fandom.com/wiki/Main_Page"},
    {"Bevel_Community1112", "https://www.nwn2db.com/"},
    {"Bevel_Community1111112111", "https://www.nwnlist.com/cgi-bin/listnwns2html.cgi"},
    {"Bevel_BuyGame1", "?service=buynwn2"},
    {"Bevel_Community11122", "https://neverwintervault.org/"},
    {"Bevel_Community111", "https://nwvault.ign.com/"},
    {"Bevel_Community11", "https://www.nwn2cr.com/irc"},
    {"Bevel_Community11121", "https://paste.nwn2cr.com/"},
    {"Bevel_Community112", "https://www.nwnpodcast.com/nwnp/"},
    {"Bevel_Community11212", "https://www.nwn2cr.com/"},
    {"Bevel_Community1111112", "https://www.nwnlist.com/"},
    {"Bevel_Community11111121", "https://www.gamespylist.com/"},
};
} // namespace

QPointer<WindowNWNCommunity> WindowNWNCommunity::s_instance;

WindowNWNCommunity* WindowNWNCommunity::instance() { return s_instance.data(); }

WindowNWNCommunity* WindowNWNCommunity::showSingle()
{
    if (s_instance.isNull())
        s_instance = new WindowNWNCommunity();
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance.data();
}

WindowNWNCommunity::WindowNWNCommunity(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint)
    , ui(std::make_unique<Ui::WindowNWNCommunity>())
{
    ui->setupUi(this);
    EscapeCloses::install(this);
    setAttribute(Qt::WA_DeleteOnClose);
    connectHandlers();
}

WindowNWNCommunity::~WindowNWNCommunity() = default;

QString WindowNWNCommunity::addressOf(const QString& button)
{
    for (const Link& link : kLinks) {
        if (button == QLatin1String(link.button)) {
            const QString address = QString::fromLatin1(link.address);
            return address.startsWith(u'?') ? ServiceAddresses::address(ServiceAddress::VaultApi) + address : address;
        }
    }
    return {};
}

void WindowNWNCommunity::connectHandlers()
{
    // Each button's action handler only opens its address: the table is the
    // one place that binds them.
    for (const Link& link : kLinks) {
        const QString name = QString::fromLatin1(link.button);
        auto* button = findChild<QPushButton*>(name);
        if (!button)
            continue;
        connectHandler(button, &QPushButton::clicked, this,
                       [name](WindowNWNCommunity*) { (void)Services::urlOpener().openUrl(QUrl(addressOf(name))); });
    }
}

} // namespace wg
