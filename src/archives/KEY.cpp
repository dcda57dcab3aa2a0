#include "archives/KEY.h"

#include "archives/ArchiveGameLink.h"
#include "archives/ArchiveNames.h"
#include "archives/ResourceManager.h"
#include "foundation/BugReporterModule.h"
#include "foundation/FileUtilities.h"
#include "foundation/KestinUtilities.h"
#include "foundation/Windows1252.h"
#include "platform/FileRead.h"

#include <QDate>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QIODevice>
#include <QtEndian>

#include <algorithm>
#include <bit>

namespace wg {

namespace {

// --- The KEY byte layout --------------------------------------------------------------
constexpr qint64 kHeaderSize = 64;
constexpr qint64 kFileEntrySize = 12;  // BIF size, name offset, name length, drives
constexpr qint64 kKeyEntrySize = 22;   // resref, type, id
constexpr qint64 kResRefSize = 16;
constexpr qint32 kItemsPerBif = 1048576;  // id = BIF index x 2^20 + item index

qint32 le32(const char* p) { return qFromLittleEndian<qint32>(p); }

// The length of a resref field's name: trailing white space goes, then
// trailing NULs; white space before the NULs that fill the field stays.
qsizetype resrefLength(QByteArrayView field)
{
    auto isSpace = [](char byte) {
        const auto b = static_cast<unsigned char>(byte);
        return b < 0x80 ? QChar(b).isSpace() : Windows1252::decode(QByteArrayView(&byte, 1)).at(0).isSpace();
    };
    qsizetype end = field.size();
    while (end > 0 && isSpace(field[end - 1]))
        --end;
    while (end > 0 && field[end - 1] == '\0')
        --end;
    return end;
}

// --- Keys as whole words ---------------------------------------------------------------
// Nearly every name is ASCII and ends before the field does; such a name is
// hashed and folded as two 64-bit words (byte i of the name in bits 8i..8i+7,
// NULs after it), so opening a large index costs a few instructions a key.

constexpr quint64 kEveryByte = 0x0101010101010101ull;

// Letters A-Z of eight ASCII bytes made a-z at once.
quint64 lowerAscii(quint64 word)
{
    const quint64 fromA = word + kEveryByte * (0x80 - 'A');      // high bit where byte >= 'A'
    const quint64 pastZ = word + kEveryByte * (0x80 - 'Z' - 1);  // high bit where byte > 'Z'
    return word | ((fromA & ~pastZ & (kEveryByte * 0x80)) >> 2);
}

// A folded key's hash from its name's words, length and extension number.
quint64 mixKey(quint64 low, quint64 high, qsizetype length, qint32 extension)
{
    const quint64 seed = ArchiveNames::hashSeed();
    quint64 h = (low ^ seed) * 0x9E3779B97F4A7C15ull;
    h ^= std::rotl((high ^ std::rotr(seed, 23)) * 0xC2B2AE3D27D4EB4Full, 29);
    h ^= ((quint64(length) << 16) | quint64(quint16(extension))) * 0x165667B19E3779F9ull;
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    return h ^ (h >> 29);
}

// The hash of a folded name and extension number: the words of a short ASCII
// name, or its characters one by one otherwise. A key table entry hashes its
// folded name here too, so the entry and a lookup of its key always agree.
quint64 hashFolded(QStringView foldedName, qint32 extension)
{
    if (foldedName.size() <= 16) {
        quint64 words[2] = {0, 0};
        bool ascii = true;
        for (qsizetype i = 0; i < foldedName.size() && ascii; ++i) {
            const char16_t c = foldedName[i].unicode();
            ascii = c < 0x80;
            words[i / 8] |= quint64(c & 0x7F) << (8 * (i % 8));
        }
        if (ascii)
            return mixKey(words[0], words[1], foldedName.size(), extension);
    }
    quint64 h = 0xcbf29ce484222325ull ^ ArchiveNames::hashSeed();
    for (const QChar c : foldedName)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    return mixKey(h, 0, -1, extension);
}

// The words and length of a resref field whose name is ASCII and whose last
// byte is a NUL or no white space (so no trailing white space is trimmed: the
// name is the field up to its trailing NULs); false for any other field.
bool nameWords(const char* field, quint64& low, quint64& high, qsizetype& length)
{
    const char last = field[kResRefSize - 1];
    if (last == ' ' || (last >= '\t' && last <= '\r'))
        return false;
    low = qFromLittleEndian<quint64>(field);
    high = qFromLittleEndian<quint64>(field + 8);
    if (((low | high) & (kEveryByte * 0x80)) != 0)
        return false;
    length = high != 0 ? 8 + (63 - std::countl_zero(high)) / 8 + 1
                       : (low != 0 ? (63 - std::countl_zero(low)) / 8 + 1 : 0);
    return true;
}

// The same with the words folded, for hashing.
bool foldedWords(const char* field, quint64& low, quint64& high, qsizetype& length)
{
    if (!nameWords(field, low, high, length))
        return false;
    low = lowerAscii(low);
    high = lowerAscii(high);
    return true;
}

} // namespace

// The keys of a KEY as read: the key table's bytes stay as they are (22 per
// entry) and an entry object is made only for rows asked for, 1024 at a time,
// so opening a large index touches little more memory than its key table.
// Rows follow the map's rules: a name and type read again (letter case
// ignored) replaces the row's entry and keeps its first spelling.
struct KEY::ReadTable {
    static constexpr qint32 kChunk = 1024;

