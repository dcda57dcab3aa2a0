#pragma once

#include <QComboBox>
#include <QString>

namespace wg {

// The web-test windows' popup of starting addresses: caption, and the address as the item's data.
inline void fillStartAddresses(QComboBox& popup)
{
    popup.addItem(QStringLiteral("Neverwinter Vault"), QStringLiteral("http://www.neverwintervault.org/"));
    popup.addItem(QStringLiteral("Wyrmgate"), QStringLiteral("http://www.wyrmgate.net/"));
    popup.insertSeparator(popup.count());
    popup.addItem(QStringLiteral("Example"), QStringLiteral("http://www.example.com/"));
    popup.setCurrentIndex(0);
}

} // namespace wg
