#include "panes/CodeTable.h"

#include <utility>

namespace wg {

namespace {
const QString kStars = QStringLiteral("****");
}

CodeTable::CodeTable(QList<Entry> entries, Appended appended)
    : m_entries(std::move(entries))
    , m_appended(appended)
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
    const QString value = cell.toLower();
    if (value.isEmpty() || value == kStars)
        return {kStars, false};
    for (const Entry& entry : m_entries)
        if (!entry.code.isEmpty() && entry.code.compare(value, Qt::CaseInsensitive) == 0)
            return {entry.caption, false};
    return {m_appended == Appended::AsStored ? cell : value, true};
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