    KEY* owner = nullptr;
    const std::vector<std::shared_ptr<BIF>>* bifs = nullptr;
    QByteArray table;
    qint32 rowTotal = 0;
    // Row -> entry of the key table, only where a key is read again: while
    // empty, row n is entry n (a table without repeats needs no list).
    std::vector<qint32> rows;
    QHash<qint32, qint32> firstSpelling;   // row -> entry spelling its key, where a later one replaced it
    // The lookup index, made on the first lookup by name. By hash of the
    // folded key: the hash's top 32 bits over row + 1; 0 is free. Entries
    // whose top bits differ are never compared byte by byte.
    std::vector<quint64> buckets;
    // Extensions by type, looked up once per type: the index is filled as
    // types turn up, and types whose extensions fold alike share one number,
    // so entries compare by that number instead of by text. Open addressing
    // on the type: (type + 1, number), a type of 0 free.
    std::vector<std::pair<quint32, qint32>> typeSlots = std::vector<std::pair<quint32, qint32>>(64);
    qint32 typesKnown = 0;
    // A type the table lacks keeps its number in the key's extension
    // ("???2000"), so two such types of one name stay two rows.
    std::vector<QString> extensions;        // number -> the key's extension
    std::vector<QString> foldedExtensions;  // number -> the same folded
    std::vector<QString> shownExtensions;   // number -> the extension as lists and file names show it
    std::vector<QByteArray> extensionBytes; // number -> the shown extension's bytes (ASCII), for file names
    std::vector<std::shared_ptr<KEYItem[]>> chunks;

    [[nodiscard]] const char* record(qint32 entry) const { return table.constData() + qint64(entry) * kKeyEntrySize; }
    [[nodiscard]] QByteArrayView name(qint32 entry) const
    {
        const QByteArrayView field(record(entry), kResRefSize);
        return field.first(resrefLength(field));
    }
    [[nodiscard]] qint32 type(qint32 entry) const { return qFromLittleEndian<quint16>(record(entry) + 16); }
    [[nodiscard]] qint32 id(qint32 entry) const { return le32(record(entry) + 18); }

    [[nodiscard]] qint32 rowCount() const { return rowTotal; }
    [[nodiscard]] qint32 entryOf(qint32 row) const { return rows.empty() ? row : rows[size_t(row)]; }

    [[nodiscard]] size_t typeSlotOf(quint32 typeKey) const
    {
        const size_t mask = typeSlots.size() - 1;
        size_t at = size_t((typeKey * 0x9E3779B1u) >> 7) & mask;
        while (typeSlots[at].first != 0 && typeSlots[at].first != typeKey)
            at = (at + 1) & mask;
        return at;
    }
    qint32 extensionNumber(qint32 type)
    {
        const quint32 typeKey = quint32(quint16(type)) + 1;
        const size_t at = typeSlotOf(typeKey);
        if (typeSlots[at].first == typeKey) [[likely]]
            return typeSlots[at].second;
        return newExtensionNumber(type, at);
    }
    // A type met for the first time, whose free slot is `at`.
    [[gnu::noinline]] qint32 newExtensionNumber(qint32 type, size_t at)
    {
        const quint32 typeKey = quint32(quint16(type)) + 1;
        const QString ext = ArchiveNames::keyExtension(type);
        const QString folded = fold(ext);
        qint32 number = 0;
        const auto same = std::find(foldedExtensions.cbegin(), foldedExtensions.cend(), folded);
        if (same != foldedExtensions.cend()) {
            number = qint32(same - foldedExtensions.cbegin());
        } else {
            number = qint32(extensions.size());
            const QString shown = ArchiveGameLink::extensionForResourceType(type);
            extensions.push_back(ext);
            foldedExtensions.push_back(folded);
            shownExtensions.push_back(shown);
            extensionBytes.push_back(shown.toLatin1());
        }
        // At most half full, so a probe always meets a free slot.
        if (2 * (typesKnown + 1) > qint32(typeSlots.size())) {
            std::vector<std::pair<quint32, qint32>> old(typeSlots.size() * 2);
            old.swap(typeSlots);
            for (const auto& slot : old) {
                if (slot.first != 0)
                    typeSlots[typeSlotOf(slot.first)] = slot;
            }
            at = typeSlotOf(typeKey);
        }
        typeSlots[at] = {typeKey, number};
        ++typesKnown;
        return number;
    }
    const QString& shownExtension(qint32 type) { return shownExtensions[size_t(extensionNumber(type))]; }

    [[nodiscard]] static QString nameText(QByteArrayView n)
    {
        return isAscii(n) ? QString::fromLatin1(n) : Windows1252::decode(n);
    }
    [[nodiscard]] QString resRefOf(qint32 entry) const
    {
        quint64 low = 0;
        quint64 high = 0;
        qsizetype length = 0;
        const char* field = record(entry);
        if (!nameWords(field, low, high, length))
            return nameText(name(entry));
        // ASCII: each byte is its character.
        QString text(length, Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < length; ++i)
            out[i] = char16_t(static_cast<unsigned char>(field[i]));
        return text;
    }
    [[nodiscard]] QString keyOf(qint32 entry)
    {
        return ArchiveNames::resourceKey(name(entry), extensions[size_t(extensionNumber(type(entry)))]);
    }
    // "resref.ext" as a file name spells it: an unknown type's extension "???".
    [[nodiscard]] QString fileNameOf(qint32 entry)
    {
        return ArchiveNames::resourceKey(name(entry), shownExtension(type(entry)));
    }

    // The keyed map's own folding, so rows answer as the map would.
    static QString fold(const QString& key) { return CiMap<int>::fold(key); }

