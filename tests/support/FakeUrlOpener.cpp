#include "support/FakeUrlOpener.h"

namespace wg {

bool FakeUrlOpener::openUrl(const QUrl& url)
{
    const QMutexLocker lock(&m_mutex);
    m_urls.append(url);
    return m_succeeds;
}

bool FakeUrlOpener::openFolder(const QString& posixPath)
{
    const QMutexLocker lock(&m_mutex);
    m_folders.append(posixPath);
    return m_succeeds;
}

void FakeUrlOpener::setSucceeds(bool succeeds)
{
    const QMutexLocker lock(&m_mutex);
    m_succeeds = succeeds;
}

QList<QUrl> FakeUrlOpener::urls() const
{
    const QMutexLocker lock(&m_mutex);
    return m_urls;
}

QStringList FakeUrlOpener::folders() const
{
    const QMutexLocker lock(&m_mutex);
    return m_folders;
}

} // namespace wg
