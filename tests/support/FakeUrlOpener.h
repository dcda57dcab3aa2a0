#pragma once

#include "platform/UrlOpener.h"

#include <QList>
#include <QMutex>
#include <QStringList>

namespace wg {

// A URL opener that opens nothing: it records each address and folder and
// answers `succeeds`. Safe to use from several threads.
class FakeUrlOpener final : public UrlOpener {
public:
    bool openUrl(const QUrl& url) override;
    bool openFolder(const QString& posixPath) override;

    void setSucceeds(bool succeeds);
    [[nodiscard]] QList<QUrl> urls() const;
    [[nodiscard]] QStringList folders() const;

private:
    mutable QMutex m_mutex;
    bool m_succeeds = true;
    QList<QUrl> m_urls;
    QStringList m_folders;
};

} // namespace wg