    static char16_t lower(char byte)
    {
        return byte >= 'A' && byte <= 'Z' ? char16_t(byte - 'A' + 'a') : char16_t(static_cast<unsigned char>(byte));
    }
    [[nodiscard]] quint64 hashOfEntry(qint32 entry)
    {
        const qint32 extension = extensionNumber(type(entry));
        quint64 low = 0;
        quint64 high = 0;
        qsizetype length = 0;
        if (foldedWords(record(entry), low, high, length))
            return mixKey(low, high, length, extension);
        return hashFolded(fold(nameText(name(entry))), extension);
    }
    static constexpr quint64 kRowBits = 0xFFFFFFFFull;
    static quint64 fingerprint(quint64 hash) { return hash & ~kRowBits; }
    // True when the entry's name folds to `foldedName`.
    [[nodiscard]] bool nameIs(qint32 entry, QStringView foldedName) const
    {
        const QByteArrayView n = name(entry);
        if (!isAscii(n))
            return fold(nameText(n)) == foldedName;
        if (n.size() != foldedName.size())
            return false;
        for (qsizetype i = 0; i < n.size(); ++i) {
            if (foldedName[i].unicode() != lower(n[i]))
                return false;
        }
        return true;
    }
    // True when two entries have the same key, letter case ignored.
    [[nodiscard]] bool sameKey(qint32 a, qint32 b)
    {
        if (extensionNumber(type(a)) != extensionNumber(type(b)))
            return false;
        const QByteArrayView x = name(a);
        const QByteArrayView y = name(b);
        if (!isAscii(x) || !isAscii(y))
            return fold(nameText(x)) == fold(nameText(y));
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i) {
            if (lower(x[i]) != lower(y[i]))
                return false;
        }
        return true;
    }

    // Reads the table's entries into rows as their bytes arrive. Only keys
    // that are read again need a list of rows, and only keys whose hashes meet
    // can be read again: each piece of the table, while its bytes are still in
    // the cache, marks each hash in a bit filter, keeps each entry's place and
    // notes the places met twice; only when there are some does a second walk
    // sort the keys at those places out, as the keyed map would, hashing again
    // only the entries at those places (a large table always has a few). The
    // lookup index waits for the first lookup.
    std::vector<quint64> filter;
    size_t filterMask = 0;
    std::vector<quint32> metTwice;
    std::vector<quint32> places;  ///< entry -> its place in the filter, while reading
    qint32 marked = 0;

    // Before the first piece: at most `expected` entries will arrive.
    void startReading(qint64 expected)
    {
        size_t bits = 1024;
        while (bits < size_t(expected) * 8)
            bits *= 2;
        filterMask = bits - 1;
        filter.assign(bits / 64, 0);
        metTwice.clear();
        places.clear();
        places.reserve(size_t(expected));
        marked = 0;
    }
    // The entries before `available` have arrived.
    void markUpTo(qint32 available)
    {
        for (qint32 entry = marked; entry < available; ++entry) {
            const size_t at = size_t(hashOfEntry(entry)) & filterMask;
            places.push_back(quint32(at));
            quint64& word = filter[at / 64];
            const quint64 bit = quint64(1) << (at % 64);
            if ((word & bit) != 0)
                metTwice.push_back(quint32(at));
            word |= bit;
        }
        marked = std::max(marked, available);
    }
    // After the last piece: `count` entries arrived and were marked.
    void finishReading(qint32 count)
    {
        rowTotal = count;
        rows.clear();
        buckets.clear();
        if (!metTwice.empty())
            sortOutRepeats(count, filter, metTwice);
        std::vector<quint64>().swap(filter);
        std::vector<quint32>().swap(metTwice);
        std::vector<quint32>().swap(places);
        chunks.resize((size_t(rowTotal) + kChunk - 1) / kChunk);
    }

    void sortOutRepeats(qint32 count, std::vector<quint64>& filter, const std::vector<quint32>& metTwice)
    {
        std::fill(filter.begin(), filter.end(), 0);
        for (const quint32 at : metTwice)
            filter[at / 64] |= quint64(1) << (at % 64);
        // Every entry at a place met twice, the first ones included, fits at
        // most three quarters full: there are at most twice as many as the
        // places noted, and never more than the table's entries.
        const size_t candidates = std::min(size_t(count), metTwice.size() * 2);
        size_t size = 16;
        while (size * 3 < candidates * 4)
            size *= 2;
        std::vector<quint64> seen(size, 0);
        const size_t mask = size - 1;
        // Row n stays entry n until a key is read again; only then is the
        // list of rows written out.
        qint32 rowsSoFar = 0;
        for (qint32 entry = 0; entry < count; ++entry) {
            const quint32 place = places[size_t(entry)];
            if ((filter[place / 64] & (quint64(1) << (place % 64))) == 0) {
                if (!rows.empty())
                    rows.push_back(entry);
                ++rowsSoFar;
                continue;
            }
            const quint64 hash = hashOfEntry(entry);
            size_t at = size_t(hash >> 20) & mask;
            bool replaced = false;
            for (; seen[at] != 0; at = (at + 1) & mask) {
                if (fingerprint(seen[at]) != fingerprint(hash))
                    continue;
                const qint32 row = qint32((seen[at] & kRowBits) - 1);
                const qint32 held = entryOf(row);
                if (sameKey(held, entry)) {
                    if (rows.empty()) {
                        rows.reserve(size_t(count));
                        for (qint32 r = 0; r < rowsSoFar; ++r)
                            rows.push_back(r);
                    }
                    if (!firstSpelling.contains(row))
                        firstSpelling.insert(row, held);
                    rows[size_t(row)] = entry;
                    replaced = true;
                    break;
                }
            }
            if (!replaced) {
                seen[at] = fingerprint(hash) | quint64(rowsSoFar + 1);
                if (!rows.empty())
                    rows.push_back(entry);
                ++rowsSoFar;
            }
        }
        rowTotal = rowsSoFar;
    }

    // The lookup index over every row, made when first needed. The hashes are
    // worked out a few rows ahead and their buckets fetched early, so the
    // walk over a table larger than the cache does not wait on each bucket.
    void ensureIndex()
    {
        if (!buckets.empty())
            return;
        size_t size = 16;
        while (size < size_t(rowTotal) * 2)
            size *= 2;
        buckets.assign(size, 0);
        const size_t mask = size - 1;
        constexpr qint32 kAhead = 16;
        quint64 ahead[kAhead];
        auto fetch = [&](qint32 row) {
            const quint64 hash = hashOfEntry(entryOf(row));
            ahead[row % kAhead] = hash;
            __builtin_prefetch(&buckets[size_t(hash) & mask], 1);
        };
        for (qint32 row = 0; row < std::min(rowTotal, kAhead); ++row)
            fetch(row);
        for (qint32 row = 0; row < rowTotal; ++row) {
            const quint64 hash = ahead[row % kAhead];
            if (row + kAhead < rowTotal)
                fetch(row + kAhead);
            size_t at = size_t(hash) & mask;
            while (buckets[at] != 0)
                at = (at + 1) & mask;
            buckets[at] = fingerprint(hash) | quint64(row + 1);
        }
    }

