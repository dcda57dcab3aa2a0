/*
 * Holds archive entries in listing order and turns the listing's text into sizes, times and flags.
 * ArchiveItemMap pairs a list of entries with an index from key to position, so lookups work by
 * key and by number. Items form a tree through appendChild, which sets both the parent and the
 * child link.
 */
#include "installers/ArchiveItem.h"

#include "platform/Clock.h"
#include "platform/RuntimeException.h"
#include "platform/Services.h"
#include "foundation/LeadingNumber.h"

#include <limits>

namespace wg {

void ArchiveItemMap::insert(const QString& key, const Item& item)
{
    const auto it = m_index.constFind(key);
    if (it != m_index.constEnd()) {
        // A repeated key replaces the item in its old position, so the positions held in m_index
        // stay valid.
        m_entries[*it].second = item;
        return;
    }
    m_index.insert(key, m_entries.size());
    m_entries.append({key, item});
}

ArchiveItemMap::Item ArchiveItemMap::value(const QString& key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? Item() : m_entries.at(*it).second;
}

ArchiveItemMap::Item ArchiveItemMap::valueAt(qsizetype index) const
{
    if (index < 0 || index >= m_entries.size())
        throw OutOfBoundsException(QStringLiteral("Index %1 is out of bounds.").arg(index));
    return m_entries.at(index).second;
}

QString ArchiveItem::Name() const
{
    const qsizetype slash = m_path.lastIndexOf(u'/');
    return slash < 0 ? m_path : m_path.mid(slash + 1);
}

// Changes only the last part: "docs/a.txt" renamed to "b.txt" becomes "docs/b.txt". Maps already
// holding the item keep its old key.
void ArchiveItem::Name(const QString& name)
{
    const qsizetype slash = m_path.lastIndexOf(u'/');
    m_path = slash < 0 ? name : m_path.left(slash + 1) + name;
}

qint64 ArchiveItem::leadingNumber(const QString& text)
{
    return LeadingNumber::wholeOr0(
        text, {.blanks = LeadingNumber::Blanks::None, .sign = false, .held = std::numeric_limits<qint64>::max()});
}

void ArchiveItem::Size(const QString& text) { m_size = leadingNumber(text); }
void ArchiveItem::PackedSize(const QString& text) { m_packedSize = leadingNumber(text); }
// -1 tells an entry without a block from one in block 0.
void ArchiveItem::Block(const QString& text) { m_block = text.isEmpty() ? -1 : leadingNumber(text); }

// The first read of an unset time stores the current one, so later reads agree.
QDateTime ArchiveItem::Modifed()
{
    if (!m_modified)
        m_modified = Services::clock().now();
    return *m_modified;
}

void ArchiveItem::Modifed(const QString& sqlDateTime)
{
    if (!m_modified)
        m_modified = Services::clock().now();
    QString text = sqlDateTime.trimmed();
    // The format below has no fraction, so "05:06:07.123" is cut to "05:06:07". Text that still
    // fails to parse leaves the earlier time.
    const qsizetype dot = text.indexOf(u'.');
    if (dot >= 0)
        text.truncate(dot);
    const QDateTime parsed = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (parsed.isValid())
        m_modified = parsed;
}

void ArchiveItem::Encrypted(const QString& text)
{
    m_encrypted = text;
    m_isEncrypted = !(text.isEmpty() || text == u'-');
}

void ArchiveItem::setAttributes(const QString& text)
{
    m_attributes = text;
    // Case is ignored so that both "D" and the Unix style "drwxr-xr-x" mark a folder.
    m_directory = text.startsWith(u'D', Qt::CaseInsensitive);
}

void ArchiveItem::appendChild(const std::shared_ptr<ArchiveItem>& child)
{
    // shared_from_this needs this item to be owned by a shared_ptr already, so create items with
    // make_shared, as the parsers do.
    child->Parent(shared_from_this());
    if (!m_children)
        m_children.emplace();
    m_children->insert(child->Name(), child);
}

std::shared_ptr<ArchiveItem> ArchiveItem::Children(int index) const
{
    if (!m_children)
        return {};
    return m_children->valueAt(index);
}

std::shared_ptr<ArchiveItem> ArchiveItem::Children(const QString& name) const
{
    return m_children ? m_children->value(name) : std::shared_ptr<ArchiveItem>();
}

} // namespace wg
