#pragma once

#include <QList>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <optional>

namespace wg {

// The data of a drag of resources out of a window: file URLs whose files are
// written only when the drop target first asks for them, so a drag that ends
// nowhere writes nothing.
class ResourceDragData : public QMimeData {
    Q_OBJECT
public:
    explicit ResourceDragData(std::function<QList<QUrl>()> produce);

    [[nodiscard]] QStringList formats() const override;
    [[nodiscard]] bool hasFormat(const QString& mimeType) const override;
    // Whether the files have been written.
    [[nodiscard]] bool produced() const { return m_urls.has_value(); }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    std::function<QList<QUrl>()> m_produce;
    mutable std::optional<QList<QUrl>> m_urls;
};

} // namespace wg