    // The row of a key, or -1.
    [[nodiscard]] qint32 find(const QString& key)
    {
        const QString folded = fold(key);
        const qsizetype dot = folded.lastIndexOf(u'.');
        if (dot < 0)
            return -1;
        const auto known = std::find(foldedExtensions.cbegin(), foldedExtensions.cend(), QStringView(folded).sliced(dot + 1));
        if (known == foldedExtensions.cend())
            return -1;
        const qint32 extension = qint32(known - foldedExtensions.cbegin());
        const QStringView foldedName = QStringView(folded).first(dot);
        ensureIndex();
        const size_t mask = buckets.size() - 1;
        const quint64 hash = hashFolded(foldedName, extension);
        for (size_t at = size_t(hash) & mask; buckets[at] != 0; at = (at + 1) & mask) {
            if (fingerprint(buckets[at]) != fingerprint(hash))
                continue;
            const qint32 row = qint32((buckets[at] & kRowBits) - 1);
            const qint32 entry = entryOf(row);
            if (extensionNumber(type(entry)) == extension && nameIs(entry, foldedName))
                return row;
        }
        return -1;
    }

    [[nodiscard]] QString keyAt(qint32 row) { return keyOf(firstSpelling.value(row, entryOf(row))); }

    [[nodiscard]] std::shared_ptr<KEYItem> item(qint32 row)
    {
        std::shared_ptr<KEYItem[]>& chunk = chunks[size_t(row / kChunk)];
        if (!chunk) {
            const qint32 first = row / kChunk * kChunk;
            const qint32 n = std::min<qint32>(kChunk, rowTotal - first);
            chunk.reset(new KEYItem[size_t(n)]);
            for (qint32 k = 0; k < n; ++k) {
                const qint32 entry = entryOf(first + k);
                fillItem(chunk[k], *owner, *bifs, entry, record(entry), keyOf(entry));
            }
        }
        return std::shared_ptr<KEYItem>(chunk, &chunk[row % kChunk]);
    }

    // One entry as the map held it, from its 22 bytes.
    static void fillItem(KEYItem& e, KEY& key, const std::vector<std::shared_ptr<BIF>>& bifs, qint32 entry,
                         const char* bytes, const QString& resourceKey)
    {
        const qint32 id = le32(bytes + 18);
        const qint32 bifIndex = id / kItemsPerBif;
        e.KeyParent(&key);
        if (bifIndex >= 0 && bifIndex < qint64(bifs.size()))
            e.BifParent(bifs[size_t(bifIndex)]);
        e.KeyIndex(entry);
        e.BIfIndex(bifIndex);
        e.BIfItemIndex(id % kItemsPerBif);
        e.ResRefFromKey(resourceKey, resrefLength(QByteArrayView(bytes, kResRefSize)));
        e.ResType(qFromLittleEndian<quint16>(bytes + 16));
        e.ResId(id);
    }
};

KEY::KEY() = default;

KEY::KEY(const FolderItem& file) { (void)Read(file); }

KEY::~KEY()
{
    // Entries kept past this KEY (by a resource manager) must not reach back.
    for (const auto& bif : myBIFFiles)
        bif->KeyParent(nullptr);
}

// --- Reading ---------------------------------------------------------------------------

bool KEY::Read(const FolderItem& file)
{
    return cascading(QStringLiteral("KEY.Read"), [&] {
        mInited = false;
        m_readError.clear();
        if (file.isNull())
            return false;
        QFile in(file.path());
        m_readError = ArchiveNames::openForReading(in, QStringLiteral("KEY"));
        if (!m_readError.isEmpty())
            return false;
        fKeyFile = file;
        if (readAll(in))
            return true;
        m_readError = QStringLiteral("KEY file %1 cannot be read: %2").arg(file.path(), m_readError);
        return false;
    });
}

bool KEY::Read(QIODevice& device)
{
    return cascading(QStringLiteral("KEY.Read"), [&] {
        mInited = false;
        return readAll(device);
    });
}

void KEY::Reset()
{
    for (const auto& bif : myBIFFiles)
        bif->KeyParent(nullptr);
    myBIFFiles.clear();
    myKeyItems.emplace();
    myReadKeys.reset();
    myKeysChanged = false;
}

bool KEY::readAll(QIODevice& device)
{
    try {
        return readWhole(device);
    } catch (const ReadFailure& failure) {
        // A read that failed part-way: no list is taken for the index's.
        Reset();
        m_readError = failure.Message;
        return false;
    }
}

bool KEY::readWhole(QIODevice& device)
{
    Reset();
    m_readError.clear();
    const qint64 fileSize = device.size();
    if (!device.seek(0)) {
        m_readError = device.errorString();
        return false;
    }
    const QByteArray header = FileRead::exactly(device, std::clamp<qint64>(fileSize, 0, kHeaderSize));
    // Only an index is read: anything else (a TLS key, a BIF renamed) would
    // list as an empty or a made-up index.
    if (!header.startsWith("KEY V1")) {
        m_readError = QStringLiteral("it is not a KEY V1 index");
        return false;
    }
    if (header.size() < kHeaderSize) {
        m_readError = QStringLiteral("it is shorter than an index's %1-byte header").arg(kHeaderSize);
        return false;
    }
    if (!ReadHeader(header))
        return false;
    ReadBifFiles(device, fileSize);
    ReadKeys(device, fileSize);
    mInited = true;
    return true;
}

