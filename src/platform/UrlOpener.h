#pragma once

#include <QString>
#include <QUrl>

namespace wg {

// Opens a web address in the default browser, or a folder in the file browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& url) = 0;
    virtual bool openFolder(const QString& posixPath) = 0;
};

// Default before the GUI installs the real opener: logs and reports failure.
class NullUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& posixPath) override;
};

} // namespace wg
