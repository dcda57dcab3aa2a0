#include "archives/gui/ResourceDragData.h"

namespace wg {

namespace {
const QString kUriList = QStringLiteral("text/uri-list");
}

ResourceDragData::ResourceDragData(std::function<QList<QUrl>()> produce) : m_produce(std::move(produce))
{
    // Marks the window's own drags, which its list refuses to take back.
    setProperty("wgResourceDrag", true);
}

QStringList ResourceDragData::formats() const { return {kUriList}; }

bool ResourceDragData::hasFormat(const QString& mimeType) const { return mimeType == kUriList; }

QVariant ResourceDragData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType != kUriList)
        return {};
    if (!m_urls)
        m_urls = m_produce ? m_produce() : QList<QUrl>();
    if (type.id() == QMetaType::QByteArray || type.id() == QMetaType::QString) {
        QByteArray text;
        for (const QUrl& url : *m_urls)
            text += url.toEncoded() + "\r\n";
        if (type.id() == QMetaType::QString)
            return QString::fromUtf8(text);
        return text;
    }
    QList<QVariant> list;
    list.reserve(m_urls->size());
    for (const QUrl& url : *m_urls)
        list.append(url);
    return list;
}

} // namespace wg