bool KEY::ReadHeader(QByteArrayView block)
{
    return cascading(QStringLiteral("KEY.ReadHeader"), [&] {
        if (block.size() < kHeaderSize)
            return false;
        FileType(QString::fromLatin1(block.sliced(0, 4)));
        Version(QString::fromLatin1(block.sliced(4, 4)));
        myBifCount = le32(block.data() + 8);
        myKeyCount = le32(block.data() + 12);
        myOffsetToFileTable = le32(block.data() + 16);
        myOffsetToKeyTable = le32(block.data() + 20);
        setBuildDateFromHeader(le32(block.data() + 28), le32(block.data() + 24));
        return true;
    });
}

void KEY::ReadBifFiles(QIODevice& device, qint64 fileSize)
{
    // Only the entries that lie whole inside the file are read.
    qint64 count = std::max<qint32>(myBifCount, 0);
    if (myOffsetToFileTable < 0)
        count = 0;
    count = std::min(count, std::max<qint64>(0, (fileSize - myOffsetToFileTable) / kFileEntrySize));
    if (count == 0 || !device.seek(myOffsetToFileTable))
        return;
    const QByteArray table = FileRead::exactly(device, count * kFileEntrySize);
    myBIFFiles.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const char* e = table.constData() + i * kFileEntrySize;
        const quint32 size = qFromLittleEndian<quint32>(e);
        const qint64 nameOffset = qFromLittleEndian<quint32>(e + 4);
        const qint64 nameLength = qFromLittleEndian<quint16>(e + 8);
        const quint16 drives = qFromLittleEndian<quint16>(e + 10);
        auto bif = std::make_shared<BIF>();
        bif->KeyParent(this);
        bif->Drive(drives);
        bif->FileSize(qint32(size));
        // A name that does not lie inside the file leaves the BIF nameless,
        // so it finds no file; the positions of the others stay.
        // The name ends at its first NUL: the stored length counts the
        // terminating one, and nothing after it is part of the name.
        if (nameOffset + nameLength <= fileSize && device.seek(nameOffset)) {
            QByteArray name = FileRead::exactly(device, nameLength);
            const qsizetype nul = name.indexOf('\0');
            if (nul >= 0)
                name.truncate(nul);
            bif->FilePath(Windows1252::decode(name));
        }
        myBIFFiles.push_back(std::move(bif));
    }
}

void KEY::ReadKeys(QIODevice& device, qint64 fileSize)
{
    cascading(QStringLiteral("KEY.ReadKeys"), [&] {
        qint64 count = std::max<qint32>(myKeyCount, 0);
        if (myOffsetToKeyTable < 0)
            count = 0;
        count = std::min(count, std::max<qint64>(0, (fileSize - myOffsetToKeyTable) / kKeyEntrySize));
        if (count == 0 || !device.seek(myOffsetToKeyTable))
            return;
        // Nothing needs the entries yet: rows are made from the table's bytes
        // and entries only when asked for.
        std::unique_ptr<ReadTable> listed;
        if (!oResourceManager && myKeyItems->isEmpty()) {
            listed = std::make_unique<ReadTable>();
            listed->owner = this;
            listed->bifs = &myBIFFiles;
            listed->startReading(count);
        }
        // Read into a block of the table's exact size (a read of unknown
        // length would grow its buffer past the table while it reads), a
        // piece at a time, each piece's keys hashed while its bytes are in
        // the cache.
        QByteArray table(count * kKeyEntrySize, Qt::Uninitialized);
        constexpr qint64 kPiece = 2048 * kKeyEntrySize;
        qint64 got = 0;
        while (got < table.size()) {
            // The table lies whole inside the file: a read that ends early failed.
            const qint64 n = std::min(kPiece, table.size() - got);
            if (const QString why = FileRead::readExactly(device, table.data() + got, n); !why.isEmpty())
                throw ReadFailure(why);
            got += n;
            if (listed) {
                listed->table = QByteArray::fromRawData(table.constData(), got);
                listed->markUpTo(qint32(got / kKeyEntrySize));
            }
        }
        table.truncate(got);
        count = table.size() / kKeyEntrySize;
        if (listed) {
            listed->table = table;
            listed->finishReading(qint32(count));
            myReadKeys = std::move(listed);
            return;
        }
        // One block holds every entry; each shared entry points into it.
        auto block = std::make_shared<std::vector<KEYItem>>(size_t(count));
        myKeyItems->reserve(myKeyItems->size() + count);
        for (qint64 i = 0; i < count; ++i) {
            const char* e = table.constData() + i * kKeyEntrySize;
            const QByteArrayView field(e, kResRefSize);
            const qint32 type = qFromLittleEndian<quint16>(e + 16);
            const QString key = ArchiveNames::resourceKey(field.first(resrefLength(field)),
                                                          ArchiveNames::keyExtension(type));
            const std::shared_ptr<KEYItem> entry(block, &(*block)[size_t(i)]);
            ReadTable::fillItem(*entry, *this, myBIFFiles, qint32(i), e, key);
            myKeyItems->insert(key, entry);
            if (oResourceManager)
                oResourceManager->KeyItem(key, entry);
        }
    });
}

// --- Header values -------------------------------------------------------------------------

QString KEY::FileType()
{
    myFileType = myFileType.trimmed().toUpper();
    if (myFileType != u"KEY")
        myFileType = QStringLiteral("KEY");
    return myFileType;
}

void KEY::FileType(const QString& type)
{
    const QString trimmed = type.trimmed();
    myFileType = trimmed.compare(u"KEY", Qt::CaseInsensitive) == 0 ? trimmed : QStringLiteral("KEY");
}

QString KEY::Version() const
{
    return myVersion.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1.1");
}

void KEY::Version(const QString& version)
{
    myVersion = version.compare(u"V1.0", Qt::CaseInsensitive) == 0 ? QStringLiteral("V1.0") : QStringLiteral("V1.1");
}

QDateTime KEY::BuildDate()
{
    if (!myBuildDate)
        myBuildDate = QDateTime::currentDateTime();
    return *myBuildDate;
}

