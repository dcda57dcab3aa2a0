#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <utility>

namespace wg {

// A map from text keys to values that ignores letter case in its keys and
// keeps the order in which keys were first inserted: the program's dictionary
// of named things. Replacing a value keeps the key's place and its
// first spelling. Removing is linear; lookups are constant-time.
template <class T>
class CiMap {
public:
    using Entry = std::pair<QString, T>;

    [[nodiscard]] qsizetype size() const { return m_entries.size(); }
    [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
    [[nodiscard]] bool contains(const QString& key) const { return m_index.contains(fold(key)); }

    void insert(const QString& key, const T& value)
    {
        const QString folded = fold(key);
        const auto it = m_index.constFind(folded);
        if (it != m_index.constEnd()) {
            m_entries[*it].second = value;
            return;
        }
        m_index.insert(folded, m_entries.size());
        m_entries.append(Entry(key, value));
    }

    // The value, or `fallback` when the key is absent.
    [[nodiscard]] T value(const QString& key, const T& fallback = T()) const
    {
        const auto it = m_index.constFind(fold(key));
        return it == m_index.constEnd() ? fallback : m_entries.at(*it).second;
    }

    // Pointer to the stored value, or nullptr; valid until the next insert/remove.
    [[nodiscard]] const T* find(const QString& key) const
    {
        const auto it = m_index.constFind(fold(key));
        return it == m_index.constEnd() ? nullptr : &m_entries.at(*it).second;
    }
    [[nodiscard]] T* find(const QString& key)
    {
        const auto it = m_index.constFind(fold(key));
        return it == m_index.constEnd() ? nullptr : &m_entries[*it].second;
    }

    bool remove(const QString& key)
    {
        const auto it = m_index.constFind(fold(key));
        if (it == m_index.constEnd())
            return false;
        const qsizetype at = *it;
        m_entries.removeAt(at);
        m_index.erase(it);
        for (auto i = m_index.begin(); i != m_index.end(); ++i) {
            if (*i > at)
                --*i;
        }
        return true;
    }

    // Room for `count` keys, so that a large read does not grow step by step.
    void reserve(qsizetype count)
    {
        m_entries.reserve(count);
        m_index.reserve(count);
    }

    void clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    // Keys in insertion order, each in the spelling it was first inserted with.
    [[nodiscard]] QStringList keys() const
    {
        QStringList out;
        out.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            out.append(e.first);
        return out;
    }
    [[nodiscard]] QList<T> values() const
    {
        QList<T> out;
        out.reserve(m_entries.size());
        for (const Entry& e : m_entries)
            out.append(e.second);
        return out;
    }
    [[nodiscard]] const QString& keyAt(qsizetype index) const { return m_entries.at(index).first; }
    [[nodiscard]] const T& valueAt(qsizetype index) const { return m_entries.at(index).second; }

    [[nodiscard]] auto begin() const { return m_entries.cbegin(); }
    [[nodiscard]] auto end() const { return m_entries.cend(); }

    // The folded form used for comparison: full Unicode case folding.
    [[nodiscard]] static QString fold(const QString& key) { return key.toCaseFolded(); }

private:
    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};

} // namespace wg
