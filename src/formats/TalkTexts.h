#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace wg {

// Values of a talk table by entry index: pages of 1024 entries, each made on
// its first value, for the indexes a table holds (one look-up without
// hashing, and no allocation per entry), and a hash for indexes far beyond
// them (custom references set by hand). Answers like a QHash of the same key
// and value for what the talk table and its callers ask.
template <class T>
class TalkEntryMap {
public:
    [[nodiscard]] bool contains(qint32 index) const { return find(index) != nullptr; }
    [[nodiscard]] T value(qint32 index, const T& fallback = T()) const
    {
        const T* found = find(index);
        return found ? *found : fallback;
    }
    // The stored value, or nullptr; valid until the next clear.
    [[nodiscard]] const T* find(qint32 index) const
    {
        if (index >= 0 && qint64(index) < denseLimit()) {
            const size_t page = size_t(index) >> kPageBits;
            if (page >= m_pages.size() || !m_pages[page])
                return nullptr;
            const size_t at = size_t(index) & (kPageSize - 1);
            return m_pages[page]->present[at] ? &m_pages[page]->values[at] : nullptr;
        }
        const auto it = m_far.constFind(index);
        return it == m_far.cend() ? nullptr : &*it;
    }
    void insert(qint32 index, const T& value)
    {
        if (index >= 0 && qint64(index) < denseLimit()) {
            const size_t page = size_t(index) >> kPageBits;
            if (page >= m_pages.size())
                m_pages.resize(page + 1);
            if (!m_pages[page])
                m_pages[page] = std::make_unique<Page>();
            const size_t at = size_t(index) & (kPageSize - 1);
            m_count += m_pages[page]->present[at] ? 0 : 1;
            m_pages[page]->present[at] = true;
            m_pages[page]->values[at] = value;
            return;
        }
        if (!m_far.contains(index))
            ++m_count;
        m_far.insert(index, value);
    }
    [[nodiscard]] qsizetype size() const { return m_count; }
    [[nodiscard]] bool isEmpty() const { return m_count == 0; }
    // Frees what is held; the reserved index range stays.
    void clear()
    {
        m_pages.clear();
        m_far.clear();
        m_count = 0;
    }
    // Indexes below `entries` are held in pages (nothing is made yet). Values
    // the hash holds below the new limit move into the pages, where find()
    // now looks for them.
    void reserve(qint64 entries)
    {
        const qint64 was = denseLimit();
        m_reserved = std::max(m_reserved, entries);
        m_pages.reserve(size_t((std::max<qint64>(entries, 0) >> kPageBits) + 1));
        if (denseLimit() == was || m_far.isEmpty())
            return;
        for (auto it = m_far.begin(); it != m_far.end();) {
            if (it.key() >= 0 && qint64(it.key()) < denseLimit()) {
                const qint32 index = it.key();
                const T value = std::move(it.value());
                it = m_far.erase(it);
                --m_count;
                insert(index, value);
            } else {
                ++it;
            }
        }
    }

private:
    static constexpr int kPageBits = 10;
    static constexpr size_t kPageSize = size_t(1) << kPageBits;
    struct Page {
        T values[kPageSize] = {};
        bool present[kPageSize] = {};
    };

    // A small table's pages may reach this many entries before hand-set
    // indexes go to the hash; a read table's pages cover its entries.
    [[nodiscard]] qint64 denseLimit() const { return std::max<qint64>(m_reserved, qint64(1) << 16); }

    std::vector<std::unique_ptr<Page>> m_pages;
    QHash<qint32, T> m_far;
    qsizetype m_count = 0;
    qint64 m_reserved = 0;
};

// The texts of a talk table by entry index. A text read from the file is kept
// as its bytes in the table's encoding (line ends already made CR), one after
// the other in one block, and decoded on each request: a table read whole
// holds about the size of its string data, with no allocation per entry, and
// is written back without decoding and encoding every text. A text set by an
// edit is kept as given.
class TalkTexts {
public:
    [[nodiscard]] bool contains(qint32 index) const;
    // The text, or the empty text when the index holds none.
    [[nodiscard]] QString value(qint32 index) const;
    [[nodiscard]] qsizetype size() const { return m_texts.size(); }
    [[nodiscard]] bool isEmpty() const { return m_texts.isEmpty(); }
    // Stores the text as given (an edit, or a text already decoded).
    void insert(qint32 index, const QString& text);
    void clear();

    // Room for `entries` entries and `bytes` bytes of encoded text, taken once
    // before a table is read whole.
    void reserve(qint64 entries, qint64 bytes);
    // Stores the bytes of a text as the file holds them, in UTF-8 or
    // Windows-1252 as `utf8` says; every line end (CR LF, CR or LF) becomes CR.
    void insertEncoded(qint32 index, QByteArrayView bytes, bool utf8);

    // One stored text for the writer: its encoded bytes (in the encoding
    // encodedUtf8() names, line ends CR) or the text held as given.
    struct Entry {
        QByteArrayView encoded;
        const QString* text = nullptr;
        bool present = false;
    };
    [[nodiscard]] Entry entry(qint32 index) const;
    [[nodiscard]] bool encodedUtf8() const { return m_utf8; }

    // Bytes of one text in UTF-8 or Windows-1252 as `utf8` says.
    [[nodiscard]] static QString decode(QByteArrayView bytes, bool utf8);

private:
    // Where an encoded text lies in m_bytes; a size of -1 means the text is
    // held as given in m_held.
    struct Span {
        quint32 offset = 0;
        qint32 size = -1;
    };
    TalkEntryMap<Span> m_texts;
    QHash<qint32, QString> m_held;
    std::vector<char> m_bytes;
    bool m_utf8 = true;
    bool m_anyEncoded = false;
};

} // namespace wg