void KEY::BuildDate(qint32 dayOfYear, qint32 year)
{
    QDateTime date(QDate(year, 1, 1), QTime(0, 0));
    myBuildDate = date.addSecs((qint64(dayOfYear) - 1) * 86400);
}

// A header's date counts years from 1900. One outside 1900 to 9999 (a damaged
// header) is no date at all: the date then reads as the current one.
void KEY::setBuildDateFromHeader(qint32 dayOfYear, qint32 yearsSince1900)
{
    const qint64 year = qint64(yearsSince1900) + 1900;
    if (year < 1900 || year > 9999 || dayOfYear < -366 || dayOfYear > 366 * 10) {
        myBuildDate.reset();
        return;
    }
    BuildDate(dayOfYear, qint32(year));
}

BIF* KEY::BifFile(qint32 index) const
{
    return index >= 0 && index < qint64(myBIFFiles.size()) ? myBIFFiles[size_t(index)].get() : nullptr;
}

// --- Lookups ------------------------------------------------------------------------------

KEY::ReadTable* KEY::readKeys() const { return myKeysChanged ? nullptr : myReadKeys.get(); }

KEYItem* KEY::item(const QString& key) const
{
    if (ReadTable* table = readKeys()) {
        const qint32 row = table->find(key);
        return row < 0 ? nullptr : table->item(row).get();
    }
    if (!myKeyItems)
        return nullptr;
    const auto* found = myKeyItems->find(key);
    return found ? found->get() : nullptr;
}

KEYItem* KEY::itemAt(qint32 index) const
{
    if (ReadTable* table = readKeys())
        return index >= 0 && index < rowCount() ? table->item(index).get() : nullptr;
    if (!myKeyItems || index < 0 || index >= myKeyItems->size())
        return nullptr;
    return myKeyItems->valueAt(index).get();
}

qint32 KEY::rowCount() const
{
    if (const ReadTable* table = readKeys())
        return table->rowCount();
    return myKeyItems ? qint32(myKeyItems->size()) : 0;
}

qint32 KEY::getTotalRows() const { return rowCount(); }

void KEY::takeKeysIntoMap()
{
    ReadTable* table = readKeys();
    if (!table)
        return;
    const qint32 rows = rowCount();
    CiMap<std::shared_ptr<KEYItem>> map;
    map.reserve(rows);
    for (qint32 row = 0; row < rows; ++row)
        map.insert(table->keyAt(row), table->item(row));
    myKeyItems = std::move(map);
    // The table stays: the rows as read keep answering for a list that shows them.
    myKeysChanged = true;
}

// --- The key table as read ------------------------------------------------------------------

qint32 KEY::listedCount() const { return myReadKeys ? myReadKeys->rowCount() : 0; }

qint32 KEY::listedEntry(qint32 row) const
{
    return myReadKeys && row >= 0 && row < myReadKeys->rowCount() ? myReadKeys->entryOf(row) : -1;
}

QString KEY::listedResRef(qint32 row) const
{
    const qint32 entry = listedEntry(row);
    return entry < 0 ? QString() : myReadKeys->resRefOf(entry);
}

QString KEY::listedExtension(qint32 row) const
{
    const qint32 entry = listedEntry(row);
    return entry < 0 ? QString() : myReadKeys->shownExtension(myReadKeys->type(entry));
}

QString KEY::listedKey(qint32 row) const
{
    const qint32 entry = listedEntry(row);
    return entry < 0 ? QString() : myReadKeys->keyOf(entry);
}

qint32 KEY::listedBifIndex(qint32 row) const
{
    const qint32 entry = listedEntry(row);
    return entry < 0 ? -1 : myReadKeys->id(entry) / kItemsPerBif;
}

qint32 KEY::listedBifItem(qint32 row) const
{
    const qint32 entry = listedEntry(row);
    return entry < 0 ? -1 : myReadKeys->id(entry) % kItemsPerBif;
}

KEY::ListedPlace KEY::listedPlace(qint32 row) const
{
    const qint32 entry = listedEntry(row);
    if (entry < 0)
        return {};
    const qint32 id = myReadKeys->id(entry);
    return {id / kItemsPerBif, id % kItemsPerBif};
}

qint32 KEY::listedRow(const QString& key) const { return myReadKeys ? myReadKeys->find(key) : -1; }

QString KEY::getResKeyforIndex(qint32 index) const
{
    if (ReadTable* table = readKeys())
        return index >= 0 && index < rowCount() ? table->keyAt(index) : QString();
    if (!myKeyItems || index < 0 || index >= myKeyItems->size())
        return QString();
    return myKeyItems->keyAt(index);
}

bool KEY::hasResRef(const QString& key) const
{
    if (ReadTable* table = readKeys())
        return table->find(key) >= 0;
    return item(key) != nullptr;
}

std::optional<QByteArray> KEY::getResDataForIndex(qint32 index) const
{
    const KEYItem* e = itemAt(index);
    return e ? std::optional<QByteArray>(e->Data()) : std::nullopt;
}
std::optional<QByteArray> KEY::getResDataForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? std::optional<QByteArray>(e->Data()) : std::nullopt;
}

qint32 KEY::getResDataSizeForIndex(qint32 index) const
{
    const KEYItem* e = itemAt(index);
    return e ? e->DataSize() : 0;
}
qint32 KEY::getResDataSizeForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->DataSize() : 0;
}

// The table answers the name, type and id of a row from its bytes: no entry
// object is made for a walk over the names.
QString KEY::getResFullNameForIndex(qint32 index) const
{
    if (ReadTable* table = readKeys())
        return index >= 0 && index < rowCount() ? table->fileNameOf(table->entryOf(index)) : QString();
    const KEYItem* e = itemAt(index);
    return e ? e->ResRef() + u'.' + ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}
