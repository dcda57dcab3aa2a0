#pragma once

#include "platform/UrlOpener.h"

namespace wg {

// Opens addresses and folders through the desktop (xdg-open).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& posixPath) override;
};

} // namespace wg
