#include "panes/CodeTable.h"

#include <utility>

namespace wg {

namespace {
const QString kStars = QStringLiteral("****");
}

CodeTable::CodeTable(QList<Entry> entries, Appended appended, Key key)
    : m_entries(std::move(entries))
    , m_appended(appended)
    , m_key(key)
{
}

QStringList CodeTable::captions() const
{
    QStringList rows{kStars};
    for (const Entry& entry : m_entries)
        rows << entry.caption;
    return rows;
}

CodeTable::LoadChoice CodeTable::onLoad(const QString& cell) const
{
    if (cell.isEmpty() || cell == kStars)
        return {kStars, false};
    const QString key = m_key == Key::FirstCharacter ? cell.left(1).toUpper() : cell;
    const QString value = key.toLower();
    for (const Entry& entry : m_entries) {
        if (entry.code.isEmpty())
            continue;
        if (entry.code.compare(value, Qt::CaseInsensitive) == 0)
            return {entry.caption, false};
        for (const QString& alias : entry.aliases)
            if (alias.compare(value, Qt::CaseInsensitive) == 0)
                return {entry.caption, false};
    }
    return {m_appended == Appended::AsStored ? key : value, true};
}

QString CodeTable::onSave(const QString& caption) const
{
    if (caption.isEmpty() || caption == kStars)
        return kStars;
    for (const Entry& entry : m_entries)
        if (!entry.code.isEmpty() && entry.caption.compare(caption, Qt::CaseInsensitive) == 0)
            return entry.code;
    return caption;
}

} // namespace wg