QString KEY::getResFullNameForIndex(const QString& key) const
{
    if (ReadTable* table = readKeys()) {
        const qint32 row = table->find(key);
        return row < 0 ? QString() : table->fileNameOf(table->entryOf(row));
    }
    const KEYItem* e = item(key);
    return e ? e->ResRef() + u'.' + ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}

qint32 KEY::getResIDForIndex(qint32 index) const
{
    if (ReadTable* table = readKeys())
        return index >= 0 && index < rowCount() ? table->id(table->entryOf(index)) : 0;
    const KEYItem* e = itemAt(index);
    return e ? e->ResId() : 0;
}
qint32 KEY::getResIDForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResId() : 0;
}

QString KEY::getResRefForIndex(qint32 index) const
{
    if (readKeys())
        return index >= 0 && index < rowCount() ? listedResRef(index) : QString();
    const KEYItem* e = itemAt(index);
    return e ? e->ResRef() : QString();
}
QString KEY::getResRefForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResRef() : QString();
}

QString KEY::getResTypeForIndex(qint32 index) const
{
    if (readKeys())
        return index >= 0 && index < rowCount() ? listedExtension(index) : QString();
    const KEYItem* e = itemAt(index);
    return e ? ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}
QString KEY::getResTypeForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? ArchiveGameLink::extensionForResourceType(e->ResType()) : QString();
}

qint32 KEY::getResTypeIntegerForIndex(qint32 index) const
{
    if (ReadTable* table = readKeys())
        return index >= 0 && index < rowCount() ? table->type(table->entryOf(index)) : 0;
    const KEYItem* e = itemAt(index);
    return e ? e->ResType() : 0;
}
qint32 KEY::getResTypeIntegerForIndex(const QString& key) const
{
    const KEYItem* e = item(key);
    return e ? e->ResType() : 0;
}

std::optional<QByteArray> KEY::GetResource(const QString& resRef, qint32 type) const
{
    return getResDataForIndex(resRef + u'.' + ArchiveNames::keyExtension(type));
}

qint32 KEY::GetResourceLength(const QString& resRef, qint32 type) const
{
    return getResDataSizeForIndex(resRef + u'.' + ArchiveNames::keyExtension(type));
}

// --- Editing and export ----------------------------------------------------------------------

void KEY::Export(const QString& key, const FolderItem& folder) const
{
    ArchiveNames::ExportNames names;
    (void)Export(key, folder, names);
}

QString KEY::Export(const QString& key, const FolderItem& folder, ArchiveNames::ExportNames& names) const
{
    m_exportError.clear();
    if (folder.isNull() || !ArchiveNames::isFolder(folder.path())) {
        m_exportError = QStringLiteral("\"%1\": the folder to export into is gone.").arg(key);
        return QString();
    }
    if (ReadTable* table = readKeys()) {
        const qint32 row = table->find(key);
        if (row < 0) {
            m_exportError = QStringLiteral("\"%1\": the index no longer holds it.").arg(key);
            return QString();
        }
        return ExportListed(row, folder.path(), names);
    }
    const KEYItem* e = item(key);
    if (!e) {
        m_exportError = QStringLiteral("\"%1\": the index no longer holds it.").arg(key);
        return QString();
    }
    return exportResource(key, getResFullNameForIndex(key), e->BifParent(), e->BIfItemIndex(), folder.path(), names);
}

QString KEY::ExportListed(qint32 row, const QString& folderPath, ArchiveNames::ExportNames& names) const
{
    m_exportError.clear();
    const qint32 entry = listedEntry(row);
    if (entry < 0) {
        m_exportError = QStringLiteral("row %1: the index no longer holds it.").arg(row);
        return QString();
    }
    return exportResource(myReadKeys->keyOf(entry), myReadKeys->fileNameOf(entry), BifFile(listedBifIndex(row)),
                          listedBifItem(row), folderPath, names);
}

QString KEY::exportResource(const QString& key, const QString& fullName, BIF* bif, qint32 item,
                            const QString& folderPath, ArchiveNames::ExportNames& names) const
{
    m_exportError.clear();
    if (ArchiveNames::safeFileName(fullName).isEmpty()) {
        m_exportError = QStringLiteral("\"%1\": its name cannot be a file name.").arg(key);
        return QString();
    }
    if (!bif) {
        m_exportError = QStringLiteral("\"%1\": the index names no BIF file for it.").arg(key);
        return QString();
    }
    const QByteArray bytes = bif->Data(item);
    // An empty block stands for "no bytes" (a BIF that cannot be read) unless
    // the BIF really lists the resource as empty.
    if (bytes.isEmpty() && bif->DataSize(item) != 0) {
        m_exportError = readFailure(key, *bif, item);
        return QString();
    }
    const QString name = names.claim(fullName);
    if (!ArchiveNames::writeWholeFile(folderPath + u'/' + name, bytes)) {
        m_exportError = QStringLiteral("\"%1\" could not be written into the folder.").arg(name);
        return QString();
    }
    return name;
}

QString KEY::readFailure(const QString& key, BIF& bif, qint32 item, const QString& readReason)
{
    // A read that failed says so, before another request of the BIF forgets why.
    const QString readError = readReason.isEmpty()
        ? bif.openError()
        : BIF::readFailureText(bif.FilePath(), readReason);
    const qint32 size = bif.DataSize(item);
    if (bif.changedOnDisk())
        return QStringLiteral("\"%1\": its BIF file \"%2\" %3; reopen the KEY.")
            .arg(key, bif.FilePath(), bif.known().changedOnDiskText());
    if (!readError.isEmpty())
        return QStringLiteral("\"%1\": %2.").arg(key, readError);
    if (size < 0)
        return QStringLiteral("\"%1\": its BIF file \"%2\" is missing or damaged.").arg(key, bif.FilePath());
    return QStringLiteral("\"%1\" yields 0 of its %2 bytes: its BIF file \"%3\" is damaged.")
        .arg(key)
        .arg(size)
        .arg(bif.FilePath());
}

KEY::Prepared KEY::prepareListed(qint32 row, const ArchiveNames::ExportFolder& folder,
                                 ArchiveNames::ExportNames& names, ListedBatch& batch) const
{
    m_exportError.clear();
    const qint32 entry = listedEntry(row);
    const qint32 bifIndex = listedBifIndex(row);
    BIF* bif = BifFile(bifIndex);
    qint64 offset = 0;
    qint64 size = 0;
    QByteArrayView stem;
    QByteArrayView extension;
    if (entry >= 0) {
        stem = myReadKeys->name(entry);
        extension = myReadKeys->extensionBytes[size_t(myReadKeys->extensionNumber(myReadKeys->type(entry)))];
    }
    // Anything out of the ordinary (no BIF, a resource it cannot hand out, a
    // name that may reduce to nothing) goes the one-by-one way, which says why.
    if (entry < 0 || !bif || stem.size() + 1 + extension.size() <= 2
        || !bif->Locate(listedBifItem(row), offset, size)) {
        return ExportListed(row, folder.path(), names).isEmpty() ? Prepared::Failed : Prepared::Written;
    }
    const QByteArrayView name = names.claimBytes(stem, extension);
    batch.copy.add(size_t(bifIndex), offset, size, name);
    batch.rows.push_back(row);
    return Prepared::Queued;
}

qint32 KEY::writeListed(ListedBatch& batch, const ArchiveNames::ExportFolder& folder,
                        const std::function<void(qint32, const QString&)>& done,
                        const std::function<void()>& progress) const
{
    using Outcome = ArchiveNames::RangeCopy::Outcome;
    m_exportError.clear();
    BIF* bif = nullptr;
    std::shared_ptr<const ArchiveNames::RangeReader> in;
    const ArchiveNames::RangeReader closed{QString()};
    QString path;
    ArchiveNames::FileContent known;
    // Each BIF when its turn comes: the reader the export holds, checked
    // against the file the rows were listed from.
    auto sourceOf = [&](size_t b) {
        bif = myBIFFiles[b].get();
        in = bif->heldReader();
        bif->recordIdentity();
        path = bif->File().path();
        known = bif->known();
        return ArchiveNames::RangeCopy::Source{in ? *in : closed, path, known};
    };
    auto report = [&](qint32 tag, Outcome outcome, QByteArrayView name) {
        const qint32 row = batch.rows[size_t(tag)];
        if (outcome == Outcome::Written)
            done(tag, QString());
        else if (outcome == Outcome::Unread)
            done(tag, readFailure(listedKey(row), *bif, listedBifItem(row), in ? in->lastReadFailure() : QString()));
        else
            done(tag, QStringLiteral("\"%1\" could not be written into the folder.")
                          .arg(QFile::decodeName(QByteArray(name.data(), name.size()))));
    };
    const qint64 stopped = batch.copy.write(folder, sourceOf, report, progress);
    if (stopped < 0)
        return -1;
    // Every later request of this BIF fails as well.
    (void)myBIFFiles[size_t(stopped)]->changedOnDisk();
    m_exportError = bifChangedError(*myBIFFiles[size_t(stopped)]);
    return qint32(stopped);
}

QString KEY::bifChangedError(const BIF& bif)
{
    return QStringLiteral("the BIF file \"%1\" %2; reopen the KEY").arg(bif.FilePath(), bif.known().changedOnDiskText());
}

size_t KEY::ListedBatch::reserve(const std::vector<qint32>& rowsOfBif)
{
    size_t total = 0;
    for (size_t b = 0; b < rowsOfBif.size(); ++b) {
        if (rowsOfBif[b] > 0)
            copy.reserve(b, size_t(rowsOfBif[b]));
        total += size_t(rowsOfBif[b]);
    }
    rows.reserve(total);
    return total;
}

void KEY::Export(qint32 index, const FolderItem& folder) const { Export(getResKeyforIndex(index), folder); }

ArchiveNames::HeldReaders KEY::keepFilesOpen() const
{
    std::vector<std::shared_ptr<ArchiveNames::SharedReader>> readers;
    readers.reserve(myBIFFiles.size());
    for (const auto& bif : myBIFFiles)
        readers.push_back(bif->reader());
    return ArchiveNames::HeldReaders(std::move(readers));
}

void KEY::RemoveKey(const QString& key)
{
    takeKeysIntoMap();
    if (myKeyItems)
        myKeyItems->remove(key);
}

void KEY::RemoveKey(qint32 index) { RemoveKey(getResKeyforIndex(index)); }

void KEY::RemoveKeys(const QStringList& keys)
{
    if (keys.isEmpty())
        return;
    takeKeysIntoMap();
    if (!myKeyItems)
        return;
    if (keys.size() == 1) {
        RemoveKey(keys.front());
        return;
    }
    ArchiveNames::removeKeys(*myKeyItems, keys);
}

QString KEY::Import(const FolderItem& file)
{
    if (file.isNull())
        return QString();
    if (file.Directory())
        return QString();
    return importName(file.Name());
}

QString KEY::Import(const QByteArray& /*block*/, const QString& name) { return importName(name); }

QString KEY::importName(const QString& name)
{
    const QString resref = KestinUtilities::GetBeforeLast(name, QStringLiteral("."), false, true);
    const qint32 type = ArchiveGameLink::resourceTypeForExtension(FileUtilities::Extension(name));
    if (type < 0)
        return QString();
    const QString key = resref + u'.' + ArchiveGameLink::extensionForResourceType(type);
    auto entry = std::make_shared<KEYItem>();
    entry->KeyParent(this);
    entry->KeyIndex(-1);
    entry->BIfIndex(-1);
    entry->ResRef(resref);
    entry->ResType(type);
    entry->ResId(0);
    takeKeysIntoMap();
    if (!myKeyItems)
        myKeyItems.emplace();
    myKeyItems->insert(key, entry);
    return key;
}

bool KEY::Write(const FolderItem& /*file*/) { return false; }

} // namespace wg
